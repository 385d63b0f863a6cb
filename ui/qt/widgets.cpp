/*
 * Provides the Qt pieces the dialog builder uses beyond stock widgets. DialogFont picks a template
 * face with a fallback family, after registering packaged faces once, and BaseUnitsOf measures
 * that font the way Windows does. The file also holds an image converter and a proxy style with
 * Windows-sized check boxes. TabHost paints a tab-widget frame under its own bar, and
 * ModalDialogWidget turns Escape and the close box into IDCANCEL for the owning dialog.
 */
#include "ui/qt/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <cstdint>
#include <cstring>
#include <optional>

#include "ui/qt/window.h"

namespace Tamber_UI::detail {

namespace {

// Metric-compatible faces that packages install outside the font
// configuration's folders, registered with the application when the face is
// not known otherwise: Wine's Tahoma clone (Debian's fonts-wine).
void RegisterPackagedFaces() {
  static const bool registered = [] {
    struct Packaged {
      const char* family;
      const char* file;
    };
    static const Packaged kFaces[] = {
        {"Tahoma", "/usr/share/wine/fonts/tahoma.ttf"},
        {"Tahoma", "/usr/share/wine/fonts/tahomabd.ttf"},
    };
    for (const Packaged& face : kFaces) {
      // An entry is skipped when its family is already known at the moment it is reached, and its
      // file is added only if it exists, so a missing package leaves the font database unchanged.
      if (QFontDatabase::hasFamily(QString::fromLatin1(face.family))) continue;
      if (QFile::exists(QString::fromLatin1(face.file))) QFontDatabase::addApplicationFont(QString::fromLatin1(face.file));
    }
    return true;
  }();
  static_cast<void>(registered);
}

uint16_t BigEndian16(const QByteArray& table, int offset) {
  // Out-of-range reads give 0, including reads from an empty table when the font lacks it, and
  // callers take 0 as no data.
  if (offset < 0 || offset + 2 > table.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(table[offset]) << 8 | static_cast<uint8_t>(table[offset + 1]));
}

// The character height as Windows measures it: the font's Windows ascent
// and descent (OS/2 usWinAscent, usWinDescent) at its pixel size, each
// rounded to whole pixels. None when the font has no such table.
std::optional<int> WindowsCharacterHeight(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return std::nullopt;
  const QByteArray os2 = raw.fontTable("OS/2");
  const QByteArray head = raw.fontTable("head");
  const int units_per_em = BigEndian16(head, 18);
  const int ascent = BigEndian16(os2, 74);
  const int descent = BigEndian16(os2, 76);
  if (units_per_em == 0 || ascent == 0) return std::nullopt;
  const int pixels = QFontInfo(font).pixelSize();
  // Ascent and descent are scaled separately and then added: 2048 units per em at 11 pixels, with
  // ascent 2049 and descent 423, gives 11 + 2 = 13.
  return MulDiv(ascent, pixels, units_per_em) + MulDiv(descent, pixels, units_per_em);
}

}  // namespace

QFont DialogFont(const std::string& face, int points) {
  RegisterPackagedFaces();
  QFont font;
  font.setFamilies({QString::fromStdString(DialogFontFamily(face)), QString::fromLatin1(kFallbackDialogFamily)});
  font.setPointSize(points > 0 ? points : 8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const int height = WindowsCharacterHeight(font).value_or(metrics.ascent() + metrics.descent());
  // letters / 26 is twice the average width, and (… + 1) / 2 halves it, rounding halves up, so 338
  // pixels give 13, then 7; the height falls back to Qt's ascent plus descent.
  return BaseUnits{(letters / 26 + 1) / 2, height};
}

QImage ToQImage(const Tamber_Resources::Image& image) {
  QImage out(image.width, image.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(out.scanLine(y), image.pixels.data() + static_cast<size_t>(y) * image.width,
                static_cast<size_t>(image.width) * sizeof(uint32_t));
  }
  return out;
}

// QProxyStyle takes ownership of its base style, so it gets a fresh instance of the application's
// style, found by name, rather than the application's own.
CheckBoxStyle::CheckBoxStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

int CheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  constexpr int kDesignDpi = 96;
  // Without a widget the sizes are for 96 dpi; at 192 dpi the box is 26 pixels and the gap 6.
  const int dpi = widget != nullptr ? widget->logicalDpiX() : kDesignDpi;
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight: return MulDiv(13, dpi, kDesignDpi);
    case PM_CheckBoxLabelSpacing: return MulDiv(3, dpi, kDesignDpi);
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QStyle* CheckBoxStyle::Instance() {
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new CheckBoxStyle;
    style->setParent(QApplication::instance());
  }
  return style.data();
}

TabHost::TabHost(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  bar_->setUsesScrollButtons(true);
  bar_->setElideMode(Qt::ElideNone);
  LayoutBar();
}

void TabHost::LayoutBar() {
  // With no tabs the size hint is not used; the height is the font's line height plus 8, so 13 + 8
  // = 21 pixels.
  const int height = bar_->count() > 0 ? bar_->sizeHint().height() : bar_->fontMetrics().height() + 8;
  bar_->setGeometry(0, 0, width(), height);
  update();
}

void TabHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutBar();
}

void TabHost::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  const int top = bar_->geometry().bottom() + 1;
  frame.rect = QRect(0, top, width(), height() - top);
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  frame.shape = QTabBar::RoundedNorth;
  frame.tabBarSize = bar_->size();
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

ModalDialogWidget::ModalDialogWidget(QWidget* parent, std::weak_ptr<Window> window)
    : QDialog(parent), window_(std::move(window)) {}

void ModalDialogWidget::reject() {
  // The widget is not closed here: IDCANCEL goes to the dialog, and nothing happens once the
  // Window is gone.
  if (auto window = window_.lock()) window->Dispatch([](Dialog& d) { Access::Command(d, IDCANCEL); });
}

void ModalDialogWidget::closeEvent(QCloseEvent* event) {
  // The dialog decides: its IDCANCEL handler ends it (or not).
  event->ignore();
  reject();
}

}  // namespace Tamber_UI::detail

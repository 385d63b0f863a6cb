#include "ui/qt/widgets.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <cstring>

#include "ui/qt/window.h"

namespace Tamber_UI::detail {

BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return BaseUnits{(letters / 26 + 1) / 2, metrics.ascent() + metrics.descent()};
}

QImage ToQImage(const Tamber_Resources::Image& image) {
  QImage out(image.width, image.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(out.scanLine(y), image.pixels.data() + static_cast<size_t>(y) * image.width,
                static_cast<size_t>(image.width) * sizeof(uint32_t));
  }
  return out;
}

TabHost::TabHost(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  bar_->setUsesScrollButtons(true);
  bar_->setElideMode(Qt::ElideNone);
  LayoutBar();
}

void TabHost::LayoutBar() {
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
  if (auto window = window_.lock()) window->Dispatch([](Dialog& d) { Access::Command(d, IDCANCEL); });
}

void ModalDialogWidget::closeEvent(QCloseEvent* event) {
  // The dialog decides: its IDCANCEL handler ends it (or not).
  event->ignore();
  reject();
}

}  // namespace Tamber_UI::detail

#pragma once

// Widgets of the Qt backend that Qt does not have as such: the tab control
// (a tab strip with a framed display area for the pages), the modal dialog
// window that turns Escape and the close box into IDCANCEL, and the style
// check boxes are drawn in. Private to ui/.

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QProxyStyle>
#include <QWidget>

#include <memory>
#include <string>

#include "resources/resources.h"
#include "ui/dialog_units.h"

class QTabBar;

namespace Tamber_UI::detail {

class Window;

// The font of a template's face and point size (DialogFontFamily, falling
// back to kFallbackDialogFamily).
QFont DialogFont(const std::string& face, int points);

// The base units of a dialog font.
BaseUnits BaseUnitsOf(const QFont& font);

QImage ToQImage(const Tamber_Resources::Image& image);

// The application's style with the check box the templates were laid out
// for: a 13-pixel box and 3 pixels between it and the label at 96 dpi, in
// proportion at other resolutions. A template's narrow check boxes leave
// their label just that much room in the dialog font; the larger box and
// gap of the usual styles would cut it.
class CheckBoxStyle : public QProxyStyle {
 public:
  CheckBoxStyle();
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

  // The instance the check boxes share, owned by the application (made
  // again for a new application).
  static QStyle* Instance();
};

class TabHost : public QWidget {
 public:
  explicit TabHost(QWidget* parent);
  QTabBar* bar() const { return bar_; }
  // Fits the strip to the control's width and the tabs' height.
  void LayoutBar();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTabBar* bar_;
};

class ModalDialogWidget : public QDialog {
 public:
  ModalDialogWidget(QWidget* parent, std::weak_ptr<Window> window);
  void reject() override;  // Escape
  std::shared_ptr<Window> window() const { return window_.lock(); }

 protected:
  void closeEvent(QCloseEvent* event) override;  // the close box

 private:
  std::weak_ptr<Window> window_;
};

}  // namespace Tamber_UI::detail

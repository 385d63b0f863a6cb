#pragma once

// Widgets of the Qt backend that Qt does not have as such: the tab control
// (a tab strip with a framed display area for the pages) and the modal
// dialog window that turns Escape and the close box into IDCANCEL. Private
// to ui/.

#include <QDialog>
#include <QFont>
#include <QImage>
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

// Message boxes and the colour chooser: the toolkit's own dialogs, unless
// another IUserPrompts is installed.

#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>

#include "ui/application.h"
#include "ui/prompts.h"
#include "ui/qt/window.h"

namespace Tamber_UI {
namespace {

// The parent is the owner's top-level window, else the active modal widget, else the active
// window, which may be null.
QWidget* ParentFor(Dialog* owner) {
  if (owner) {
    const auto& window = detail::Access::WindowOf(*owner);
    if (window && window->alive()) return window->widget->window();
  }
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

class ToolkitPrompts : public IUserPrompts {
 public:
  int MessageBox(const MessageBoxRequest& request, Dialog* owner) override {
    QMessageBox box(ParentFor(owner));
    box.setWindowTitle(detail::ToQt(request.caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(detail::ToQt(request.text));
    // Only the icon bits are examined; an unlisted icon value leaves the box without an icon.
    switch (request.type & MB_ICONMASK) {
      case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
      case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
      case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
      case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
      default:
        break;
    }
    // Only OK/Cancel and Yes/No are mapped; any other button type shows a single OK.
    switch (request.type & MB_TYPEMASK) {
      case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
      case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
      default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    box.exec();
    // clickedButton tells which standard button closed the box; anything else falls through to the
    // answers below.
    switch (box.standardButton(box.clickedButton())) {
      case QMessageBox::Ok:
        return IDOK;
      case QMessageBox::Cancel:
        return IDCANCEL;
      case QMessageBox::Yes:
        return IDYES;
      case QMessageBox::No:
        return IDNO;
      default:
        break;
    }
    // Closed without a button.
    switch (request.type & MB_TYPEMASK) {
      // Closing without a button gives the negative answer: IDCANCEL for OK/Cancel, IDNO for
      // Yes/No, and IDOK for a single OK.
      case MB_OKCANCEL:
        return IDCANCEL;
      case MB_YESNO:
        return IDNO;
      default:
        return IDOK;
    }
  }

  std::optional<COLORREF> ChooseColor(const ColorRequest& request, Dialog* owner) override {
    // The COLORREF is split into channels for QColor, and the chosen colour is joined back with
    // RGB.
    const QColor initial(GetRValue(request.initial), GetGValue(request.initial), GetBValue(request.initial));
    const QColor chosen = QColorDialog::getColor(initial, ParentFor(owner));
    // A cancelled chooser returns an invalid colour, which is passed on as nullopt.
    if (!chosen.isValid()) return std::nullopt;
    return RGB(static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
               static_cast<uint8_t>(chosen.blue()));
  }
};

std::mutex g_prompts_mutex;
IUserPrompts* g_prompts = nullptr;

// The toolkit implementation is used whenever nothing else is installed; the lock guards only the
// reading of the pointer, not the prompt shown afterwards.
IUserPrompts& Prompts() {
  static ToolkitPrompts toolkit;
  std::lock_guard<std::mutex> lock(g_prompts_mutex);
  return g_prompts ? *g_prompts : toolkit;
}

}  // namespace

// Returns the previous implementation so a caller can restore it, as ScriptedPrompts does; passing
// null brings back the toolkit dialogs.
IUserPrompts* SetUserPrompts(IUserPrompts* prompts) {
  std::lock_guard<std::mutex> lock(g_prompts_mutex);
  IUserPrompts* previous = g_prompts;
  g_prompts = prompts;
  return previous;
}

int MessageBox(std::string_view text, unsigned type, std::string_view caption) {
  return detail::ShowMessageBox(text, type, caption, nullptr);
}

namespace detail {

int ShowMessageBox(std::string_view text, unsigned type, std::string_view caption, Dialog* owner) {
  MessageBoxRequest request;
  request.text = std::string(text);
  // An empty caption becomes the application name.
  request.caption = caption.empty() ? std::string(kAppName) : std::string(caption);
  request.type = type;
  return Prompts().MessageBox(request, owner);
}

std::optional<COLORREF> ShowColorChooser(COLORREF initial, unsigned flags, Dialog* owner) {
  return Prompts().ChooseColor(ColorRequest{initial, flags}, owner);
}

}  // namespace detail
}  // namespace Tamber_UI

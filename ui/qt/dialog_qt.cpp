// Dialog operations on its Qt window.

#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QEventLoop>
#include <QIcon>
#include <QPixmap>

#include "resources/resources.h"
#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/qt/widgets.h"
#include "ui/qt/window.h"

namespace Tamber_UI {

using detail::Access;
using detail::FromQt;
using detail::ToQt;
using detail::ToRect;

namespace {

// Gives the top-level widget holding the dialog's window widget, or null for a null dialog or one
// without a live window.
QWidget* TopWidgetOf(const Dialog* dialog) {
  if (!dialog) return nullptr;
  const auto& window = Access::WindowOf(*dialog);
  return window && window->alive() ? window->widget->window() : nullptr;
}

}  // namespace

int Dialog::RunModal(Dialog* owner) {
  // A dialog that already has a live window cannot run modally; an unknown template also returns
  // -1.
  if (IsWindow()) return -1;
  const Tamber_Resources::DialogTemplate* tmpl = Tamber_Resources::FindDialogTemplate(template_id_);
  if (!tmpl) return -1;
  QWidget* parent = TopWidgetOf(owner);
  // With no usable owner, the current modal widget, if there is one, becomes the parent.
  if (!parent) parent = QApplication::activeModalWidget();
  detail::ReleaseWindow(window_);
  window_ = detail::Window::Build(*this, *tmpl, true, parent);
  // This local copy keeps the window object alive through the loop even if window_ is released or
  // replaced meanwhile, e.g. by DestroyWindow from a handler.
  std::shared_ptr<detail::Window> window = window_;
  InitWindow();
  // InitWindow may already have called EndDialog; in that case the window is never shown and the
  // result is taken at once.
  if (!window->end_requested && window->alive()) {
    window->widget->show();
    if (detail::g_modal_handler && *detail::g_modal_handler) {
      // With a test modal handler installed, an event is queued to the window's agent, to be
      // delivered once the loop below is running.
      QCoreApplication::postEvent(window->agent, new detail::ModalStartedEvent());
    }
    QEventLoop loop;
    window->loop = &loop;
    // The condition is checked again in case EndDialog ran after the first check; DialogExec then
    // runs until EndDialog calls exit on this loop.
    if (!window->end_requested && window->alive()) loop.exec(QEventLoop::DialogExec);
    window->loop = nullptr;
  }
  // A window that ends without EndDialog, e.g. one that was destroyed, yields IDCANCEL.
  const int result = window->end_requested ? window->result : IDCANCEL;
  // Only the window this call built is released; a different window installed during the loop is
  // left alone.
  if (window_ == window) detail::ReleaseWindow(window_);
  return result;
}

void Dialog::EndDialog(int result) {
  if (!window_) return;
  window_->result = result;
  window_->end_requested = true;
  // Hiding comes first, so the window disappears even when no loop is running, as with a child
  // dialog.
  if (window_->alive()) window_->widget->hide();
  if (window_->loop) window_->loop->exit();
}

void Dialog::EndNestedModalWindows() {
  QWidget* own = TopWidgetOf(this);
  // The innermost first: each end only asks its loop to return, and the
  // loops unwind in order once control gets back to them.
  for (;;) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == own) return;
    // Dialogs of this library are ended through their owner, so their RunModal returns IDCANCEL to
    // its caller; other toolkit dialogs are rejected or simply hidden.
    if (auto* ours = dynamic_cast<detail::ModalDialogWidget*>(modal)) {
      std::shared_ptr<detail::Window> window = ours->window();
      if (window && window->owner && !window->end_requested)
        window->owner->EndDialog(IDCANCEL);
      else
        modal->hide();
    } else if (auto* dialog = dynamic_cast<QDialog*>(modal)) {
      dialog->done(QDialog::Rejected);
    } else {
      modal->hide();
    }
    // A window that stays modal and visible would be met again: stop.
    if (QApplication::activeModalWidget() == modal) return;
  }
}

bool Dialog::CreateChild(const Control& parent, int template_id) {
  if (IsWindow()) return false;
  std::shared_ptr<detail::Window> parent_window = Access::WindowOf(parent);
  if (!parent_window || !parent_window->alive()) return false;
  const detail::ControlEntry* entry = parent_window->Entry(Access::IndexOf(parent));
  if (!entry || !entry->widget) return false;
  // Template id 0 reuses the dialog's current template; after a successful lookup the given id
  // becomes the dialog's template.
  if (template_id == 0) template_id = template_id_;
  const Tamber_Resources::DialogTemplate* tmpl = Tamber_Resources::FindDialogTemplate(template_id);
  if (!tmpl) return false;
  template_id_ = template_id;
  detail::ReleaseWindow(window_);
  // The child window is built inside the parent control's widget.
  window_ = detail::Window::Build(*this, *tmpl, false, entry->widget);
  InitWindow();
  // This is false also when InitWindow left no live window behind.
  return IsWindow();
}

bool Dialog::CreateChild(Dialog& parent, int template_id) {
  if (IsWindow()) return false;
  QWidget* parent_widget = parent.window_ && parent.window_->alive() ? parent.window_->widget.data() : nullptr;
  if (!parent_widget) return false;
  if (template_id == 0) template_id = template_id_;
  const Tamber_Resources::DialogTemplate* tmpl = Tamber_Resources::FindDialogTemplate(template_id);
  if (!tmpl) return false;
  template_id_ = template_id;
  detail::ReleaseWindow(window_);
  window_ = detail::Window::Build(*this, *tmpl, false, parent_widget);
  InitWindow();
  return IsWindow();
}

void Dialog::DestroyWindow() { detail::ReleaseWindow(window_); }

bool Dialog::IsWindow() const { return window_ && window_->alive(); }

void Dialog::ShowWindow(int show) {
  if (IsWindow()) window_->widget->setVisible(show != SW_HIDE);
}

bool Dialog::IsWindowVisible() const { return IsWindow() && !window_->widget->isHidden(); }

void Dialog::MoveWindow(const Rect& rect) {
  if (IsWindow()) window_->widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

Rect Dialog::GetRect() const { return IsWindow() ? ToRect(window_->widget->geometry()) : Rect{}; }

Rect Dialog::GetClientRect() const { return IsWindow() ? ToRect(window_->widget->rect()) : Rect{}; }

void Dialog::BringWindowToTop() {
  if (IsWindow()) window_->widget->raise();
}

void Dialog::SetWindowText(std::string_view text) {
  if (IsWindow()) window_->widget->setWindowTitle(ToQt(text));
}

std::string Dialog::GetWindowText() const { return IsWindow() ? FromQt(window_->widget->windowTitle()) : std::string(); }

void Dialog::SetIcon(int icon_id) {
  if (!IsWindow()) return;
  if (const Tamber_Resources::Image* image = Tamber_Resources::FindIcon(icon_id)) {
    window_->widget->setWindowIcon(QIcon(QPixmap::fromImage(detail::ToQImage(*image))));
  }
}

Menu Dialog::GetSystemMenu() {
  // Without kSystemMenu in the template style, an empty Menu is returned, and items appended to it
  // go nowhere because its window_ cannot be locked.
  if (!IsWindow() || !(window_->tmpl.style & Tamber_Resources::kSystemMenu)) return Menu();
  return Access::MakeMenu(window_);
}

Rect Dialog::MapDialogRect(const Rect& dialog_units) const {
  return IsWindow() ? Tamber_UI::MapDialogRect(window_->base, dialog_units) : Rect{};
}

Control Dialog::GetDlgItem(int id) const {
  if (!IsWindow()) return Control();
  // An id not present in the template gives an empty Control.
  const int index = window_->IndexOfId(id);
  return index < 0 ? Control() : Access::MakeControl(window_, index);
}

bool Dialog::PostMessage(unsigned message, WPARAM wparam, LPARAM lparam) {
  // Posting goes through post_target and fails when there is no window object or no target.
  return window_ && window_->post_target && window_->post_target->Post(message, wparam, lparam);
}

WindowHandle Dialog::GetSafeHandle() const {
  // The handle shares the post target rather than the dialog, so it can outlive the dialog;
  // IsWindow on it then reports whether the target still has an agent.
  return Access::MakeHandle(window_ ? window_->post_target : std::shared_ptr<detail::PostTarget>());
}

unsigned Dialog::SetTimer(unsigned id, unsigned elapse_ms) {
  // Id 0 is refused, because 0 is also the failure result; otherwise the same id is returned.
  if (id == 0 || !IsWindow()) return 0;
  window_->StartTimer(id, elapse_ms);
  return id;
}

// KillTimer needs only a window object, not a live window.
bool Dialog::KillTimer(unsigned id) { return window_ && window_->StopTimer(id); }

// --- Menu and WindowHandle -------------------------------------------------------

void Menu::AppendSeparator() {
  // A separator is stored as command 0 with empty text; AppendItem refuses command 0, so 0 in
  // system_menu marks only separators.
  if (auto window = window_.lock()) window->system_menu.emplace_back(0u, std::string());
}

void Menu::AppendItem(unsigned command, std::string_view text) {
  if (command == 0) return;
  if (auto window = window_.lock()) window->system_menu.emplace_back(command, std::string(text));
}

bool WindowHandle::PostMessage(unsigned message, WPARAM wparam, LPARAM lparam) const {
  return target_ && target_->Post(message, wparam, lparam);
}

bool WindowHandle::IsWindow() const {
  if (!target_) return false;
  // The handle counts as a window only while the target's agent is non-null, and that pointer is
  // read under the target's mutex.
  std::lock_guard<std::mutex> lock(target_->mutex);
  return target_->agent != nullptr;
}

}  // namespace Tamber_UI

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QSlider>
#include <QTabBar>

#include <algorithm>
#include <mutex>
#include <tuple>

#include "resources/resources.h"
#include "ui/application.h"
#include "ui/qt/widgets.h"
#include "ui/qt/window.h"
#include "ui/testing.h"

namespace Tamber_UI {
namespace detail {

// Null unless a VirtualTimers object exists; each one installs its own clock and puts back the
// previous one when destroyed.
VirtualClock* g_virtual_clock = nullptr;
// Points at g_modal_handler_storage while a ModalHandler exists; RunModal checks it before posting
// ModalStartedEvent.
std::function<void(Dialog&)>* g_modal_handler = nullptr;

namespace {
std::mutex g_spy_mutex;
bool g_spy_active = false;
std::vector<Testing::PostedMessage> g_spy_record;
std::function<void(const Testing::PostedMessage&)> g_spy_callback;
std::function<void(Dialog&)> g_modal_handler_storage;
}  // namespace

// The callback is copied under the lock and called after the lock is released, so the callback may
// post again or call MessageSpy::posted without blocking on g_spy_mutex.
void RecordPosted(const Dialog* target, unsigned message, WPARAM wparam, LPARAM lparam) {
  std::function<void(const Testing::PostedMessage&)> callback;
  const Testing::PostedMessage posted{target, message, wparam, lparam};
  {
    std::lock_guard<std::mutex> lock(g_spy_mutex);
    // Nothing is recorded while no MessageSpy exists.
    if (!g_spy_active) return;
    g_spy_record.push_back(posted);
    callback = g_spy_callback;
  }
  if (callback) callback(posted);
}

}  // namespace detail

namespace Testing {

using detail::Access;
using detail::ControlEntry;

namespace {

// The control's entry when a user could act on it: the window exists, the
// control is enabled and not hidden by its own state.
ControlEntry* Usable(const Control& control, std::shared_ptr<detail::Window>& keep) {
  ControlEntry* entry = detail::ResolveControl(control, keep);
  // isEnabled is false also when an ancestor is disabled, while isHidden looks only at the
  // control's own flag.
  if (!entry || !entry->widget->isEnabled() || entry->widget->isHidden()) return nullptr;
  return entry;
}

}  // namespace

void EnsureApplication() {
  if (QApplication::instance()) return;
  // When no platform is chosen in the environment, the offscreen platform is used so tests run
  // without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // argc and argv are static because QApplication keeps references to them for its whole lifetime.
  static int argc = 1;
  static char name[] = "tamber_tests";
  static char* argv[] = {name, nullptr};
  QCoreApplication::setOrganizationName(QString::fromLatin1(kRegistryKey));
  QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
  new QApplication(argc, argv);  // lives until the process ends
  QApplication::setQuitOnLastWindowClosed(false);
}

bool CreateModeless(Dialog& dialog) {
  if (dialog.IsWindow()) return false;
  const Tamber_Resources::DialogTemplate* tmpl = Tamber_Resources::FindDialogTemplate(dialog.GetTemplateId());
  if (!tmpl) return false;
  Access::Create(dialog, *tmpl);
  // Success means the dialog has a live window once Access::Create is done; a dialog that already
  // has one, or has an unknown template, is refused.
  return dialog.IsWindow();
}

void ProcessPostedMessages() {
  // Posted events are delivered repeatedly while the pending counter stays positive, since
  // handling one message may post others; the 10000-round cap stops messages that keep posting
  // each other.
  for (int round = 0; round < 10000 && detail::g_pending_messages.load() > 0; ++round) {
    QCoreApplication::sendPostedEvents();
  }
}

// --- ScriptedPrompts ---------------------------------------------------------------

ScriptedPrompts::ScriptedPrompts() : previous_(SetUserPrompts(this)) {}

// Restores whatever was installed before this one, so nested instances should be destroyed in
// reverse order of creation.
ScriptedPrompts::~ScriptedPrompts() { SetUserPrompts(previous_); }

std::vector<std::string> ScriptedPrompts::texts() const {
  std::vector<std::string> out;
  for (const MessageBoxRequest& m : messages_) out.push_back(m.text);
  return out;
}

int ScriptedPrompts::MessageBox(const MessageBoxRequest& request, Dialog*) {
  messages_.push_back(request);
  // Queued answers are used first, in order; once they run out, Yes/No boxes answer IDYES and all
  // others IDOK.
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return (request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

std::optional<COLORREF> ScriptedPrompts::ChooseColor(const ColorRequest& request, Dialog*) {
  color_requests_.push_back(request);
  // With no queued answer the chooser behaves as if cancelled.
  if (colors_answers_.empty()) return std::nullopt;
  const std::optional<COLORREF> answer = colors_answers_.front();
  colors_answers_.pop_front();
  return answer;
}

// --- VirtualTimers -------------------------------------------------------------------

VirtualTimers::VirtualTimers()
    : clock_(std::make_unique<detail::VirtualClock>()), previous_(detail::g_virtual_clock) {
  detail::g_virtual_clock = clock_.get();
}

VirtualTimers::~VirtualTimers() { detail::g_virtual_clock = previous_; }

uint64_t VirtualTimers::Now() const { return clock_->now; }

void VirtualTimers::Advance(uint64_t ms) {
  const uint64_t target = clock_->now + ms;
  auto& windows = clock_->windows;
  // Windows whose objects are gone are dropped from the clock's list before the search.
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [](const std::weak_ptr<detail::Window>& w) { return w.expired(); }),
                windows.end());
  // Each pass fires the single earliest timer due by target, across all windows, with ties on due
  // time broken by order: e.g. timers due at 100 and 250 with periods 100 and 250 fire at 100,
  // 200, 250, 300, 400, 500, 500 for a target of 500.
  for (;;) {
    std::shared_ptr<detail::Window> best;
    unsigned best_id = 0;
    std::tuple<uint64_t, uint64_t> best_key{};
    for (const std::weak_ptr<detail::Window>& weak : clock_->windows) {
      std::shared_ptr<detail::Window> window = weak.lock();
      if (!window || !window->alive()) continue;
      for (const auto& [id, timer] : window->timers) {
        // Timers not on the virtual clock, or due after target, are skipped.
        if (!timer.virtual_time || timer.due > target) continue;
        const std::tuple<uint64_t, uint64_t> key{timer.due, timer.order};
        if (!best || key < best_key) {
          best = window;
          best_id = id;
          best_key = key;
        }
      }
    }
    if (!best) break;
    detail::TimerEntry& timer = best->timers[best_id];
    // now moves to the firing time before dispatch, so a handler reading Now sees the due time;
    // the next due time is one period later.
    clock_->now = timer.due;
    timer.due += timer.period;
    const unsigned id = best_id;
    best->Dispatch([id](Dialog& d) { Access::Dispatch(d, WM_TIMER, id, 0); });
    // Messages posted by the handler are delivered before the next timer fires, so they keep their
    // place in virtual time.
    ProcessPostedMessages();
  }
  // now ends at target even when no timer was due.
  clock_->now = target;
}

bool FireTimer(Dialog& dialog, unsigned id) {
  std::shared_ptr<detail::Window> window = Access::WindowOf(dialog);
  if (!window || !window->alive() || !window->timers.count(id)) return false;
  // WM_TIMER is dispatched at once; the timer's due time is left unchanged.
  window->Dispatch([id](Dialog& d) { Access::Dispatch(d, WM_TIMER, id, 0); });
  return true;
}

std::map<unsigned, unsigned> RunningTimers(const Dialog& dialog) {
  std::map<unsigned, unsigned> out;
  const std::shared_ptr<detail::Window>& window = Access::WindowOf(dialog);
  if (!window || !window->alive()) return out;
  // Each running timer id maps to its period.
  for (const auto& [id, timer] : window->timers) out[id] = timer.period;
  return out;
}

// --- MessageSpy and ModalHandler ------------------------------------------------------------

MessageSpy::MessageSpy(std::function<void(const PostedMessage&)> on_post) {
  std::lock_guard<std::mutex> lock(detail::g_spy_mutex);
  // Starting a spy clears earlier records; a new spy replaces the previous callback, and
  // destroying any spy stops recording altogether.
  detail::g_spy_record.clear();
  detail::g_spy_callback = std::move(on_post);
  detail::g_spy_active = true;
}

MessageSpy::~MessageSpy() {
  std::lock_guard<std::mutex> lock(detail::g_spy_mutex);
  detail::g_spy_active = false;
  detail::g_spy_record.clear();
  detail::g_spy_callback = nullptr;
}

std::vector<PostedMessage> MessageSpy::posted() const {
  std::lock_guard<std::mutex> lock(detail::g_spy_mutex);
  return detail::g_spy_record;
}

ModalHandler::ModalHandler(std::function<void(Dialog&)> handler) {
  // The handler is moved into static storage and the global points at it; destroying a
  // ModalHandler clears both.
  detail::g_modal_handler_storage = std::move(handler);
  detail::g_modal_handler = &detail::g_modal_handler_storage;
}

ModalHandler::~ModalHandler() {
  detail::g_modal_handler = nullptr;
  detail::g_modal_handler_storage = nullptr;
}

// --- What a user does ------------------------------------------------------------------------

bool Click(const Control& control) {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Usable(control, keep);
  if (!entry) return false;
  if (auto* button = qobject_cast<QAbstractButton*>(entry->widget.data())) {
    // click() emits the button's signals as a real click would, unlike SetCheck, which blocks
    // them; a checkable button also toggles its state.
    button->click();
    return true;
  }
  // A label reacts only when its template has kNotify; it gets a synthetic left press and release
  // at its centre, delivered synchronously by sendEvent.
  if (qobject_cast<QLabel*>(entry->widget.data()) && (entry->tmpl.flags & Tamber_Resources::kNotify)) {
    QWidget* widget = entry->widget;
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, widget->mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
    return true;
  }
  return false;
}

bool SelectItem(const Control& control, int index) {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Usable(control, keep);
  if (!entry) return false;
  QWidget* widget = entry->widget;
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    if (index < 0 || index >= combo->count()) return false;
    // No QSignalBlocker is used here, so the change reaches the dialog's handlers as a user's
    // choice would.
    combo->setCurrentIndex(index);
    return true;
  }
  if (auto* list = qobject_cast<QListWidget*>(widget)) {
    if (index < 0 || index >= list->count()) return false;
    list->setCurrentRow(index);
    return true;
  }
  if (auto* host = dynamic_cast<detail::TabHost*>(widget)) {
    if (index < 0 || index >= host->bar()->count()) return false;
    // The bar's change reaches the dialog as a user's tab click would.
    host->bar()->setCurrentIndex(index);
    return true;
  }
  return false;
}

bool TypeText(const Control& control, std::string_view text) {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Usable(control, keep);
  if (!entry) return false;
  QLineEdit* edit = qobject_cast<QLineEdit*>(entry->widget.data());
  if (auto* combo = qobject_cast<QComboBox*>(entry->widget.data())) edit = combo->lineEdit();
  // An editable combo is typed into through its line edit; a non-editable combo has no line edit
  // and refuses, as does a read-only edit.
  if (!edit || edit->isReadOnly()) return false;
  // Selecting all first makes insert replace the whole text with the given one.
  edit->selectAll();
  edit->insert(detail::ToQt(text));
  return true;
}

bool MoveSlider(const Control& control, int pos) {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Usable(control, keep);
  auto* slider = entry ? qobject_cast<QSlider*>(entry->widget.data()) : nullptr;
  if (!slider) return false;
  // setValue clamps pos to the range and, unlike SetPos, leaves the slider's signals unblocked.
  slider->setValue(pos);
  return true;
}

bool ChooseSystemMenuItem(Dialog& dialog, unsigned command) {
  std::shared_ptr<detail::Window> window = Access::WindowOf(dialog);
  if (!window || !window->alive() || command == 0) return false;
  // Only commands present in the system menu can be chosen; separators have command 0, which is
  // refused above.
  for (const auto& item : window->system_menu) {
    if (item.first == command) {
      window->Dispatch([command](Dialog& d) { Access::Dispatch(d, WM_SYSCOMMAND, command, 0); });
      return true;
    }
  }
  return false;
}

std::string ToolTipText(const Control& control) {
  std::shared_ptr<detail::Window> keep;
  const ControlEntry* entry = detail::ResolveControl(control, keep);
  return entry ? detail::FromQt(entry->widget->toolTip()) : std::string();
}

bool SaveScreenshot(const Dialog& dialog, const std::string& png_path) {
  const std::shared_ptr<detail::Window>& window = Access::WindowOf(dialog);
  if (!window || !window->alive()) return false;
  // grab renders the dialog's widget into a pixmap, which is saved as PNG; the result is false if
  // writing fails.
  return window->widget->grab().save(QString::fromStdString(png_path), "PNG");
}

std::vector<std::pair<unsigned, std::string>> SystemMenuItems(const Dialog& dialog) {
  const std::shared_ptr<detail::Window>& window = Access::WindowOf(dialog);
  if (!window || !window->alive()) return {};
  return window->system_menu;
}

}  // namespace Testing
}  // namespace Tamber_UI

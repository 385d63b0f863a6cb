#pragma once

// The Qt backend's window: the widgets built from a template for one dialog,
// and what the dialog layer keeps about them. Private to ui/.

#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "resources/dialog_template.h"
#include "ui/control.h"
#include "ui/dialog.h"
#include "ui/dialog_units.h"
#include "ui/tooltip.h"

class QButtonGroup;
class QEventLoop;
class QTimer;

namespace Tamber_UI::detail {

class Agent;

// Where posted messages for one window go. Shared with every WindowHandle;
// the agent pointer is cleared (under the lock) when the window goes.
struct PostTarget {
  std::mutex mutex;
  QObject* agent = nullptr;
  const Dialog* dialog = nullptr;

  bool Post(unsigned message, WPARAM wparam, LPARAM lparam);
};

struct ControlEntry {
  Tamber_Resources::ControlTemplate tmpl;
  QPointer<QWidget> widget;
  int radio_group = -1;   // index into Window::radio_groups
  int bitmap = 0;         // bitmap resource shown by a picture
  QPalette base_palette;  // the palette before any colour handler
  std::function<void()> reflector;  // takes the control's selection changes
  QString tooltip;                  // the tooltip shown while a ToolTip is active
};

struct TimerEntry {
  unsigned period = 0;
  QPointer<QTimer> timer;  // real time; null on virtual time
  bool virtual_time = false;
  uint64_t due = 0;    // virtual time of the next tick
  uint64_t order = 0;  // when it was set, among timers due together
};

class Window : public std::enable_shared_from_this<Window> {
 public:
  // Builds the window and its controls from `tmpl`; null when the template
  // cannot be built.
  static std::shared_ptr<Window> Build(Dialog& owner, const Tamber_Resources::DialogTemplate& tmpl,
                                       bool modal, QWidget* parent);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool alive() const { return !closed && widget; }
  ControlEntry* Entry(int index);
  const ControlEntry* Entry(int index) const;
  int IndexOfId(int id) const;
  int IndexOfWidget(const QObject* widget) const;
  Control MakeControl(int index);

  // Hides and destroys the widgets (later, when a handler of this window
  // is running) and ends a modal loop.
  void Close();

  // Runs a message of the dialog with the window kept alive; nothing when
  // the dialog or the window is gone.
  void Dispatch(const std::function<void(Dialog&)>& body);

  void StartTimer(unsigned id, unsigned period);
  bool StopTimer(unsigned id);

  // Asks the colour handler as the control is about to paint, and applies
  // its answer (text colour to the palette, the brush painted as the
  // background).
  void ApplyCtlColor(int index);
  CtlColor QueryCtlColor(int index);

  void ShowSystemMenu(const QPoint& global_pos);

  Dialog* owner = nullptr;
  Tamber_Resources::DialogTemplate tmpl;
  bool modal = false;
  bool closed = false;
  BaseUnits base;
  QPointer<QWidget> widget;
  QPointer<Agent> agent;
  std::vector<ControlEntry> controls;
  std::vector<QPointer<QButtonGroup>> radio_groups;
  std::map<unsigned, TimerEntry> timers;
  std::shared_ptr<PostTarget> post_target;
  std::vector<std::pair<unsigned, std::string>> system_menu;  // command 0: separator
  int dispatch_depth = 0;

  // Modal loop.
  QEventLoop* loop = nullptr;
  bool end_requested = false;
  int result = 0;

 private:
  Window() = default;
  void BuildControl(QWidget* parent, const Tamber_Resources::ControlTemplate& c, int index,
                    QButtonGroup*& radio_group);
};

// The one friend of the layer's public classes: the backend reaches their
// private parts through it.
struct Access {
  static const std::shared_ptr<Window>& WindowOf(const Dialog& dialog) { return dialog.window_; }
  static std::shared_ptr<Window> WindowOf(const Control& control) { return control.window_.lock(); }
  static int IndexOf(const Control& control) { return control.index_; }
  static Control MakeControl(const std::shared_ptr<Window>& window, int index) { return Control(window, index); }
  static Menu MakeMenu(const std::shared_ptr<Window>& window) { return Menu(window); }
  static WindowHandle MakeHandle(const std::shared_ptr<PostTarget>& target) { return WindowHandle(target); }
  static const std::shared_ptr<PostTarget>& TargetOf(const WindowHandle& handle) { return handle.target_; }

  static void Dispatch(Dialog& d, unsigned message, WPARAM wparam, LPARAM lparam) {
    d.Dispatch(message, wparam, lparam);
  }
  static void Command(Dialog& d, int id) { d.DispatchCommand(id); }
  static void SelChange(Dialog& d, int id) { d.DispatchSelChange(id); }
  static void EditChange(Dialog& d, int id) { d.DispatchEditChange(id); }
  static void Scroll(Dialog& d, const Control& slider) { d.DispatchScroll(slider); }
  static void CtlColorOf(Dialog& d, CtlColor& color) { d.DispatchCtlColor(color); }
  static void Guarded(Dialog& d, const std::function<void()>& body) { d.Guarded(body); }
  // A top-level window that is neither modal nor shown (tests).
  static void Create(Dialog& d, const Tamber_Resources::DialogTemplate& tmpl) {
    d.window_ = Window::Build(d, tmpl, false, nullptr);
    d.InitWindow();
  }
};

// The control's entry while its window and widget exist; `keep` holds the
// window for the caller.
inline ControlEntry* ResolveControl(const Control& control, std::shared_ptr<Window>& keep) {
  keep = Access::WindowOf(control);
  if (!keep || !keep->alive()) return nullptr;
  ControlEntry* entry = keep->Entry(Access::IndexOf(control));
  return entry && entry->widget ? entry : nullptr;
}

inline Rect ToRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Posted messages not yet delivered (or dropped), across the process.
extern std::atomic<int> g_pending_messages;

// A posted message on its way through the event loop.
class MessageEvent : public QEvent {
 public:
  MessageEvent(unsigned message, WPARAM wparam, LPARAM lparam);
  ~MessageEvent() override;
  static QEvent::Type TypeId();

  unsigned message;
  WPARAM wparam;
  LPARAM lparam;
};

// Tells a modal dialog's agent that its loop runs (for Testing::ModalHandler).
class ModalStartedEvent : public QEvent {
 public:
  ModalStartedEvent() : QEvent(TypeId()) {}
  static QEvent::Type TypeId();
};

// Lives as a child of the window's top widget: receives the posted messages,
// owns the timers and radio groups, and watches the controls (painting for
// the colour handler, clicks on statics).
class Agent : public QObject {
 public:
  Agent(QWidget* top, std::weak_ptr<Window> window);
  ~Agent() override;

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::weak_ptr<Window> window_;
};

// Test hooks (ui/testing.h).
struct VirtualClock {
  uint64_t now = 0;
  uint64_t order = 0;
  std::vector<std::weak_ptr<Window>> windows;
};
extern VirtualClock* g_virtual_clock;
extern std::function<void(Dialog&)>* g_modal_handler;
void RecordPosted(const Dialog* target, unsigned message, WPARAM wparam, LPARAM lparam);

// Text conversions at the toolkit's edge.
inline QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQt(const QString& text) { return text.toStdString(); }

}  // namespace Tamber_UI::detail

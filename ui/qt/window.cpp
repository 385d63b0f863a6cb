/*
 * Turns a dialog template into live Qt widgets and routes their events back to the owning Dialog.
 * Window::Build makes the top widget, either a modal ModalDialogWidget or a plain child widget
 * sized from dialog units. It also makes an Agent that is the context of every signal connection,
 * the receiver of posted MessageEvents and each control's event filter. Every handler goes through
 * Window::Dispatch, which stops once the window is closed or ownerless and counts nesting so Close
 * can defer deletion. Posts go through a shared PostTarget whose agent is cleared under its mutex
 * when the window closes.
 */
#include "ui/qt/window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "resources/resources.h"
#include "ui/backend.h"
#include "ui/qt/widgets.h"

namespace Tamber_UI::detail {

using Tamber_Resources::ControlTemplate;
using Tamber_Resources::DialogTemplate;

// Counts MessageEvents in existence: each constructor adds one and each destructor removes one, so
// a posted event counts until Qt deletes it after delivery or discards it.
std::atomic<int> g_pending_messages{0};

namespace {

// The shortest and longest timer periods, in ms.
constexpr unsigned kTimerMinimum = 10;
// INT_MAX keeps the period within the int that QTimer::setInterval takes, so the cast in
// StartTimer cannot overflow.
constexpr unsigned kTimerMaximum = INT_MAX;

// Check boxes, radio buttons, group boxes, sliders, tabs and images all fall to the static class.
int CtlColorKindOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
      return CTLCOLOR_BTN;
    case ControlKind::Edit:
      return CTLCOLOR_EDIT;
    case ControlKind::ListBox:
    case ControlKind::ComboBox:
      return CTLCOLOR_LISTBOX;
    default:
      return CTLCOLOR_STATIC;
  }
}

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// Centring wins when both alignment flags are set, and text is top-aligned in every case.
Qt::Alignment TextAlignment(uint32_t flags) {
  if (flags & Tamber_Resources::kCentred) return Qt::AlignHCenter | Qt::AlignTop;
  if (flags & Tamber_Resources::kRightAligned) return Qt::AlignRight | Qt::AlignTop;
  return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

// ---------------------------------------------------------------------------
// Posting

QEvent::Type MessageEvent::TypeId() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

MessageEvent::MessageEvent(unsigned message_, WPARAM wparam_, LPARAM lparam_)
    : QEvent(TypeId()), message(message_), wparam(wparam_), lparam(lparam_) {
  ++g_pending_messages;
}

MessageEvent::~MessageEvent() { --g_pending_messages; }

QEvent::Type ModalStartedEvent::TypeId() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Agent's destructor and Window::Close clear agent under this mutex, so a post made while the
// window closes either reaches a live agent or returns false.
bool PostTarget::Post(unsigned message, WPARAM wparam, LPARAM lparam) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!agent) return false;
  RecordPosted(dialog, message, wparam, lparam);
  QCoreApplication::postEvent(agent, new MessageEvent(message, wparam, lparam));
  return true;
}

// ---------------------------------------------------------------------------
// Agent

Agent::Agent(QWidget* top, std::weak_ptr<Window> window) : QObject(top), window_(std::move(window)) {}

Agent::~Agent() {
  // The top widget is going (with its controls); posts from now on go
  // nowhere. The Window may be mid-destruction, in which case lock() fails.
  if (auto window = window_.lock()) {
    if (window->post_target) {
      std::lock_guard<std::mutex> lock(window->post_target->mutex);
      window->post_target->agent = nullptr;
    }
    // Marking the window closed stops further Dispatch calls, and exiting loop ends a modal loop
    // still running on it.
    window->closed = true;
    window->timers.clear();
    if (window->loop) window->loop->exit();
  }
}

bool Agent::event(QEvent* event) {
  if (event->type() == MessageEvent::TypeId()) {
    auto* m = static_cast<MessageEvent*>(event);
    // The fields are copied before dispatch, and the event counts as handled even when the Window
    // is gone, so it never reaches QObject::event.
    if (auto window = window_.lock()) {
      const unsigned message = m->message;
      const WPARAM wparam = m->wparam;
      const LPARAM lparam = m->lparam;
      window->Dispatch([&](Dialog& d) { Access::Dispatch(d, message, wparam, lparam); });
    }
    return true;
  }
  if (event->type() == ModalStartedEvent::TypeId()) {
    auto window = window_.lock();
    // The modal handler runs only when the window reports alive(), has an owner, and a non-empty
    // handler is installed.
    if (window && window->alive() && window->owner && g_modal_handler && *g_modal_handler) {
      (*g_modal_handler)(*window->owner);
    }
    return true;
  }
  return QObject::event(event);
}

bool Agent::eventFilter(QObject* watched, QEvent* event) {
  auto window = window_.lock();
  // The filter always returns false, so every control still does its own painting and mouse
  // handling after this.
  if (!window || window->closed) return false;
  switch (event->type()) {
    case QEvent::Paint: {
      const int index = window->IndexOfWidget(watched);
      if (index >= 0) window->ApplyCtlColor(index);
      break;
    }
    case QEvent::MouseButtonRelease: {
      const int index = window->IndexOfWidget(watched);
      const ControlEntry* entry = window->Entry(index);
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A release counts as a click only on kNotify controls, only with the left button, and only
      // inside the control, so dragging off before releasing sends no command.
      if (entry && (entry->tmpl.flags & Tamber_Resources::kNotify) && mouse->button() == Qt::LeftButton &&
          entry->widget->rect().contains(mouse->position().toPoint())) {
        const int id = entry->tmpl.id;
        window->Dispatch([id](Dialog& d) { Access::Command(d, id); });
      }
      break;
    }
    default:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Window

std::shared_ptr<Window> Window::Build(Dialog& owner, const DialogTemplate& tmpl, bool modal, QWidget* parent) {
  std::shared_ptr<Window> w(new Window());
  w->owner = &owner;
  w->tmpl = tmpl;
  w->modal = modal;

  const QFont font = DialogFont(tmpl.font_name, tmpl.font_points);
  w->base = BaseUnitsOf(font);

  QWidget* top = nullptr;
  if (modal) {
    // An application window (the program's main window) is a window of its
    // own with a task-bar entry, owned by no other window: a transient
    // dialog gets none, and some window managers then leave nothing to
    // restore it from once it is minimised.
    const bool app_window = (tmpl.style & Tamber_Resources::kAppWindow) != 0;
    auto* dialog = new ModalDialogWidget(app_window ? nullptr : parent, w);
    // CustomizeWindowHint drops the default decorations, so only the title, system-menu, close and
    // minimise hints the template's styles ask for are shown.
    Qt::WindowFlags flags = (app_window ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint;
    if (tmpl.style & Tamber_Resources::kCaption) flags |= Qt::WindowTitleHint;
    if (tmpl.style & Tamber_Resources::kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (tmpl.style & Tamber_Resources::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    dialog->setWindowFlags(flags);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setSizeGripEnabled(false);
    top = dialog;
  } else {
    top = new QWidget(parent);
  }
  top->setWindowTitle(ToQt(tmpl.caption));
  top->setFont(font);
  // Dialog units are quarters of the base width and eighths of the base height: cx 200 with a base
  // width of 6 gives 300 pixels, and cy 96 with a base height of 13 gives 156.
  const int width = MulDiv(tmpl.cx, w->base.cx, 4);
  const int height = MulDiv(tmpl.cy, w->base.cy, 8);
  if (modal) {
    // A modal dialog cannot be resized, and a modeless page is placed at its parent's origin.
    top->setFixedSize(width, height);
  } else {
    top->setGeometry(0, 0, width, height);
  }
  w->widget = top;
  // The agent is a child of the top widget, so deleting the widget deletes the agent, whose
  // destructor marks the Window closed.
  w->agent = new Agent(top, w);
  // Being shared, the PostTarget outlives the Window for any holder of a copy; Post then finds no
  // agent and returns false.
  w->post_target = std::make_shared<PostTarget>();
  w->post_target->agent = w->agent;
  w->post_target->dialog = &owner;

  // Radio buttons keep joining the current group until a control with kGroup starts a new one, and
  // other controls between them do not end it.
  QButtonGroup* radio_group = nullptr;
  w->controls.reserve(tmpl.controls.size());
  for (size_t i = 0; i < tmpl.controls.size(); ++i) {
    w->BuildControl(top, tmpl.controls[i], static_cast<int>(i), radio_group);
  }
  // Group boxes frame other controls: keep them underneath.
  for (ControlEntry& entry : w->controls) {
    if (entry.tmpl.kind == ControlKind::GroupBox && entry.widget) entry.widget->lower();
  }

  if (tmpl.style & Tamber_Resources::kSystemMenu) {
    top->setContextMenuPolicy(Qt::CustomContextMenu);
    std::weak_ptr<Window> weak = w;
    QObject::connect(top, &QWidget::customContextMenuRequested, w->agent, [weak](const QPoint& pos) {
      auto window = weak.lock();
      if (window && window->alive()) window->ShowSystemMenu(window->widget->mapToGlobal(pos));
    });
  }
  if (!modal) top->setVisible((tmpl.style & Tamber_Resources::kVisible) != 0);
  return w;
}

void Window::BuildControl(QWidget* parent, const ControlTemplate& c, int index, QButtonGroup*& radio_group) {
  namespace R = Tamber_Resources;
  ControlEntry entry;
  entry.tmpl = c;
  // Handlers hold only a weak pointer, so connections never keep the Window alive, and with agent
  // as their context they are dropped when the agent is deleted.
  std::weak_ptr<Window> weak = weak_from_this();
  const int id = c.id;
  auto command = [weak, id] {
    if (auto w = weak.lock()) w->Dispatch([id](Dialog& d) { Access::Command(d, id); });
  };
  auto edit_change = [weak, id] {
    if (auto w = weak.lock()) w->Dispatch([id](Dialog& d) { Access::EditChange(d, id); });
  };
  auto sel_change = [weak, id, index] {
    auto w = weak.lock();
    if (!w) return;
    // The entry is looked up when the signal fires, so a change during construction, before the
    // entry is stored, is sent as SelChange; the reflector runs on a local copy.
    const ControlEntry* e = w->Entry(index);
    if (e && e->reflector) {
      std::function<void()> reflector = e->reflector;
      w->Dispatch([&reflector](Dialog& d) { Access::Guarded(d, reflector); });
    } else {
      w->Dispatch([id](Dialog& d) { Access::SelChange(d, id); });
    }
  };

  const Rect rect = ControlRectFromDialogUnits(base, c.x, c.y, c.cx, c.cy);
  QRect geometry(rect.left, rect.top, rect.Width(), rect.Height());
  QWidget* widget = nullptr;

  // kGroup starts a new radio group even on a control that is not a radio button.
  if (c.flags & R::kGroup) radio_group = nullptr;

  switch (c.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(ToQt(c.text), parent);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(TextAlignment(c.flags));
      if (c.flags & R::kSunken) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
      } else if (c.flags & R::kStaticEdge) {
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setLineWidth(1);
      }
      widget = label;
      break;
    }
    case ControlKind::GroupBox: {
      auto* group = new QGroupBox(ToQt(c.text), parent);
      // Clicks pass through the group box to what lies beneath it, and it never takes focus.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      group->setFocusPolicy(Qt::NoFocus);
      widget = group;
      break;
    }
    case ControlKind::PushButton: {
      auto* button = new QPushButton(ToQt(c.text), parent);
      // Enter presses the template's default button and no other: a
      // button does not become the default by having the focus.
      button->setAutoDefault((c.flags & R::kDefault) != 0);
      if (c.flags & R::kDefault) button->setDefault(true);
      QObject::connect(button, &QAbstractButton::clicked, agent, command);
      widget = button;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(ToQt(c.text), parent);
      box->setStyle(CheckBoxStyle::Instance());
      QObject::connect(box, &QAbstractButton::clicked, agent, command);
      widget = box;
      break;
    }
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(ToQt(c.text), parent);
      // Qt's auto-exclusivity spans every radio button of one parent, so it is turned off and the
      // QButtonGroup keeps each template group exclusive on its own.
      radio->setAutoExclusive(false);
      if (!radio_group) {
        radio_group = new QButtonGroup(agent);
        radio_group->setExclusive(true);
        radio_groups.emplace_back(radio_group);
      }
      radio_group->addButton(radio);
      // The entry records the group's index in radio_groups, which is always the last group added.
      entry.radio_group = static_cast<int>(radio_groups.size()) - 1;
      QObject::connect(radio, &QAbstractButton::clicked, agent, command);
      widget = radio;
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      if (c.flags & R::kEditable) {
        combo->setEditable(true);
        // Entered text is not added as a list item, and no completer suggests items while typing.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, agent, edit_change);
      }
      QObject::connect(combo, &QComboBox::currentIndexChanged, agent, sel_change);
      // The template height includes the dropped-down list; the field itself
      // is as high as the font needs.
      const int field = std::min(combo->sizeHint().height(), std::max(geometry.height(), 1));
      const int item = QFontMetrics(parent->font()).height() + 2;
      // With a 60-pixel template height, a 22-pixel field and a 13-pixel line, an item is 15 and
      // (60 - 22) / 15 = 2 items show; the max calls keep at least one and avoid dividing by zero.
      combo->setMaxVisibleItems(std::max(1, (geometry.height() - field) / std::max(item, 1)));
      geometry.setHeight(combo->sizeHint().height());
      widget = combo;
      break;
    }
    case ControlKind::Slider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setRange(0, 100);
      slider->setPageStep(20);
      slider->setSingleStep(1);
      slider->setTickPosition(QSlider::NoTicks);
      QObject::connect(slider, &QAbstractSlider::valueChanged, agent, [weak, index] {
        auto w = weak.lock();
        if (!w) return;
        // valueChanged also fires for values set from code, so those reach the dialog as Scroll
        // too.
        const Control control = w->MakeControl(index);
        w->Dispatch([&control](Dialog& d) { Access::Scroll(d, control); });
      });
      if (c.flags & R::kValueTips) {
        QObject::connect(slider, &QAbstractSlider::sliderMoved, agent, [slider](int value) {
          // The value shows as a tool tip just below the slider's left end while it is dragged.
          QToolTip::showText(slider->mapToGlobal(QPoint(0, slider->height())), QString::number(value), slider);
        });
      }
      widget = slider;
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      QObject::connect(list, &QListWidget::currentRowChanged, agent, sel_change);
      widget = list;
      break;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(ToQt(c.text), parent);
      if (c.flags & R::kNumber) {
        // Only digits are accepted, and the pattern also allows an empty field.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      }
      if (c.flags & R::kReadOnly) edit->setReadOnly(true);
      // textEdited fires only for user edits, so setting the text from code sends no EditChange.
      QObject::connect(edit, &QLineEdit::textEdited, agent, edit_change);
      widget = edit;
      break;
    }
    case ControlKind::Tab: {
      auto* host = new TabHost(parent);
      QObject::connect(host->bar(), &QTabBar::currentChanged, agent, sel_change);
      widget = host;
      break;
    }
    case ControlKind::Picture:
    case ControlKind::Icon: {
      auto* label = new QLabel(parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      const Tamber_Resources::Image* image = c.kind == ControlKind::Picture ? Tamber_Resources::FindBitmap(c.image)
                                                                            : Tamber_Resources::FindIcon(c.image);
      if (image) {
        label->setPixmap(QPixmap::fromImage(ToQImage(*image)));
        // A found image sets the control's size instead of the template's; a missing one leaves an
        // empty label at template size.
        geometry.setSize(QSize(image->width, image->height));
        if (c.kind == ControlKind::Picture) entry.bitmap = c.image;
      }
      widget = label;
      break;
    }
  }

  widget->setGeometry(geometry);
  if (c.flags & R::kHidden) widget->setVisible(false);
  if (c.flags & R::kDisabled) widget->setEnabled(false);
  widget->installEventFilter(agent);
  entry.widget = widget;
  // The uncoloured palette is kept so ApplyCtlColor starts from it each time, and a colour the
  // dialog stops giving reverts.
  entry.base_palette = widget->palette();
  controls.push_back(std::move(entry));
}

Window::~Window() { Close(); }

ControlEntry* Window::Entry(int index) {
  if (index < 0 || index >= static_cast<int>(controls.size())) return nullptr;
  return &controls[static_cast<size_t>(index)];
}

const ControlEntry* Window::Entry(int index) const {
  if (index < 0 || index >= static_cast<int>(controls.size())) return nullptr;
  return &controls[static_cast<size_t>(index)];
}

// The first control with the id wins, and -1 means none has it.
int Window::IndexOfId(int id) const {
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].tmpl.id == id) return static_cast<int>(i);
  }
  return -1;
}

int Window::IndexOfWidget(const QObject* w) const {
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].widget == w) return static_cast<int>(i);
  }
  return -1;
}

Control Window::MakeControl(int index) { return Access::MakeControl(shared_from_this(), index); }

// Loop exit, agent clearing and timer clearing happen on every call, but the widgets are hidden
// and deleted only on the first.
void Window::Close() {
  if (loop) loop->exit();
  if (post_target) {
    std::lock_guard<std::mutex> lock(post_target->mutex);
    post_target->agent = nullptr;
  }
  timers.clear();
  const bool was_closed = closed;
  closed = true;
  if (was_closed || !widget) return;
  QWidget* top = widget;
  widget = nullptr;
  top->hide();
  // A handler of this window may be running (its widget is on the stack):
  // destroy the widgets once it has returned.
  if (dispatch_depth > 0) {
    top->deleteLater();
  } else {
    delete top;
  }
}

void Window::Dispatch(const std::function<void(Dialog&)>& body) {
  // The strong reference keeps the Window alive while body runs, even if the handler releases
  // every other owner.
  std::shared_ptr<Window> keep = shared_from_this();
  if (!owner || closed) return;
  // The guard lowers dispatch_depth again whether body returns or throws, so Close sees the true
  // nesting.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(dispatch_depth);
  body(*owner);
}

void Window::StartTimer(unsigned id, unsigned period) {
  // A period of 0 becomes 10 ms, and starting an id that is already running replaces its timer.
  period = std::clamp(period, kTimerMinimum, kTimerMaximum);
  StopTimer(id);
  TimerEntry entry;
  entry.period = period;
  if (g_virtual_clock) {
    entry.virtual_time = true;
    // No QTimer is made under the virtual clock: the entry keeps its due time and a sequence
    // number for ties, and the window is added to the clock's list once.
    entry.due = g_virtual_clock->now + period;
    entry.order = g_virtual_clock->order++;
    auto& windows = g_virtual_clock->windows;
    const bool known = std::any_of(windows.begin(), windows.end(),
                                   [this](const std::weak_ptr<Window>& w) { return w.lock().get() == this; });
    if (!known) windows.push_back(weak_from_this());
  } else {
    auto* timer = new QTimer(agent);
    timer->setInterval(static_cast<int>(period));
    std::weak_ptr<Window> weak = weak_from_this();
    QObject::connect(timer, &QTimer::timeout, agent, [weak, id] {
      auto w = weak.lock();
      // The timeout does nothing once its id is no longer in timers.
      if (!w || !w->timers.count(id)) return;
      w->Dispatch([id](Dialog& d) { Access::Dispatch(d, WM_TIMER, id, 0); });
    });
    timer->start();
    entry.timer = timer;
  }
  timers[id] = entry;
}

bool Window::StopTimer(unsigned id) {
  auto it = timers.find(id);
  if (it == timers.end()) return false;
  if (it->second.timer) {
    it->second.timer->stop();
    // deleteLater rather than delete, so stopping a timer from inside its own timeout handler does
    // not destroy the sender mid-signal.
    it->second.timer->deleteLater();
  }
  timers.erase(it);
  return true;
}

CtlColor Window::QueryCtlColor(int index) {
  CtlColor color;
  const ControlEntry* entry = Entry(index);
  // An index with no control gives the default CtlColor; otherwise the owner, if any, may fill in
  // a text colour and brush.
  if (!entry) return color;
  color.id = entry->tmpl.id;
  color.kind = CtlColorKindOf(entry->tmpl.kind);
  if (owner) Access::CtlColorOf(*owner, color);
  return color;
}

void Window::ApplyCtlColor(int index) {
  ControlEntry* entry = Entry(index);
  if (!entry || !entry->widget) return;
  const CtlColor color = QueryCtlColor(index);
  QPalette palette = entry->base_palette;
  // One text colour covers the window text, text and button text roles, so labels, edits and
  // buttons all use it.
  if (color.text_color) {
    const QColor text = ToQColor(*color.text_color);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
  }
  QWidget* widget = entry->widget;
  // Called as the control is about to paint: a palette changed now is the
  // one this paint uses (the repaint it also asks for finds nothing to
  // change), and the brush is laid down before the control draws on it.
  if (widget->palette() != palette) widget->setPalette(palette);
  if (color.brush) {
    QPainter painter(widget);
    painter.fillRect(widget->rect(), ToQColor(*color.brush));
  }
}

void Window::ShowSystemMenu(const QPoint& global_pos) {
  if (system_menu.empty() || !widget) return;
  QMenu menu(widget);
  for (const auto& [command, text] : system_menu) {
    // A command of 0 stands for a separator.
    if (command == 0) {
      menu.addSeparator();
    } else {
      menu.addAction(ToQt(text))->setData(command);
    }
  }
  QAction* chosen = menu.exec(global_pos);
  if (!chosen) return;
  const unsigned command = chosen->data().toUInt();
  // exec runs a nested event loop, and Dispatch still checks whether the window was closed
  // meanwhile.
  Dispatch([command](Dialog& d) { Access::Dispatch(d, WM_SYSCOMMAND, command, 0); });
}

// ---------------------------------------------------------------------------
// Backend functions the generic code calls

void ReleaseWindow(std::shared_ptr<Window>& window) {
  if (!window) return;
  // Moving out empties the caller's pointer first, clearing owner stops any later Dispatch from
  // reaching the Dialog, and w holds the Window until Close returns.
  std::shared_ptr<Window> w = std::move(window);
  window.reset();
  w->owner = nullptr;
  w->Close();
}

bool IsModalWindow(const Window& window) { return window.modal; }

bool IsLiveWindow(const Window& window) { return window.alive(); }

}  // namespace Tamber_UI::detail

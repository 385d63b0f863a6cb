/*
 * Turns three system sources into the owner's callbacks on the Qt event loop: logind's
 * PrepareForSleep on the system bus becomes a power code, Qt's session-save and quit signals
 * become a session end, and SIGTERM or SIGINT reach on_terminate through a self-pipe. Impl holds
 * the handlers, and every lambda captures a raw Impl pointer with the sleep listener as its
 * context object, so the Qt connections go away when the listener is destroyed. The destructor
 * restores the signal actions before it drops the notifier and the listener.
 */
#include "app/system_events.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <iterator>

#include "app/system_events_qt.h"

namespace Tamber_GUI {
namespace detail {

bool SleepListener::Connect() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return false;
  // A false answer, like an unconnected bus, leaves HasPowerEvents false and on_power never called
  // from the bus.
  return bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                     "PrepareForSleep", this, SLOT(PrepareForSleep(bool)));
}

}  // namespace detail

namespace {

// The self-pipe of SIGTERM and SIGINT: the handler writes one byte, the
// event loop reads it. One per process; the last SystemEvents made owns the
// notifier.
int g_signal_pipe[2] = {-1, -1};
std::atomic<bool> g_pipe_ready{false};

// Does only an atomic load and a write, which may run in a signal handler; errno is restored
// because write can change it under the interrupted code. With a full non-blocking pipe the byte
// is dropped rather than blocking.
void OnTerminateSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (g_pipe_ready.load()) static_cast<void>(write(g_signal_pipe[1], &byte, 1));
  errno = saved;
}

// Made once per process and never closed; later SystemEvents reuse it.
bool EnsureSignalPipe() {
  if (g_pipe_ready.load()) return true;
  if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_pipe_ready.store(true);
  return true;
}

}  // namespace

struct SystemEvents::Impl {
  PowerHandler on_power;
  SessionEndHandler on_session_end;
  TerminateHandler on_terminate;
  std::unique_ptr<detail::SleepListener> sleep;
  bool power_connected = false;
  QMetaObject::Connection commit_connection;
  QMetaObject::Connection quit_connection;
  std::unique_ptr<QSocketNotifier> term_notifier;
  // The signals that end the program in order, each with the action it
  // replaced.
  static constexpr int kTerminateSignals[] = {SIGTERM, SIGINT};
  // previous[i] is meaningful only where installed[i] is true.
  struct sigaction previous[std::size(kTerminateSignals)] = {};
  bool installed[std::size(kTerminateSignals)] = {};

  void OnSleep(bool sleeping) {
    // True means the system is going to sleep, false that it has woken.
    if (on_power) on_power(sleeping ? PBT_APMSUSPEND : PBT_APMRESUMEAUTOMATIC);
  }
  void OnSessionEnd() {
    if (on_session_end) on_session_end();
  }
};

SystemEvents::SystemEvents(PowerHandler on_power, SessionEndHandler on_session_end, TerminateHandler on_terminate)
    : impl_(std::make_unique<Impl>()) {
  impl_->on_power = std::move(on_power);
  impl_->on_session_end = std::move(on_session_end);
  impl_->on_terminate = std::move(on_terminate);

  impl_->sleep = std::make_unique<detail::SleepListener>([impl = impl_.get()](bool sleeping) { impl->OnSleep(sleeping); });
  impl_->power_connected = impl_->sleep->Connect();

  // commitDataRequest exists only on a GUI application; a core application gets only aboutToQuit,
  // and a GUI one may call on_session_end for both.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    impl_->commit_connection = QObject::connect(gui, &QGuiApplication::commitDataRequest, impl_->sleep.get(),
                                                [impl = impl_.get()](QSessionManager&) { impl->OnSessionEnd(); });
  }
  if (QCoreApplication::instance()) {
    impl_->quit_connection = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                              impl_->sleep.get(), [impl = impl_.get()] { impl->OnSessionEnd(); });
  }

  // Without a terminate handler or an application, the signals keep their previous actions.
  if (impl_->on_terminate && QCoreApplication::instance() && EnsureSignalPipe()) {
    impl_->term_notifier = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(impl_->term_notifier.get(), &QSocketNotifier::activated, impl_->sleep.get(),
                     [impl = impl_.get()] {
                       char buffer[16];
                       // Reads until the non-blocking pipe is empty, so several signals give one
                       // callback and old bytes do not wake the notifier again.
                       while (read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
                       }
                       if (impl->on_terminate) impl->on_terminate();
                     });
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Impl::kTerminateSignals); ++i)
      impl_->installed[i] = sigaction(Impl::kTerminateSignals[i], &action, &impl_->previous[i]) == 0;
  }
}

// Restores the previous actions first, so no handler writes to the pipe while the notifier and the
// listener are torn down.
SystemEvents::~SystemEvents() {
  for (size_t i = 0; i < std::size(Impl::kTerminateSignals); ++i)
    if (impl_->installed[i]) sigaction(Impl::kTerminateSignals[i], &impl_->previous[i], nullptr);
  impl_->term_notifier.reset();
  QObject::disconnect(impl_->commit_connection);
  QObject::disconnect(impl_->quit_connection);
  impl_->sleep.reset();
}

bool SystemEvents::HasPowerEvents() const { return impl_->power_connected; }

// Calls the same mapping the bus would, with no bus needed.
void SystemEvents::DeliverPrepareForSleep(bool sleeping) { impl_->OnSleep(sleeping); }

void SystemEvents::DeliverSessionEnd() { impl_->OnSessionEnd(); }

}  // namespace Tamber_GUI

#pragma once

#include <functional>
#include <memory>

// What the desktop tells the program about the machine and the session:
// suspend and resume (logind's PrepareForSleep over the system bus), and the
// end of the session or of the process (the session manager's request to
// save, SIGTERM and SIGINT). Each source degrades quietly when it is absent (no system
// bus, no session manager).
namespace Tamber_GUI {

// Power events in the codes of the main dialog's power handler.
inline constexpr unsigned PBT_APMSUSPEND = 4;
inline constexpr unsigned PBT_APMSTANDBY = 5;
inline constexpr unsigned PBT_APMRESUMESUSPEND = 7;
inline constexpr unsigned PBT_APMRESUMEAUTOMATIC = 18;

class SystemEvents {
 public:
  using PowerHandler = std::function<void(unsigned event)>;
  using SessionEndHandler = std::function<void()>;
  using TerminateHandler = std::function<void()>;

  // Subscribes to what is there; handlers run on the user-interface thread.
  // `on_power`: PBT_APMSUSPEND before a suspend, PBT_APMRESUMEAUTOMATIC
  // after it. `on_session_end`: the session is ending (save now).
  // `on_terminate`: SIGTERM or SIGINT (Ctrl+C in a terminal) arrived: the
  // program is to end in order.
  SystemEvents(PowerHandler on_power, SessionEndHandler on_session_end, TerminateHandler on_terminate);
  ~SystemEvents();
  SystemEvents(const SystemEvents&) = delete;
  SystemEvents& operator=(const SystemEvents&) = delete;

  bool HasPowerEvents() const;

  // What the sources deliver, for tests: logind's PrepareForSleep argument
  // and the session manager's save request.
  void DeliverPrepareForSleep(bool sleeping);
  void DeliverSessionEnd();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Tamber_GUI

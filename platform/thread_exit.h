#pragma once

#include <memory>

namespace Tamber_Platform {

// Something a thread holds and must let go of if it ends still holding it:
// a named mutex whose owner never released it, which the next waiter then
// gets as abandoned.
class ThreadHeld {
 public:
  // Runs on the holding thread as it ends (for the main thread: at process
  // exit).
  virtual void LetGoAtThreadExit() = 0;

 protected:
  ~ThreadHeld() = default;
};

// Each thread keeps one list of what it holds, and lets go of everything
// still on it when it ends, the latest first. The list keeps its room, so
// holding and letting go again allocate nothing once a thread has held as
// many things at once before. Nothing is kept alive by the list: a held
// thing destroyed meanwhile is skipped.
void HoldUntilThreadExit(const std::shared_ptr<ThreadHeld>& held);

// The calling thread let go of `held` itself (no effect when its list does
// not have it).
void LetGoBeforeThreadExit(const std::shared_ptr<ThreadHeld>& held);

}  // namespace Tamber_Platform

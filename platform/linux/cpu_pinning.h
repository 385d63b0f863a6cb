#pragma once

#include <sched.h>

namespace Tamber_Platform::Linux {

// Runs the calling thread on one processor for the life of the object and
// restores its full previous affinity afterwards (all of it, also beyond the
// 64 processors that masks can name). Nothing changes when the thread already
// runs pinned to that processor.
class ScopedPin {
 public:
  explicit ScopedPin(unsigned cpu);
  ~ScopedPin();
  ScopedPin(const ScopedPin&) = delete;
  ScopedPin& operator=(const ScopedPin&) = delete;

  // True when the thread now runs on the processor.
  bool ok() const { return ok_; }

 private:
  cpu_set_t previous_;
  bool restore_ = false;
  bool ok_ = false;
};

}  // namespace Tamber_Platform::Linux

#include "platform/linux/cpu_pinning.h"

namespace Tamber_Platform::Linux {

ScopedPin::ScopedPin(unsigned cpu) {
  if (cpu >= CPU_SETSIZE) return;
  if (sched_getaffinity(0, sizeof previous_, &previous_) != 0) return;
  if (CPU_COUNT(&previous_) == 1 && CPU_ISSET(cpu, &previous_)) {
    ok_ = true;  // already pinned there
    return;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) return;
  restore_ = true;
  // The kernel moves the thread before sched_setaffinity returns.
  ok_ = sched_getcpu() == static_cast<int>(cpu);
}

ScopedPin::~ScopedPin() {
  if (restore_) sched_setaffinity(0, sizeof previous_, &previous_);
}

}  // namespace Tamber_Platform::Linux

/*
 * Pins the thread only where Ring0::IsNt holds, keeping the previous mask so Restore can reinstate
 * it once.
 */
#include "hardware/cpu/affinity_scope.h"

#include "hardware/driver/ring0.h"
#include "platform/platform.h"

namespace Tamber_Hardware_CPU {

ThreadAffinityScope::ThreadAffinityScope(uint64_t mask) {
  if (!Ring0::IsNt()) return;
  previous_ = Tamber_Platform::Affinity().SetThreadAffinity(mask);
  // An empty previous mask means the mask was refused, so ok() turns false and Restore has nothing
  // to put back.
  ok_ = previous_.has_value();
}

void ThreadAffinityScope::Restore() {
  if (previous_) Tamber_Platform::Affinity().SetThreadAffinity(*previous_);
  previous_.reset();
}

}  // namespace Tamber_Hardware_CPU

#pragma once

#include "platform/platform.h"

namespace Tamber_Platform::Linux {

// Real time: CLOCK_MONOTONIC for milliseconds, CLOCK_MONOTONIC_RAW in
// nanoseconds for the performance counter (frequency 1e9), RDTSC for the
// time-stamp counter.
class Time final : public ITime {
 public:
  uint64_t MonotonicMilliseconds() override;
  void Sleep(uint32_t milliseconds) override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override;
  uint64_t TimeStampCounter(unsigned cpu) override;
};

}  // namespace Tamber_Platform::Linux

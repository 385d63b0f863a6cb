#include "platform/linux/time.h"

#include <time.h>
#include <x86intrin.h>

#include <cerrno>

#include "platform/linux/cpu_pinning.h"

namespace Tamber_Platform::Linux {

uint64_t Time::MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void Time::Sleep(uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int64_t Time::PerformanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t Time::PerformanceFrequency() { return 1000000000; }

uint64_t Time::TimeStampCounter(unsigned cpu) {
  // On that processor already: no pin (the thread is not moved). A refused
  // pin samples where the thread runs, which is what a caller whose own pin
  // failed expects.
  if (sched_getcpu() == static_cast<int>(cpu)) return __rdtsc();
  ScopedPin pin(cpu);
  return __rdtsc();
}

}  // namespace Tamber_Platform::Linux

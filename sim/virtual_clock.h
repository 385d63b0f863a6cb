#pragma once

#include <atomic>
#include <cstdint>

namespace Tamber_Sim {

// The machine's time. It moves only when someone sleeps, waits or advances
// it: a 100 ms sleep takes no real time. Starts at a non-zero point, so code
// that treats 0 as "never" is not fooled by the first sample.
class VirtualClock {
 public:
  static constexpr uint64_t kStartNanoseconds = 1'000'000'000'000ull;  // 1000 s

  uint64_t Nanoseconds() const { return ns_.load(); }
  uint64_t Milliseconds() const { return Nanoseconds() / 1'000'000; }
  void AdvanceNanoseconds(uint64_t ns) { ns_ += ns; }
  void AdvanceMilliseconds(uint64_t ms) { AdvanceNanoseconds(ms * 1'000'000); }

  // The performance counter: counts of PerformanceFrequency per second.
  int64_t PerformanceFrequency() const { return performance_frequency_; }
  void SetPerformanceFrequency(int64_t hz) { performance_frequency_ = hz > 0 ? hz : 1; }
  int64_t PerformanceCounter() const;

  // Time-stamp counter: TscFrequency ticks per second of virtual time.
  uint64_t TscFrequency() const { return tsc_frequency_; }
  void SetTscFrequency(uint64_t hz) { tsc_frequency_ = hz; }
  uint64_t TimeStampCounter() const;
  // How long reading the time-stamp counter through the services takes (0
  // unless set): a test's stand-in for a thread switch between the reads.
  uint64_t TscReadNanoseconds() const { return tsc_read_ns_; }
  void SetTscReadNanoseconds(uint64_t ns) { tsc_read_ns_ = ns; }

  // Total of all sleeps (Sleep only), for tests that count waiting.
  uint64_t SleptMilliseconds() const { return slept_ms_.load(); }
  void Sleep(uint32_t ms) {
    slept_ms_ += ms;
    AdvanceMilliseconds(ms);
  }

 private:
  std::atomic<uint64_t> ns_{kStartNanoseconds};
  std::atomic<uint64_t> slept_ms_{0};
  std::atomic<int64_t> performance_frequency_{10'000'000};
  std::atomic<uint64_t> tsc_frequency_{3'600'000'000ull};
  std::atomic<uint64_t> tsc_read_ns_{0};
};

}  // namespace Tamber_Sim

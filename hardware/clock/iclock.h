#pragma once

#include <cstdint>

#include "platform/clock_library.h"

// A clock generator: the base clock (usage 0) and the PCI-Express clock
// (usage 3) come from a board chip on the SMBus or from the clock-control
// library; IClock hides which.
namespace Tamber_ICCS {

// Status codes of the clock operations. The library's own codes pass
// through unchanged.
inline constexpr uint32_t kClockOk = 0;
inline constexpr uint32_t kClockNoRecord = 1;
inline constexpr uint32_t kClockWrongUsage = 2;
inline constexpr uint32_t kClockLocked = 17;
inline constexpr uint32_t kClockFailed = 20;

inline constexpr int kUsageBaseClock = 0;
inline constexpr int kUsagePciExpress = 3;

// Frequency and strap, and the range of a usage: the library reads and
// writes these records as its own, so they are the platform's records
// (16 bytes each).
using ClockSettings = Tamber_Platform::ClockLibrarySettings;
using ClockRange = Tamber_Platform::ClockLibraryRange;
static_assert(sizeof(ClockSettings) == 16);
static_assert(sizeof(ClockRange) == 16);

// The ratio of a base-clock strap: 5 / {5, 4, 3, 2}[index], in single
// precision (the index is taken modulo 4).
inline float StrapRatio(uint32_t strap_index) {
  constexpr float kDivisors[] = {5.0f, 4.0f, 3.0f, 2.0f};
  return 5.0f / kDivisors[strap_index & 3];
}

// Strap indexes run from 0 to 3. A generator that could not read its strap
// delivers kStrapUnknown in the record instead; no saved strap is taken to
// match it.
inline constexpr uint32_t kStrapUnknown = 0xFFFFFFFFu;
inline bool IsKnownStrap(uint32_t strap_index) { return strap_index <= 3; }

class IClock {
 public:
  virtual ~IClock() = default;
  virtual uint32_t GetRange(int usage, ClockRange* range) = 0;
  virtual uint32_t GetFrequency(int usage, ClockSettings* settings) = 0;
  virtual uint32_t SetFrequency(int usage, const ClockSettings* settings) = 0;
  // 5 / {5, 4, 3, 2}[strap index]: 1.0, 1.25, 5/3, 2.5.
  virtual float GetStrapRatio() = 0;
};

}  // namespace Tamber_ICCS

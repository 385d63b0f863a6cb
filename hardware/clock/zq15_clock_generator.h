#pragma once

#include "hardware/clock/board_clock_generator.h"
#include "hardware/clock/clock_instance.h"

namespace Tamber_ICCS {

// The Zq15 chip at 0xD0: an 11-bit count in bits 0-2 of register 0x10 (high)
// and register 0x11 (low); register 0x1B holds the divider (1, 3, 5 or 10,
// bits 4-5) and its multiplier (1, 2, 4 or 8, bits 6-7). Base clock 100 to
// 102.5 MHz.
class Zq15ClockGenerator final : public BoardClockGenerator, public ClockInstance<Zq15ClockGenerator> {
 public:
  static constexpr uint8_t kAddress = 0xD0;
  static constexpr uint8_t kCountHigh = 0x10;
  static constexpr uint8_t kCountLow = 0x11;
  static constexpr uint8_t kDivider = 0x1B;
  static constexpr uint32_t kMaxCount = 0x7FF;
  // A write's count: the frequency in steps of 1/6 MHz.
  static constexpr uint32_t kWriteStep = 166'666;
  static constexpr uint32_t kMinimum = 100'000'000;
  static constexpr uint32_t kMaximum = 102'500'000;

  uint32_t GetFrequency(int usage, ClockSettings* settings) override;
  uint32_t SetFrequency(int usage, const ClockSettings* settings) override;

 private:
  friend class ClockInstance<Zq15ClockGenerator>;
  Zq15ClockGenerator() : BoardClockGenerator(kMinimum, kMaximum) {}
  ~Zq15ClockGenerator() override = default;
};

}  // namespace Tamber_ICCS

#pragma once

#include <optional>

#include "hardware/clock/board_clock_generator.h"
#include "hardware/clock/clock_instance.h"

namespace Tamber_ICCS {

// The SLG505YC264C at 0xD2, for the base clock only (another usage answers
// 2). Its PLL value n has 10 bits: bits 6-7 of register 0x8F are its low two
// bits, register 0x90 its high eight; bit 7 of register 0x91 makes the chip
// run at n: (n - 413) × 238 600 + 99 800 000 Hz; clear, the chip runs at
// 100 038 600 Hz (n = 414). The strap index comes from the extended CMOS
// when the instance is made; when that read fails it is kStrapUnknown, and
// each base-clock read tries the CMOS again until it answers. Base clock 85
// to 115 MHz.
class SLG505YC264C final : public BoardClockGenerator, public ClockInstance<SLG505YC264C> {
 public:
  static constexpr uint8_t kAddress = 0xD2;
  static constexpr uint8_t kRange = 0x80;
  static constexpr uint8_t kNLow = 0x8F;
  static constexpr uint8_t kNHigh = 0x90;
  static constexpr uint8_t kControl = 0x91;
  static constexpr uint8_t kUseN = 0x80;
  static constexpr uint32_t kMinimum = 85'000'000;
  static constexpr uint32_t kMaximum = 115'000'000;
  static constexpr uint32_t kDefaultFrequency = 100'038'600;
  static constexpr int kMaxN = 1023;

  // n for `frequency`: floor((f - 100 000 000 + 200 000) / 238 600 + 413 +
  // 0.5), the sums and the quotient in single precision, the 0.5 added in
  // double. Null when n is outside 0 to 1023.
  static std::optional<int> NFor(uint32_t frequency);
  // The frequency the chip runs at with these register values.
  static uint32_t FrequencyOf(uint8_t n_low, uint8_t n_high, uint8_t control);

  // Reads register 0x80 first (its value is not used).
  uint32_t GetRange(int usage, ClockRange* range) override;
  // Reads the strap first while it is unknown (port accesses only).
  uint32_t GetFrequency(int usage, ClockSettings* settings) override;
  // Writes 0x00 to 0x91, the two parts of n to 0x8F (with 0x0D in bits 0-5)
  // and 0x90, then 0x80 to 0x91. Stops at the first failed write (20), so
  // the chip is never told to run at a half-written n.
  uint32_t SetFrequency(int usage, const ClockSettings* settings) override;

 private:
  friend class ClockInstance<SLG505YC264C>;
  SLG505YC264C();
  ~SLG505YC264C() override = default;
};

}  // namespace Tamber_ICCS

#pragma once

#include "hardware/clock/board_clock_generator.h"
#include "hardware/clock/clock_instance.h"

namespace Tamber_ICCS {

// The divider a Zq16 or Zq19 chip is set to for `frequency`: above 350 MHz
// 2 (code 0), above 140 MHz 4 (code 1), otherwise 10 (code 2), the code in
// bits 0-1 of the record's divider byte.
BlockDivider Zq16Divider(uint32_t frequency);

// The Zq16 chip at 0xD2: read through its byte registers (count 0xAD low and
// 0xAE high, divider code in bits 0-1 of 0xB5), set through its block
// record. Base clock 98 to 538 MHz.
class Zq16ClockGenerator final : public BoardClockGenerator, public ClockInstance<Zq16ClockGenerator> {
 public:
  static constexpr uint8_t kAddress = 0xD2;
  static constexpr uint8_t kCountLow = 0xAD;
  static constexpr uint8_t kCountHigh = 0xAE;
  static constexpr uint8_t kDivider = 0xB5;
  static constexpr uint32_t kMinimum = 98'000'000;
  static constexpr uint32_t kMaximum = 538'000'000;

  uint32_t GetFrequency(int usage, ClockSettings* settings) override;
  uint32_t SetFrequency(int usage, const ClockSettings* settings) override;

 private:
  friend class ClockInstance<Zq16ClockGenerator>;
  Zq16ClockGenerator() : BoardClockGenerator(kMinimum, kMaximum) {}
  ~Zq16ClockGenerator() override = default;
};

}  // namespace Tamber_ICCS

#pragma once

#include "hardware/clock/board_clock_generator.h"
#include "hardware/clock/clock_instance.h"

namespace Tamber_ICCS {

// The Zq19 block chip at 0xD2. Its clock cannot be read back (a read with a
// record is 20); it is set as the Zq16 is. Base clock 98 to 538 MHz.
//
// Unlike the other generators, the instance lives until the process ends:
// the computer's Close leaves it.
class Zq19ClockGenerator final : public BoardClockGenerator, public ClockInstance<Zq19ClockGenerator> {
 public:
  static constexpr uint32_t kMinimum = 98'000'000;
  static constexpr uint32_t kMaximum = 538'000'000;

  uint32_t GetFrequency(int usage, ClockSettings* settings) override;
  uint32_t SetFrequency(int usage, const ClockSettings* settings) override;

 private:
  friend class ClockInstance<Zq19ClockGenerator>;
  Zq19ClockGenerator() : BoardClockGenerator(kMinimum, kMaximum) {}
  ~Zq19ClockGenerator() override = default;
};

}  // namespace Tamber_ICCS

#pragma once

#include "hardware/clock/board_clock_generator.h"
#include "hardware/clock/clock_instance.h"
#include "hardware/types.h"

namespace Tamber_ICCS {

// The Zq12 block chip at 0xD2: the divider comes from the high nibble of the
// record's divider byte. It is set only for the processor it serves
// (Skylake-X or Kaby Lake-X), which the processor code tells it. Base clock
// 50 to 600 MHz.
class Zq12ClockGenerator final : public BoardClockGenerator, public ClockInstance<Zq12ClockGenerator> {
 public:
  static constexpr uint32_t kMinimum = 50'000'000;
  static constexpr uint32_t kMaximum = 600'000'000;

  // The divider of a divider byte: {3, 6, 7, 14, 4, 8, 1, 2, 5, 10, 9, 18,
  // 4, 8, 1, 2}[byte >> 4].
  static uint32_t DividerOf(uint8_t divider_byte);
  // The divider and whole divider byte a write uses for `frequency` on
  // `microarchitecture` (15 or 16).
  static BlockDivider DividerFor(Tamber_Hardware_CPU::Microarchitecture microarchitecture, uint32_t frequency);

  uint32_t GetFrequency(int usage, ClockSettings* settings) override;
  // 1 unless the microarchitecture is Skylake-X or Kaby Lake-X.
  uint32_t SetFrequency(int usage, const ClockSettings* settings) override;

  Tamber_Hardware_CPU::Microarchitecture GetMicroarchitecture() const { return microarchitecture_; }
  void SetMicroarchitecture(Tamber_Hardware_CPU::Microarchitecture microarchitecture) {
    microarchitecture_ = microarchitecture;
  }

 private:
  friend class ClockInstance<Zq12ClockGenerator>;
  Zq12ClockGenerator() : BoardClockGenerator(kMinimum, kMaximum) {}
  ~Zq12ClockGenerator() override = default;

  Tamber_Hardware_CPU::Microarchitecture microarchitecture_ = Tamber_Hardware_CPU::kUnknown;
};

}  // namespace Tamber_ICCS

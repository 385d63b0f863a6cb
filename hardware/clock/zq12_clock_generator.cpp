/*
 * Turns the Zq12's divider byte into a divider on a read. On a write it picks both divider and
 * byte from the frequency, using a separate ladder for Kaby Lake-X.
 */
#include "hardware/clock/zq12_clock_generator.h"

namespace Tamber_ICCS {

using namespace Tamber_Hardware_CPU;

uint32_t Zq12ClockGenerator::DividerOf(uint8_t divider_byte) {
  constexpr uint32_t kDividers[16] = {3, 6, 7, 14, 4, 8, 1, 2, 5, 10, 9, 18, 4, 8, 1, 2};
  // The low nibble plays no part; for example, 0x59 reads as kDividers[5] = 8.
  return kDividers[divider_byte >> 4];
}

BlockDivider Zq12ClockGenerator::DividerFor(Microarchitecture microarchitecture, uint32_t f) {
  // The whole byte is replaced; each value selects the same divider through
  // DividerOf.
  if (microarchitecture == kKabyLakeX) {
    if (f > 250'000'000) return {2, 0xFF, 0x70};
    if (f > 110'000'000) return {4, 0xFF, 0x40};
    return {10, 0xFF, 0x90};
  }
  // Example: 130 MHz on Skylake-X is above 120 MHz, so the write uses divider 8 with byte 0x59.
  if (f > 250'000'000) return {3, 0xFF, 0x08};
  if (f > 140'000'000) return {6, 0xFF, 0x19};
  if (f > 120'000'000) return {8, 0xFF, 0x59};
  if (f > 107'000'000) return {9, 0xFF, 0xA9};
  return {10, 0xFF, 0x99};
}

uint32_t Zq12ClockGenerator::GetFrequency(int usage, ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return kClockFailed;
  return ReadBlockFrequency(settings, [](uint8_t divider_byte) -> std::optional<uint32_t> {
    return DividerOf(divider_byte);
  });
}

uint32_t Zq12ClockGenerator::SetFrequency(int usage, const ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  // This is checked before the usage. So until SetMicroarchitecture names Skylake-X or Kaby
  // Lake-X, every write answers 1, whatever its usage.
  if (microarchitecture_ != kSkylakeX && microarchitecture_ != kKabyLakeX) return kClockNoRecord;
  if (usage != kUsageBaseClock) return kClockFailed;
  return WriteBlockFrequency(settings->frequency, DividerFor(microarchitecture_, settings->frequency));
}

}  // namespace Tamber_ICCS

/*
 * Splits the Zq05's work by usage. The base clock goes through the board class's block record, and
 * every other usage goes to a clock-library connection of its own. That connection is opened at
 * construction and closed at destruction.
 */
#include "hardware/clock/zq05_clock_generator.h"

namespace Tamber_ICCS {

// The result of Connect is not kept here; IsLibraryConnected reports it.
Zq05ClockGenerator::Zq05ClockGenerator() : BoardClockGenerator(kMinimum, kMaximum) { library_.Connect(); }

Zq05ClockGenerator::~Zq05ClockGenerator() { library_.Disconnect(); }

uint32_t Zq05ClockGenerator::GetRange(int usage, ClockRange* range) {
  if (usage == kUsageBaseClock) return BoardClockGenerator::GetRange(usage, range);
  return library_.GetRange(usage, range);
}

uint32_t Zq05ClockGenerator::GetFrequency(int usage, ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return library_.GetFrequency(usage, settings);
  // Divider code 0 divides by 2, 1 by 4; 2 and 3 have no divider.
  return ReadBlockFrequency(settings, [](uint8_t divider_byte) -> std::optional<uint32_t> {
    switch ((divider_byte >> 1) & 3) {
      case 0:
        return 2;
      case 1:
        return 4;
      default:
        return std::nullopt;
    }
  });
}

uint32_t Zq05ClockGenerator::SetFrequency(int usage, const ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return library_.SetFrequency(usage, settings);
  // Up to 350 MHz the chip divides by 4 (code 1, written as 0x02 within the 0x06 bits); above that
  // it divides by 2 (code 0). For example, 400 MHz is written with divider 2.
  const BlockDivider divider =
      settings->frequency <= 350'000'000 ? BlockDivider{4, 0x06, 0x02} : BlockDivider{2, 0x06, 0x00};
  return WriteBlockFrequency(settings->frequency, divider);
}

}  // namespace Tamber_ICCS

/*
 * Reads the Zq16's frequency from its byte registers and writes it through the block record.
 * Zq16Divider picks the divider for that write and is shared with the Zq19.
 */
#include "hardware/clock/zq16_clock_generator.h"

#include "hardware/smbus/smbus.h"

namespace Tamber_ICCS {

BlockDivider Zq16Divider(uint32_t frequency) {
  // Example: 200 MHz is above 140 MHz but not above 350 MHz, so it gets divider 4 with code 1.
  if (frequency > 350'000'000) return {2, 0x03, 0x00};
  if (frequency > 140'000'000) return {4, 0x03, 0x01};
  return {10, 0x03, 0x02};
}

uint32_t Zq16ClockGenerator::GetFrequency(int usage, ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance();
  if (usage != kUsageBaseClock || bus == nullptr) return kClockFailed;

  uint8_t code = 0;
  if (!bus->ReadByte(kAddress, kDivider, &code)) return kClockFailed;
  constexpr uint32_t kDividers[] = {2, 4, 10};
  // Code 3 has no divider, so it answers 20 before the count is read. This also keeps the index
  // inside the three-entry table.
  if ((code & 3) == 3) return kClockFailed;
  // A count that cannot be read is a failure, not a clock of 0 Hz.
  uint8_t low = 0, high = 0;
  if (!bus->ReadByte(kAddress, kCountLow, &low) || !bus->ReadByte(kAddress, kCountHigh, &high)) return kClockFailed;
  uint32_t frequency = 0;
  // The count is 16 bits, with the high register as the upper byte.
  if (!FrequencyFromCount(static_cast<uint32_t>(high << 8 | low), kDividers[code & 3], frequency))
    return kClockFailed;
  return Deliver(frequency, settings);
}

uint32_t Zq16ClockGenerator::SetFrequency(int usage, const ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return kClockFailed;
  return WriteBlockFrequency(settings->frequency, Zq16Divider(settings->frequency));
}

}  // namespace Tamber_ICCS

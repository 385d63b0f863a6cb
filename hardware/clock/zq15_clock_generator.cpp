#include "hardware/clock/zq15_clock_generator.h"

#include "hardware/smbus/smbus.h"

namespace Tamber_ICCS {

uint32_t Zq15ClockGenerator::GetFrequency(int usage, ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance();
  if (usage != kUsageBaseClock || bus == nullptr) return kClockFailed;

  uint8_t config = 0;
  if (!bus->ReadByte(kAddress, kDivider, &config)) return kClockFailed;
  constexpr uint32_t kDividers[] = {1, 3, 5, 10};
  constexpr uint32_t kMultipliers[] = {1, 2, 4, 8};
  const uint32_t divider = kDividers[(config >> 4) & 3] * kMultipliers[(config >> 6) & 3];
  // Each count read is checked: a failed one must not leave a stale byte in
  // the count.
  uint8_t high = 0, low = 0;
  if (!bus->ReadByte(kAddress, kCountHigh, &high) || !bus->ReadByte(kAddress, kCountLow, &low)) return kClockFailed;
  const uint32_t count = static_cast<uint32_t>((high & 0x07) << 8 | low);
  uint32_t frequency = 0;
  if (!FrequencyFromCount(count, divider, frequency)) return kClockFailed;
  return Deliver(frequency, settings);
}

uint32_t Zq15ClockGenerator::SetFrequency(int usage, const ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return kClockFailed;
  // The count has 11 bits; a frequency beyond them is refused rather than
  // cut to a different clock.
  uint32_t count = 0;
  if (!CountFromFrequency(settings->frequency, kWriteStep, kMaxCount, count)) return kClockFailed;
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance();
  if (bus == nullptr) return kClockFailed;
  if (!bus->WriteByte(kAddress, kCountLow, static_cast<uint8_t>(count & 0xFF))) return kClockFailed;
  return bus->WriteByte(kAddress, kCountHigh, static_cast<uint8_t>(count >> 8)) ? kClockOk : kClockFailed;
}

}  // namespace Tamber_ICCS

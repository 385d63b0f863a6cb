/*
 * The Zq19 never reads its clock. It sets the clock through the block record, with the same
 * dividers as the Zq16.
 */
#include "hardware/clock/zq19_clock_generator.h"

#include "hardware/clock/zq16_clock_generator.h"

namespace Tamber_ICCS {

uint32_t Zq19ClockGenerator::GetFrequency(int /*usage*/, ClockSettings* settings) {
  // The usage is not looked at: null gives 1, anything else gives 20.
  return settings == nullptr ? kClockNoRecord : kClockFailed;
}

uint32_t Zq19ClockGenerator::SetFrequency(int usage, const ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return kClockFailed;
  return WriteBlockFrequency(settings->frequency, Zq16Divider(settings->frequency));
}

}  // namespace Tamber_ICCS

/*
 * Drives the two-level Super I/O GPIO voltage. A write maps the request through the table and sets
 * or clears the level bit inside one configuration sequence. A read-back turns that bit back into
 * the table's voltage.
 */
#include "board/controls/siogpio_control.h"

namespace Tamber_Hardware_LPC {

SIOGPIO::SIOGPIO(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, SuperIOConfig superio)
    : VoltageControl(sensor, "SIOGPIO", settings, Tamber_Hardware::kResettingPolicy, {kLowMv, kHighMv, kLowMv, 0},
                     {{kLowMv, 1}, {kHighMv, 0}}),
      superio_(superio) {}

bool SIOGPIO::WriteVoltage(int32_t millivolts) {
  if (!InRange(millivolts)) return false;
  // FloorEntry picks the entry not above the request, and code 1 is the 1250 mV row: 1300 mV gives
  // low, 1350 mV gives high.
  const bool low = FloorEntry(millivolts).code == 1;
  return RunConfigSequence(superio_, kIsaBusWaitMs, [&](const SuperIOConfig& config) {
    // For low the value is the level bit with an all-ones mask; for high the value is 0 with a
    // mask of every bit but the level bit, so only bit 7 differs between the two.
    return config.SelectGpioDevice() &&
           config.UpdateRegister(kRegister, low ? 0xFF : static_cast<uint8_t>(~kLevelBit), low ? kLevelBit : 0);
  });
}

std::optional<int32_t> SIOGPIO::ReadBack() {
  std::optional<uint8_t> value;
  RunConfigSequence(superio_, kIsaBusWaitMs, [&](const SuperIOConfig& config) {
    // value stays empty when device selection or the read fails, and the lambda's false then
    // reports that to the sequence.
    if (config.SelectGpioDevice()) value = config.ReadRegister(kRegister);
    return value.has_value();
  });
  if (!value) return std::nullopt;
  // A set bit gives code 1 and so 1250 mV through FindCode; a clear bit gives code 0, 1350 mV.
  return FindCode((*value & kLevelBit) != 0 ? 1 : 0);
}

}  // namespace Tamber_Hardware_LPC

#pragma once

#include <cstdint>
#include <optional>

#include "board/lpc/superio_config.h"
#include "hardware/control/voltage_control.h"

namespace Tamber_Hardware_LPC {

// A board voltage with two levels chosen by a Super I/O GPIO pin: bit 7 of
// register 0xF1 of logical device 6, set for 1.25 V and clear for 1.35 V;
// the register's other bits are kept. A request writes the level the table
// shows for it (the last entry not above it: 1250 to 1349 mV give 1.25 V),
// while the stored value stays what was asked. Every access is one
// configuration sequence under the ISA-bus mutex; when the mutex cannot be
// had, or no Super I/O was found, nothing is written and nothing stored.
class SIOGPIO final : public Tamber_Hardware::VoltageControl {
 public:
  static constexpr int32_t kLowMv = 1250, kHighMv = 1350;
  static constexpr uint8_t kRegister = 0xF1;
  static constexpr uint8_t kLevelBit = 0x80;  // set: 1.25 V
  // How long an access waits for the ISA-bus mutex.
  static constexpr uint32_t kIsaBusWaitMs = 100;

  SIOGPIO(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, SuperIOConfig superio);

 private:
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;

  SuperIOConfig superio_;
};

}  // namespace Tamber_Hardware_LPC

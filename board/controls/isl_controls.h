#pragma once

#include <cstdint>
#include <optional>

#include "board/controls/smbus_chip_control.h"

namespace Tamber_Hardware_LPC {

// One output (PMBus page) of an ISL-family controller: VOUT_COMMAND (target
// rows) or VOUT_TRIM (trim rows) in millivolts, and bits 5-4 of register 0xF0
// set by the mode: 01 adaptive with the trim (mode 10), 11 override (mode 12);
// modes 9 and 11 leave bits 4 and 5 as they found them, mode 11 with bit 5
// cleared so that a target row handed back to adaptive leaves override.
//
// Both classes save under the chip name "ISL95138", keep the mode their
// board row gives, refresh modes 9 to 12 from the chip and fall back to the
// default value when a read-back fails.
class ISL95138 : public SmbusChipControl {
 public:
  static constexpr uint8_t kPage = 0x00, kVoutCommand = 0x21, kVoutTrim = 0x23, kModeRegister = 0xF0;
  enum RegisterChoice : int32_t { kVoutCommandChoice = 0, kVoutTrimChoice = 1 };

  ISL95138(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
           int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv,
           Tamber_Hardware::ControlMode default_mode, uint8_t page, int32_t register_choice);

  Tamber_Hardware::ControlMode GetControlMode() override;

 private:
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
  // PAGE = page, then the word of 0xF0.
  std::optional<uint16_t> ReadModeWord();

  uint8_t read_register_;
  uint8_t page_;
  int32_t register_choice_;
};

// An ISL95138 in 1 mV steps on VOUT_COMMAND.
class ISL69138 final : public ISL95138 {
 public:
  ISL69138(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
           int32_t minimum_mv, int32_t maximum_mv, int32_t default_mv, Tamber_Hardware::ControlMode default_mode,
           uint8_t page);
};

}  // namespace Tamber_Hardware_LPC

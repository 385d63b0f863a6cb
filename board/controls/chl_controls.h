#pragma once

#include <cstdint>
#include <optional>

#include "board/controls/smbus_chip_control.h"

namespace Tamber_Hardware_LPC {

// Output of a CHL-family controller through its vendor registers: the VID
// register holds the code up to 0xFF, the extension register the part beyond
// it. 1.2 V to 1.99 V at address 0x64, default 1.5 V.
class CHL8325A final : public SmbusChipControl {
 public:
  static constexpr uint8_t kAddress = 0x64;
  CHL8325A(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings);
  // (m − 1200) / 5 + 0xBF.
  static int32_t CodeOf(int32_t millivolts);

 private:
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
};

// A board's CHL8325A whose code counts 5 mV steps from a VID base: the low
// byte up to 0xFF, the high byte the steps beyond. 0.9 V to the maximum.
class CHL8325A_Zq23 final : public SmbusChipControl {
 public:
  CHL8325A_Zq23(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                int32_t maximum_mv, int32_t default_mv, int32_t vid_base_mv);
  // n = (m − base) / 5; n up to 0xFF, else ((n − 255) << 8) | 0xFF. Negative
  // or beyond 16 bits: does not fit.
  static int32_t CodeOf(int32_t millivolts, int32_t vid_base_mv);

 private:
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
  int32_t vid_base_mv_;
};

// A board's CHL8325A driven through PMBus at 0x60: PAGE, VOUT_MODE (linear,
// exponent −7), VOUT_COMMAND, OPERATION; each step tried up to 10 times.
class CHL8325A_Zq24 final : public SmbusChipControl {
 public:
  static constexpr uint8_t kAddress = 0x60;
  static constexpr int kAttempts = 10;
  CHL8325A_Zq24(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, int32_t minimum_mv,
                int32_t maximum_mv, int32_t default_mv, uint8_t page);
  // (m − 820) × 10 / 78 + 105: 1/128 V per count, about 7.8 mV.
  static int32_t CodeOf(int32_t millivolts);

 private:
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
  uint8_t page_;
};

// One loop of a two-loop CHL controller: loop 1 enable 0xD0, VID 0xD1,
// extension 0xB3, setup 0xBC; loop 2 0xD2, 0xD3, 0xB4, 0xBD. Bit 6 of the
// enable register hands the loop to the VID register. Other loops have no
// registers: every write fails.
class CHL8328 final : public SmbusChipControl {
 public:
  CHL8328(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
          int32_t maximum_mv, int32_t default_mv, int32_t loop);
  // (m − 900) / 5 + 0x83.
  static int32_t CodeOf(int32_t millivolts);

 private:
  struct Registers {
    uint8_t enable, vid, extension, setup;
  };
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
  std::optional<Registers> registers_;
};

}  // namespace Tamber_Hardware_LPC

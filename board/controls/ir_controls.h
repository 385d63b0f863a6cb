#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "board/controls/smbus_chip_control.h"

namespace Tamber_Hardware_LPC {

// One loop and one code kind of an IR35204 two-loop controller. Loop 1: flag
// register 0xE5 bit 7, VID register 0xE3, signed offset byte 0xE1; loop 2:
// 0xE5 bit 6, VID register 0xE4, no offset byte. Kinds 0, 2 and 3 write a
// 9-bit VID code (bit 0 to the flag bit, bits 8-1 to the VID register), kind
// 1 the offset byte in 5 mV steps.
//
// The control keeps the mode its board row gives (0, 10 offset, 11 target).
// 0 V releases a target to the processor (VID code 0); only rows that pair
// with the processor's adaptive mode (10 and 11) accept it.
class IR35204 : public SmbusChipControl {
 public:
  IR35204(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
          int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv,
          Tamber_Hardware::ControlMode default_mode, int32_t vid_offset_mv, int32_t loop, int32_t kind);

  // The code of each kind; none for a kind the chip does not have.
  static std::optional<int32_t> VoltageToCode(int32_t millivolts, int32_t kind, int32_t vid_offset_mv);

 protected:
  IR35204(const Tamber_Hardware::ISensor& sensor, std::string_view name, Tamber_Hardware::ISettings* settings,
          uint8_t address, int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv,
          Tamber_Hardware::ControlMode default_mode, int32_t vid_offset_mv, int32_t loop, int32_t kind,
          int32_t kinds);

 private:
  struct Registers {
    uint8_t flag, vid, offset;  // offset 0: none
    uint8_t mask;
  };
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
  bool WriteVid(int32_t code);

  int32_t vid_offset_mv_;
  std::optional<Registers> registers_;
  int32_t kind_;
  bool releases_at_zero_;
};

// The IR35201: an IR35204 with kinds 0 and 1 only and no VID offset.
class IR35201 final : public IR35204 {
 public:
  IR35201(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
          int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv,
          Tamber_Hardware::ControlMode default_mode, int32_t loop, int32_t kind);
};

// One loop of an IR3570B: low register 0x6A / high 0x8D (loop 1, 5 mV steps,
// code 1 at 250 mV plus the board's VID offset) or 0x6C / 0x8E (loop 2,
// 10 mV steps, code 1 at 500 mV). The low register stops at 0xFB and the
// high register counts the steps beyond.
class IR3570B final : public SmbusChipControl {
 public:
  IR3570B(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
          int32_t minimum_mv, int32_t maximum_mv, int32_t default_mv, int32_t vid_offset_mv, int32_t loop);
  // The code, or none when it does not fit 16 bits or the loop is unknown.
  static std::optional<int32_t> VoltageToCode(int32_t millivolts, int32_t loop, int32_t vid_offset_mv);

 private:
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
  int32_t vid_offset_mv_;
  int32_t loop_;
  uint8_t low_register_ = 0, high_register_ = 0;
};

}  // namespace Tamber_Hardware_LPC

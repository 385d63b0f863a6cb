#pragma once

#include <cstdint>
#include <optional>

#include "board/controls/smbus_chip_control.h"
#include "board/lpc/superio_config.h"

namespace Tamber_Hardware_LPC {

// A board voltage from 1.5 V to 3.05 V: VID register 0x6A of an IR3563A and
// a Super I/O GPIO pin (logical device 6, registers 0xB0 and 0xB1; selector
// 42: bit 2, 45: bit 5) that multiplies the output by 1.25 in the high range
// (above 2300 mV, where the VID code is that of 0.8 times the voltage).
//
// The pin state is process-wide: the first write drives the pin whatever it
// was left at, later writes only when the range changes. A write that moves
// the pin runs under the ISA-bus mutex in configuration mode, and switches
// in the order that never lifts the output above the higher of the old and
// the new voltage: the VID first when going up to the high range, the pin
// first when going down to the low range.
class IR3563A final : public SmbusChipControl {
 public:
  static constexpr int32_t kMinimumMv = 1500, kMaximumMv = 3050, kRangeSplitMv = 2300;
  static constexpr uint8_t kVidRegister = 0x6A;
  // How long a range change waits for the ISA-bus mutex before it gives up
  // (writing nothing).
  static constexpr uint32_t kIsaBusWaitMs = 100;

  IR3563A(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
          int32_t default_mv, int32_t gpio_selector, SuperIOConfig superio);

  static int32_t CodeOf(int32_t millivolts);

  // The process-wide range state: back to "no write yet, low range".
  static void ResetRangeState();
  static bool HighRangeRecorded();

 private:
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
  bool WritePin(const SuperIOConfig& config, bool high) const;

  SuperIOConfig superio_;
  uint8_t gpio_mask_ = 0xFF;
  uint8_t gpio_bit_ = 0;  // 0: no pin
};

// One loop of the controller at 0x20 from 0.9 V to 1.99 V: low register 0x6A
// and high 0x8D (loop 1) or 0x6C and 0x8E (loop 2); the code counts 5 mV
// steps from the VID base, the low byte up to 0xFF and the high byte the
// steps beyond.
class IR3567A final : public SmbusChipControl {
 public:
  static constexpr uint8_t kAddress = 0x20;
  IR3567A(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, int32_t default_mv,
          int32_t vid_base_mv, int32_t loop);
  static int32_t CodeOf(int32_t millivolts, int32_t vid_base_mv);

 private:
  bool WriteVoltage(int32_t millivolts) override;
  std::optional<int32_t> ReadBack() override;
  int32_t vid_base_mv_;
  uint8_t low_register_ = 0, high_register_ = 0;
};

}  // namespace Tamber_Hardware_LPC

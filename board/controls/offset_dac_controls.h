#pragma once

#include <cstdint>
#include <optional>

#include "board/controls/smbus_chip_control.h"

namespace Tamber_Hardware_LPC {

// A board voltage trimmed by one channel register of a current DAC on the
// SMBus: the DAC's current through the regulator's feedback resistor R moves
// the output away from the regulator's own (base) voltage by
// floor(step × count × R / 1000) mV. The table holds, between the minimum
// and the maximum, every voltage the chip produces there (the first entry
// is the minimum itself, whose code may produce a little less); a request
// writes the highest entry not above it. Nothing reaches the chip at
// construction.
class OffsetDacControl : public SmbusChipControl {
 public:
  uint8_t GetRegister() const { return register_; }
  int32_t GetBaseMillivolts() const { return base_mv_; }

 protected:
  OffsetDacControl(const Tamber_Hardware::ISensor& sensor, std::string_view name,
                   Tamber_Hardware::ISettings* settings, uint8_t address, uint8_t reg, int32_t minimum_mv,
                   int32_t maximum_mv, int32_t base_mv, int32_t default_mv,
                   std::vector<Tamber_Hardware::VoltageRegPair> table);

  // The code of `millivolts`; none beyond the last count.
  virtual std::optional<uint8_t> CodeOf(int32_t millivolts) const = 0;

 private:
  bool WriteVoltage(int32_t millivolts) final;
  std::optional<int32_t> ReadBack() final;

  uint8_t register_;
  int32_t base_mv_;
};

// F72262: bit 7 the range (0 fine, 1 coarse), bit 6 the direction (0 at or
// above the base, 1 below), bits 5-0 the count. Steps: 10 and 200 µA up,
// 50 and 400 µA down. The default is the base.
class F72262 final : public OffsetDacControl {
 public:
  F72262(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
         uint8_t reg, int32_t minimum_mv, int32_t maximum_mv, int32_t base_mv, int32_t resistance);

  // The code whose output is the highest not above `millivolts` (the fine
  // range where both ranges produce it); none when no count reaches it.
  static std::optional<uint8_t> VoltageToCode(int32_t millivolts, int32_t base_mv, int32_t resistance);
  // What `code` produces, in millivolts.
  static int32_t OutputOf(uint8_t code, int32_t base_mv, int32_t resistance);
  std::optional<uint8_t> VoltageToCode(int32_t millivolts) const {
    return VoltageToCode(millivolts, GetBaseMillivolts(), resistance_);
  }

 private:
  std::optional<uint8_t> CodeOf(int32_t millivolts) const override { return VoltageToCode(millivolts); }
  int32_t resistance_;
};

// UP1816P: bit 7 the direction, bits 6-0 the count of 10 µA through 2490 Ω.
// With polarity 1 bit 7 is clear at or above the base; with polarity 0 it is
// set there. The default is the base, or the minimum when the base lies at
// or below it.
class UP1816P final : public OffsetDacControl {
 public:
  static constexpr int32_t kResistance = 2490;

  UP1816P(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
          uint8_t reg, int32_t minimum_mv, int32_t maximum_mv, int32_t base_mv, int32_t polarity);

  static std::optional<uint8_t> VoltageToCode(int32_t millivolts, int32_t base_mv, int32_t polarity);
  std::optional<uint8_t> VoltageToCode(int32_t millivolts) const {
    return VoltageToCode(millivolts, GetBaseMillivolts(), polarity_);
  }

 private:
  std::optional<uint8_t> CodeOf(int32_t millivolts) const override { return VoltageToCode(millivolts); }
  int32_t polarity_;
};

}  // namespace Tamber_Hardware_LPC

#pragma once

#include <cstdint>

#include "board/lpc/isuperio.h"

namespace Tamber_Hardware_LPC {

// The sensor monitors on the chipset SMBus. Every register is one byte-data
// read of the process-wide SMBus object, attempted only while its host
// controller is found; a failed read keeps the previous value. None writes a
// report section. Addresses are 8-bit.

// The board-monitor microcontroller at 0x50: three voltages from a 10-bit
// converter against 3.3 V.
class Zq16 final : public ISuperIO {
 public:
  static constexpr uint8_t kAddress = 0x50;
  static constexpr uint8_t kIdLow = 0x06;
  static constexpr uint8_t kIdHigh = 0x07;
  static constexpr uint8_t kVoltageLow = 0x46;  // + 8i; the high byte follows
  static constexpr uint8_t kVoltageStride = 8;

  Zq16();
  void Update() override;
};

// The LPC1224 microcontroller at 0x92: eight voltages in millivolts.
class LPC122x final : public ISuperIO {
 public:
  static constexpr uint8_t kAddress = 0x92;
  static constexpr uint8_t kIdentity = 0x02;     // low nibble 6
  static constexpr uint8_t kVoltageLow = 0x22;  // + 2i; the high byte follows

  LPC122x();
  void Update() override;
};

// The NCT7802Y hardware monitor at 0x58, 0x5A, 0x5C or 0x5E: five voltages
// and three fans. An update reads in a fixed order and stops at its first
// failed read, keeping the values it has not reached.
class NCT7802Y final : public ISuperIO {
 public:
  static constexpr uint8_t kBankSelect = 0x00;
  static constexpr uint8_t kVoltageHigh[5] = {0x09, 0x0A, 0x0C, 0x0D, 0x0E};
  static constexpr uint8_t kVoltageLow = 0x0F;  // bits 7:6, latched by the high read
  static constexpr uint8_t kFanBase = 0x10;     // + i
  static constexpr uint8_t kFanLatch = 0x13;
  static constexpr uint8_t kVendor = 0xFD;
  static constexpr uint8_t kChipId = 0xFE;
  static constexpr uint8_t kDeviceId = 0xFF;
  static constexpr uint8_t kVendorValue = 0x50;
  static constexpr uint8_t kChipIdValue = 0xC3;

  explicit NCT7802Y(uint8_t address);

  uint8_t GetAddress() const override { return address_; }
  void Update() override;

 private:
  uint8_t address_;
};

// Conversions.
// w counts of 3.3 V / 1024: whole millivolts first (3296 mV for 1023), then
// volts.
float BoardMonitorVoltage(uint16_t counts);
// Millivolts to volts.
float MillivoltVoltage(uint16_t millivolts);
// A 10-bit reading (high x 4 + low bits 7:6) at 4 mV per count on input 0,
// 2 mV on inputs 1 to 4.
float Nct7802yVoltage(size_t input, uint8_t high, uint8_t low);
// The fan count byte b is the count's high bits: n = b x 32 + 31; 0x1FFF
// (b = 0xFF) is a stopped fan; otherwise 1350000 / n RPM, whole RPM.
float Nct7802yFanRpm(uint8_t count_high);

// One byte-data read at `address`, only while the SMBus host is found.
bool ReadMonitorByte(uint8_t address, uint8_t command, uint8_t& value);

}  // namespace Tamber_Hardware_LPC

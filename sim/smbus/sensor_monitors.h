#pragma once

#include <cstdint>

#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

class SmbusHostController;

// The sensor monitors on the SMBus, fed by the volts at their input pins and
// the speeds of their fans, encoded as each chip encodes them. Faults (no
// acknowledge, bus error, stuck busy) come from RegisterMapSlave; a chip
// answering garbage is made by writing its registers directly.

// The board-monitor microcontroller at 0x50: its id word in commands 6 (low)
// and 7 (high); three 10-bit readings against 3.3 V in 0x46 + 8i (low) and
// 0x47 + 8i (high).
class BoardMonitorChip final : public RegisterMapSlave {
 public:
  static constexpr uint8_t kAddress = 0x50;
  static constexpr double kFullScaleVolts = 3.3;

  explicit BoardMonitorChip(uint16_t id = 0x4D15);
  void SetId(uint16_t id);
  // Clamped at the converter's full scale (1023 counts).
  void SetVoltage(unsigned input, double volts);
};

// The LPC1224 board monitor at 0x92: command 2 answers its identity (low
// nibble 6); eight readings in millivolts in 0x22 + 2i (low) and 0x23 + 2i
// (high).
class Lpc1224MonitorChip final : public RegisterMapSlave {
 public:
  static constexpr uint8_t kAddress = 0x92;

  explicit Lpc1224MonitorChip(uint8_t identity = 0x16);
  void SetVoltage(unsigned input, double volts);
};

// The NCT7802Y at 0x58, 0x5A, 0x5C or 0x5E. Register 0x00 selects the bank
// (bit 0). In bank 0: the voltage high bytes 0x09, 0x0A, 0x0C, 0x0D, 0x0E,
// whose read latches that input's low bits (7:6) into 0x0F; the fan count
// high bytes 0x10 to 0x12, whose read latches that fan's low bits (7:3)
// into 0x13; vendor 0x50 at 0xFD, chip id 0xC3 at 0xFE, device id 0x21 at
// 0xFF. The bank register and the identification registers answer in both
// banks; in bank 1 every other register reads 0 and ignores writes.
class Nct7802yChip final : public RegisterMapSlave {
 public:
  static constexpr uint8_t kVoltageHigh[5] = {0x09, 0x0A, 0x0C, 0x0D, 0x0E};

  Nct7802yChip();

  // 4 mV per count on input 0, 2 mV on inputs 1 to 4; 10 bits, clamped.
  void SetVoltage(unsigned input, double volts);
  // A count of 1350000 / RPM (13 bits); 0 RPM is a stopped fan (0x1FFF).
  void SetFanRpm(unsigned input, double rpm);
  void SelectBank(uint8_t bank) { SetByte(0x00, bank); }
  uint8_t bank() const { return GetByte(0x00) & 1; }
  // Every read answers 0xFF (a chip that talks garbage).
  void AnswerGarbage(bool garbage) { garbage_ = garbage; }
  unsigned reads() const { return reads_; }

 protected:
  SmbusResponse OnReadByte(uint8_t command, uint8_t& value) override;
  SmbusResponse OnWriteByte(uint8_t command, uint8_t value) override;

 private:
  uint16_t voltage_[5] = {};  // 10-bit readings
  uint16_t fan_[3] = {};      // 13-bit counts
  bool garbage_ = false;
  unsigned reads_ = 0;
};

}  // namespace Tamber_Sim

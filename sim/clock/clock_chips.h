#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

class Machine;
class SmbusHostController;

// The board clock generators on the SMBus. Only the registers the clock code
// uses are modelled; every other byte register is plain storage. Writes are
// in the slave's write log, faults are injected through RegisterMapSlave.

// A chip programmed through one block record (block command 0x2D at 0xD2):
// byte 0 count low, byte 1 count high, bytes 2 to 7 the chip's other
// settings, byte 8 the divider code; a chip may answer more bytes after
// those. A block write replaces the record from its start and keeps the
// bytes it does not reach. Other block commands are not acknowledged.
class BlockClockChip final : public RegisterMapSlave {
 public:
  static constexpr uint8_t kAddress = 0xD2;
  static constexpr uint8_t kRecordCommand = 0x2D;
  static constexpr size_t kRecordSize = 9;
  static constexpr size_t kDividerByte = 8;

  // `record` is padded with zeros to 9 bytes.
  explicit BlockClockChip(std::vector<uint8_t> record = {});

  std::vector<uint8_t> Record() const { return GetBlock(kRecordCommand); }
  void SetRecord(std::vector<uint8_t> record);
  uint16_t Count() const;
  uint8_t DividerByte() const;
  void SetCount(uint16_t count);
  void SetDividerByte(uint8_t value);

 protected:
  SmbusResponse OnBlockRead(uint8_t command, std::vector<uint8_t>& bytes) override;
  SmbusResponse OnBlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) override;
};

// The Zq16 chip at 0xD2: its count in byte registers 0xAD (low) and 0xAE
// (high), its divider code in bits 0-1 of register 0xB5. The block record is
// registers 0xAD to 0xB5 read or written in one transfer, so record byte 8 is
// register 0xB5.
class Zq16ClockChip final : public RegisterMapSlave {
 public:
  static constexpr uint8_t kAddress = 0xD2;
  static constexpr uint8_t kCountLow = 0xAD;
  static constexpr uint8_t kCountHigh = 0xAE;
  static constexpr uint8_t kDivider = 0xB5;

  uint16_t Count() const;
  void SetCount(uint16_t count);

 protected:
  SmbusResponse OnBlockRead(uint8_t command, std::vector<uint8_t>& bytes) override;
  SmbusResponse OnBlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) override;
};

// The Zq15 chip at 0xD0: an 11-bit count in bits 0-2 of register 0x10 (high)
// and register 0x11 (low); register 0x1B holds the divider code in bits 4-5
// (1, 3, 5, 10) and the multiplier code in bits 6-7 (1, 2, 4, 8).
class Zq15ClockChip final : public RegisterMapSlave {
 public:
  static constexpr uint8_t kAddress = 0xD0;
  static constexpr uint8_t kCountHigh = 0x10;
  static constexpr uint8_t kCountLow = 0x11;
  static constexpr uint8_t kDivider = 0x1B;

  uint16_t Count() const;
  // Sets the count bits and keeps bits 3-7 of register 0x10.
  void SetCount(uint16_t count);
  void SetDivider(uint8_t divider_code, uint8_t multiplier_code);
};

// The SLG505YC264C at 0xD2: the PLL value n (10 bits) in bits 6-7 of
// register 0x8F (low two bits) and register 0x90 (high eight); bit 7 of
// register 0x91 makes the chip run at n, clear it runs at its default.
// Register 0x80 is read before a range query.
class Slg505ClockChip final : public RegisterMapSlave {
 public:
  static constexpr uint8_t kAddress = 0xD2;
  static constexpr uint8_t kRange = 0x80;
  static constexpr uint8_t kNLow = 0x8F;
  static constexpr uint8_t kNHigh = 0x90;
  static constexpr uint8_t kControl = 0x91;
  static constexpr uint8_t kUseN = 0x80;

  uint16_t N() const;
  // Sets n, keeping bits 0-5 of register 0x8F, and whether the chip uses it.
  void SetN(uint16_t n, bool use);
  bool UsesN() const { return (GetByte(kControl) & kUseN) != 0; }
};

// The clock source of each board model (0 to 35; 36 and others have none).
enum class BoardClockSource {
  kNone,
  kZq19,
  kZq15,
  kZq16,
  kZq12,
  kZq05,  // block chip for the base clock, the library for the others
  kSLG505YC264C,
  kLibrary,
};
BoardClockSource BoardClockSourceOf(int board_model);

// Gives the machine the board's clock source with the base clock at 100 MHz
// (the SLG505YC264C at its default, 100.0386 MHz): the chip on `host`, its
// divider and count chosen so that the generator reads 100 MHz, and, for the
// library boards and the Zq05 board, the typical clock library. Returns what
// was attached.
BoardClockSource AttachBoardClock(Machine& machine, SmbusHostController& host, int board_model);

}  // namespace Tamber_Sim

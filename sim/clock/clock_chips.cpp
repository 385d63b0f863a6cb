/*
 * Models the SMBus clock generators a board can carry and programs the one a board model uses.
 * BlockClockChip keeps a count and a divider byte in one block record served under kRecordCommand.
 * The Zq16, Zq15 and SLG505 chips keep theirs in byte registers, each with its own bit layout.
 * BoardClockSourceOf picks the source for a model, and AttachBoardClock attaches that chip and
 * writes its starting count and divider, or installs the typical clock library.
 */
#include "sim/clock/clock_chips.h"

#include <algorithm>

#include "sim/machine.h"
#include "sim/smbus/host_controller.h"

namespace Tamber_Sim {

// ---------------------------------------------------------------------------
BlockClockChip::BlockClockChip(std::vector<uint8_t> record) { SetRecord(std::move(record)); }

void BlockClockChip::SetRecord(std::vector<uint8_t> record) {
  // A short record is padded with zeros to kRecordSize, so Count and DividerByte can index it
  // without checking its size; a longer record is kept whole.
  if (record.size() < kRecordSize) record.resize(kRecordSize, 0);
  SetBlock(kRecordCommand, std::move(record));
}

uint16_t BlockClockChip::Count() const {
  const std::vector<uint8_t> record = Record();
  // Little-endian in bytes 0 and 1: a count of 1000 is stored as 0xE8, 0x03.
  return static_cast<uint16_t>(record[1] << 8 | record[0]);
}

uint8_t BlockClockChip::DividerByte() const { return Record()[kDividerByte]; }

void BlockClockChip::SetCount(uint16_t count) {
  std::vector<uint8_t> record = Record();
  record[0] = static_cast<uint8_t>(count);
  record[1] = static_cast<uint8_t>(count >> 8);
  SetRecord(std::move(record));
}

void BlockClockChip::SetDividerByte(uint8_t value) {
  std::vector<uint8_t> record = Record();
  record[kDividerByte] = value;
  SetRecord(std::move(record));
}

SmbusResponse BlockClockChip::OnBlockRead(uint8_t command, std::vector<uint8_t>& bytes) {
  if (command != kRecordCommand) return SmbusResponse::kNoAck;
  return RegisterMapSlave::OnBlockRead(command, bytes);
}

SmbusResponse BlockClockChip::OnBlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) {
  if (command != kRecordCommand) return SmbusResponse::kNoAck;
  // The written bytes overlay the start of the current record. Later bytes keep their values, and
  // a longer write extends the record.
  std::vector<uint8_t> record = Record();
  if (bytes.size() > record.size()) record.resize(bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), record.begin());
  SetRecord(std::move(record));
  return SmbusResponse::kAck;
}

// ---------------------------------------------------------------------------
uint16_t Zq16ClockChip::Count() const { return static_cast<uint16_t>(GetByte(kCountHigh) << 8 | GetByte(kCountLow)); }

void Zq16ClockChip::SetCount(uint16_t count) {
  SetByte(kCountLow, static_cast<uint8_t>(count));
  SetByte(kCountHigh, static_cast<uint8_t>(count >> 8));
}

SmbusResponse Zq16ClockChip::OnBlockRead(uint8_t command, std::vector<uint8_t>& bytes) {
  if (command != BlockClockChip::kRecordCommand) return SmbusResponse::kNoAck;
  bytes.clear();
  // Returns the registers from kCountLow through kDivider in order, as last written.
  for (unsigned reg = kCountLow; reg <= kDivider; ++reg) bytes.push_back(GetByte(static_cast<uint8_t>(reg)));
  return SmbusResponse::kAck;
}

SmbusResponse Zq16ClockChip::OnBlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) {
  // The record ends at 0xB5; a longer write is refused whole.
  if (command != BlockClockChip::kRecordCommand || bytes.size() > BlockClockChip::kRecordSize)
    return SmbusResponse::kNoAck;
  // Bytes go to consecutive registers starting at kCountLow.
  for (size_t i = 0; i < bytes.size(); ++i) SetByte(static_cast<uint8_t>(kCountLow + i), bytes[i]);
  return SmbusResponse::kAck;
}

// ---------------------------------------------------------------------------
uint16_t Zq15ClockChip::Count() const {
  // An 11-bit count: the low 3 bits of kCountHigh sit above the 8 bits of kCountLow, so 600
  // (0x258) is stored as high 0x2, low 0x58.
  return static_cast<uint16_t>((GetByte(kCountHigh) & 0x07) << 8 | GetByte(kCountLow));
}

void Zq15ClockChip::SetCount(uint16_t count) {
  // Keeps the upper 5 bits of kCountHigh; count bits above bit 10 are dropped.
  SetByte(kCountHigh, static_cast<uint8_t>((GetByte(kCountHigh) & 0xF8) | ((count >> 8) & 0x07)));
  SetByte(kCountLow, static_cast<uint8_t>(count));
}

void Zq15ClockChip::SetDivider(uint8_t divider_code, uint8_t multiplier_code) {
  // Keeps the low nibble and puts the divider code in bits 4-5 and the multiplier code in bits
  // 6-7, so (1, 1) gives 0x50 plus the kept nibble.
  SetByte(kDivider,
          static_cast<uint8_t>((GetByte(kDivider) & 0x0F) | (divider_code & 3) << 4 | (multiplier_code & 3) << 6));
}

// ---------------------------------------------------------------------------
uint16_t Slg505ClockChip::N() const { return static_cast<uint16_t>(GetByte(kNLow) >> 6 | GetByte(kNHigh) << 2); }

void Slg505ClockChip::SetN(uint16_t n, bool use) {
  // N is 10 bits: its low 2 bits go in the top of kNLow, whose other 6 bits are kept, and its high
  // 8 bits in kNHigh. For example, n = 677 puts 0x40 in kNLow's top bits and 169 in kNHigh. `use`
  // sets or clears only kUseN in the control register.
  SetByte(kNLow, static_cast<uint8_t>((GetByte(kNLow) & 0x3F) | (n & 3) << 6));
  SetByte(kNHigh, static_cast<uint8_t>(n >> 2));
  const uint8_t control = GetByte(kControl);
  SetByte(kControl, static_cast<uint8_t>(use ? control | kUseN : control & ~kUseN));
}

// ---------------------------------------------------------------------------
BoardClockSource BoardClockSourceOf(int board_model) {
  // The switch runs before the range checks, so models it names keep their chip even inside a
  // range: 15 gets Zq05, and 7 to 9 get Zq12, although 10-35 otherwise take the library.
  switch (board_model) {
    case 0:
    case 1:
      return BoardClockSource::kZq19;
    case 2:
    case 6:
      return BoardClockSource::kZq15;
    case 5:
      return BoardClockSource::kZq16;
    case 7:
    case 8:
    case 9:
      return BoardClockSource::kZq12;
    case 15:
      return BoardClockSource::kZq05;
    default:
      break;
  }
  // Checked before the library range, which also covers 30-34.
  if (board_model >= 30 && board_model <= 34) return BoardClockSource::kSLG505YC264C;
  // Board 4, and the models in 10-35 not taken above.
  if (board_model == 4 || (board_model >= 10 && board_model <= 35)) return BoardClockSource::kLibrary;
  return BoardClockSource::kNone;  // 3, 36 and anything else
}

BoardClockSource AttachBoardClock(Machine& machine, SmbusHostController& host, int board_model) {
  const BoardClockSource source = BoardClockSourceOf(board_model);
  switch (source) {
    case BoardClockSource::kZq19: {
      // Divider code 2 in bits 0-1: 10.
      auto& chip = host.AttachSlave<BlockClockChip>(BlockClockChip::kAddress);
      chip.SetCount(1000);
      chip.SetDividerByte(0x02);
      break;
    }
    case BoardClockSource::kZq12: {
      // 0x99: divider 10.
      auto& chip = host.AttachSlave<BlockClockChip>(BlockClockChip::kAddress);
      chip.SetCount(1000);
      chip.SetDividerByte(0x99);
      break;
    }
    case BoardClockSource::kZq05: {
      // Divider code 1 in bits 1-2: 4.
      auto& chip = host.AttachSlave<BlockClockChip>(BlockClockChip::kAddress);
      // This board both carries the block chip and installs the library.
      chip.SetCount(400);
      chip.SetDividerByte(0x02);
      InstallTypicalClockLibrary(machine.clock_library());
      break;
    }
    case BoardClockSource::kZq16: {
      auto& chip = host.AttachSlave<Zq16ClockChip>(Zq16ClockChip::kAddress);
      chip.SetCount(1000);
      chip.SetByte(Zq16ClockChip::kDivider, 0x02);  // divider 10
      break;
    }
    case BoardClockSource::kZq15: {
      auto& chip = host.AttachSlave<Zq15ClockChip>(Zq15ClockChip::kAddress);
      chip.SetCount(600);
      chip.SetDivider(1, 1);  // 3 × 2
      break;
    }
    case BoardClockSource::kSLG505YC264C:
      // Not programmed: the chip runs at its default, 100.0386 MHz.
      host.AttachSlave<Slg505ClockChip>(Slg505ClockChip::kAddress);
      break;
    case BoardClockSource::kLibrary:
      InstallTypicalClockLibrary(machine.clock_library());
      break;
    case BoardClockSource::kNone:
      break;
  }
  // Tells the caller which source was set up; it is kNone when nothing was attached.
  return source;
}

}  // namespace Tamber_Sim

// The board clock generators against simulated clock chips on the simulated
// SMBus: each encoding checked at the chip's registers and write log, and
// the failures that must not pass for success.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "hardware/clock/slg505yc264c.h"
#include "hardware/clock/zq05_clock_generator.h"
#include "hardware/clock/zq12_clock_generator.h"
#include "hardware/clock/zq15_clock_generator.h"
#include "hardware/clock/zq16_clock_generator.h"
#include "hardware/clock/zq19_clock_generator.h"
#include "tests/hardware/clock/clock_fixture.h"

namespace Tamber_ICCS {
namespace {

using namespace Tamber_Hardware_CPU;
using Tamber::Testing::ClockChipTest;
using Tamber_Sim::BlockClockChip;
using Tamber_Sim::RegisterMapSlave;
using Tamber_Sim::Slg505ClockChip;
using Tamber_Sim::SmbusProtocol;
using Tamber_Sim::Zq15ClockChip;
using Tamber_Sim::Zq16ClockChip;
using Writes = std::vector<RegisterMapSlave::WriteRecord>;

// Bytes 2 to 7 of a block record, which every write must give back as read.
constexpr uint8_t kOther[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// Builds a nine-byte block record with the count little-endian in bytes 0 and 1, kOther in bytes 2
// to 7, and the divider byte last; a count of 1000 starts 0xE8, 0x03.
std::vector<uint8_t> Record(uint16_t count, uint8_t divider_byte) {
  return {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), kOther[0], kOther[1], kOther[2],
          kOther[3],                   kOther[4],                         kOther[5], divider_byte};
}

// Reads the base clock into the caller's settings and returns the generator's status, so the
// caller can check both.
uint32_t Read(IClock& clock, ClockSettings& settings) { return clock.GetFrequency(kUsageBaseClock, &settings); }

// Requests the frequency for the base clock with a fresh settings record and returns only the
// status.
uint32_t Write(IClock& clock, uint32_t frequency) {
  ClockSettings settings;
  settings.frequency = frequency;
  return clock.SetFrequency(kUsageBaseClock, &settings);
}

// --- Block chips: Zq12 ---------------------------------------------------------

using Zq12Test = ClockChipTest;

TEST_F(Zq12Test, ReadsTheDividerFromTheHighNibble) {
  struct Case {
    uint8_t divider_byte;
    uint16_t count;
    uint32_t status;
    uint32_t frequency;
  };
  // Each frequency is the count times 1 000 000 over the divider the high nibble selects; the low
  // nibble does not matter, so 0x19 and 0x99 differ only in that nibble. Count 1000 with 0x55,
  // whose divider is 8, gives 125 000 000.
  const Case cases[] = {
      {0x19, 600, kClockOk, 100'000'000},   {0x99, 1000, kClockOk, 100'000'000},
      {0x08, 300, kClockOk, 100'000'000},   {0x70, 200, kClockOk, 100'000'000},
      {0x3F, 1400, kClockOk, 100'000'000},  {0xB0, 1800, kClockOk, 100'000'000},
      {0x60, 100, kClockOk, 100'000'000},   {0xF0, 250, kClockOk, 125'000'000},
      {0x55, 1000, kClockOk, 125'000'000},  // 8
      // The count times 1 000 000 does not fit 32 bits; the frequency does.
      {0x99, 5000, kClockOk, 500'000'000},
      // Nor does the frequency: refused, not wrapped.
      {0x60, 0xFFFF, kClockFailed, 0},
  };
  BlockClockChip& chip = host().AttachSlave<BlockClockChip>(0xD2);
  chip.SetRecording(true);
  Zq12ClockGenerator& clock = *Zq12ClockGenerator::GetInstance();
  for (const Case& c : cases) {
    chip.SetRecord(Record(c.count, c.divider_byte));
    ClockSettings settings;
    // Sentinels: a failed read must leave 7 and 3 in place, and a good read must set strap_index
    // to 0.
    settings.frequency = 7;
    settings.strap_index = 3;
    EXPECT_EQ(Read(clock, settings), c.status) << int{c.divider_byte} << " " << c.count;
    EXPECT_EQ(settings.frequency, c.status == kClockOk ? c.frequency : 7u) << int{c.divider_byte};
    EXPECT_EQ(settings.strap_index, c.status == kClockOk ? 0u : 3u);
  }
  // Reading never writes to the chip.
  EXPECT_TRUE(chip.writes().empty());
}

TEST_F(Zq12Test, WritesTheDividerByteAndCountForTheProcessor) {
  struct Case {
    Microarchitecture arch;
    uint32_t frequency;
    uint8_t divider_byte;
    uint16_t count;
  };
  // Each pair sits just above and at a threshold, which shows the side the boundary falls on. The
  // count is the frequency over 1 000 000 / divider, truncated: 250 000 001 Hz on Kaby Lake X uses
  // divider 2 and gives 500, while 250 000 000 uses divider 4 and gives 1000.
  const Case cases[] = {
      {kKabyLakeX, 250'000'001, 0x70, 500},  {kKabyLakeX, 250'000'000, 0x40, 1000},
      {kKabyLakeX, 110'000'001, 0x40, 440},  {kKabyLakeX, 110'000'000, 0x90, 1100},
      {kSkylakeX, 300'000'000, 0x08, 900},   // 300 000 000 / 333 333
      {kSkylakeX, 250'000'000, 0x19, 1500},  // / 166 666
      {kSkylakeX, 140'000'001, 0x19, 840},   {kSkylakeX, 140'000'000, 0x59, 1120},
      {kSkylakeX, 120'000'000, 0xA9, 1080},  // / 111 111
      {kSkylakeX, 107'000'001, 0xA9, 963},   {kSkylakeX, 107'000'000, 0x99, 1070},
      {kSkylakeX, 100'000'000, 0x99, 1000},
  };
  BlockClockChip& chip = host().AttachSlave<BlockClockChip>(0xD2);
  chip.SetRecording(true);
  Zq12ClockGenerator& clock = *Zq12ClockGenerator::GetInstance();
  for (const Case& c : cases) {
    // A chip whose record is longer than the nine bytes written.
    std::vector<uint8_t> record = Record(1234, 0xFF);
    record.insert(record.end(), {0xA1, 0xA2, 0xA3});
    chip.SetRecord(record);
    chip.ClearWrites();
    clock.SetMicroarchitecture(c.arch);
    EXPECT_EQ(Write(clock, c.frequency), kClockOk) << c.frequency;
    // The only write is a single block write of nine bytes, whose bytes 2 to 7 are the kOther
    // bytes the chip already held.
    EXPECT_EQ(chip.writes(), (Writes{BlockWrite(Record(c.count, c.divider_byte))})) << c.frequency;
    EXPECT_EQ(chip.Record().size(), 12u);
    EXPECT_EQ(chip.Record()[11], 0xA3);
    // Read back through the same table.
    ClockSettings settings;
    ASSERT_EQ(Read(clock, settings), kClockOk);
    // The count is truncated when written, so the read-back may differ by up to a thousandth of
    // the requested frequency.
    EXPECT_NEAR(settings.frequency, c.frequency, c.frequency / 1000) << c.frequency;
  }
}

TEST_F(Zq12Test, WritesOnlyForSkylakeXAndKabyLakeX) {
  BlockClockChip& chip = host().AttachSlave<BlockClockChip>(0xD2);
  chip.SetRecording(true);
  chip.SetRecord(Record(1000, 0x99));
  Zq12ClockGenerator& clock = *Zq12ClockGenerator::GetInstance();
  // Until SetMicroarchitecture is called the generator reports kUnknown.
  EXPECT_EQ(clock.GetMicroarchitecture(), kUnknown);
  for (Microarchitecture arch : {kUnknown, kSkylake, kCoffeeLake}) {
    clock.SetMicroarchitecture(arch);
    // Empties the transaction log, so the next check sees only what the refused write did.
    TakeTransactions();
    // Unsupported processors get kClockNoRecord without a single bus transaction.
    EXPECT_EQ(Write(clock, 100'000'000), kClockNoRecord) << arch;
    EXPECT_TRUE(TakeTransactions().empty()) << arch;
  }
  clock.SetMicroarchitecture(kSkylakeX);
  ClockSettings settings;
  // Even with a supported processor, a usage other than the base clock fails without writing.
  EXPECT_EQ(clock.SetFrequency(kUsagePciExpress, &settings), kClockFailed);
  EXPECT_TRUE(chip.writes().empty());
}

// --- Block chips: Zq05 ---------------------------------------------------------

using Zq05Test = ClockChipTest;

TEST_F(Zq05Test, BaseClockThroughTheBlockRecord) {
  BlockClockChip& chip = host().AttachSlave<BlockClockChip>(0xD2);
  chip.SetRecording(true);
  Zq05ClockGenerator& clock = *Zq05ClockGenerator::GetInstance();

  // Divider code in bits 1-2: 0 divides by 2, 1 by 4, 2 and 3 by nothing.
  struct ReadCase {
    uint8_t divider_byte;
    uint32_t status;
    uint32_t frequency;
  };
  // 0xF9 has bits 1 and 2 clear, so its other set bits leave the divider at 2.
  for (const ReadCase& c : {ReadCase{0x00, kClockOk, 500'000'000}, ReadCase{0xF9, kClockOk, 500'000'000},
                            ReadCase{0x02, kClockOk, 250'000'000}, ReadCase{0x04, kClockFailed, 0},
                            ReadCase{0x06, kClockFailed, 0}}) {
    chip.SetRecord(Record(1000, c.divider_byte));
    ClockSettings settings;
    EXPECT_EQ(Read(clock, settings), c.status) << int{c.divider_byte};
    if (c.status == kClockOk) {
      EXPECT_EQ(settings.frequency, c.frequency);
    }
  }

  // Up to 350 MHz divider 4 (bit 1 set), above it divider 2; the other bits
  // of the divider byte stay.
  struct WriteCase {
    uint32_t frequency;
    uint8_t divider_byte;
    uint16_t count;
  };
  // Starting from 0xFD, whose bits 1 and 2 hold 2, divider 4 writes 0xFB and divider 2 writes
  // 0xF9, so only those two bits change. The count is the frequency times the divider over 1 000
  // 000, truncated: 350 000 001 Hz gives 700.
  for (const WriteCase& c : {WriteCase{350'000'000, 0xFB, 1400}, WriteCase{350'000'001, 0xF9, 700},
                             WriteCase{100'000'000, 0xFB, 400}, WriteCase{600'000'000, 0xF9, 1200}}) {
    // The record is reset on each pass, so every write starts from the same divider byte.
    chip.SetRecord(Record(1, 0xFD));
    chip.ClearWrites();
    EXPECT_EQ(Write(clock, c.frequency), kClockOk);
    EXPECT_EQ(chip.writes(), (Writes{BlockWrite(Record(c.count, c.divider_byte))})) << c.frequency;
  }
}

// --- Block record failures (every block-chip generator) -----------------------

using BlockRecordTest = ClockChipTest;

// The four generators that program the base clock through the block record.
std::vector<IClock*> BlockWriters() {
  // Without a supported processor Zq12 refuses the write with kClockNoRecord before it reaches the
  // bus, so it is set to Skylake X here.
  Zq12ClockGenerator::GetInstance()->SetMicroarchitecture(kSkylakeX);
  return {Zq05ClockGenerator::GetInstance(), Zq12ClockGenerator::GetInstance(), Zq16ClockGenerator::GetInstance(),
          Zq19ClockGenerator::GetInstance()};
}

TEST_F(BlockRecordTest, AShortOrFailedRecordReadIsAFailureAndNothingIsWritten) {
  RegisterMapSlave& chip = host().AttachSlave<RegisterMapSlave>(0xD2);
  chip.SetRecording(true);
  for (IClock* clock : BlockWriters()) {
    chip.SetBlock(0x2D, {0xE8, 0x03, 1, 2, 3, 4, 5, 0x02});  // 8 bytes: no partial record goes back
    EXPECT_EQ(Write(*clock, 100'000'000), kClockFailed);
    chip.SetBlock(0x2D, Record(1000, 0x02));
    // Each injected fault covers one access to 0x2D, so a failing record read must stop the
    // generator before it writes. The next attempt, with the chip answering again, succeeds.
    chip.FailNoAck(0x2D, 1);
    EXPECT_EQ(Write(*clock, 100'000'000), kClockFailed);
    chip.FailBusError(0x2D, 1);
    EXPECT_EQ(Write(*clock, 100'000'000), kClockFailed);
    EXPECT_EQ(Write(*clock, 100'000'000), kClockOk);  // the same chip, answering
  }
  // Four writes, one for each generator's final attempt; none of the failed attempts wrote.
  EXPECT_EQ(chip.writes().size(), 4u);

  // Reads of a short record fail too.
  chip.SetBlock(0x2D, {0xE8, 0x03, 1, 2, 3, 4, 5, 0x02});
  ClockSettings settings;
  // Only these two generators read the base clock through the block record. Zq16 reads byte
  // registers and Zq19 cannot be read.
  EXPECT_EQ(Read(*Zq05ClockGenerator::GetInstance(), settings), kClockFailed);
  EXPECT_EQ(Read(*Zq12ClockGenerator::GetInstance(), settings), kClockFailed);
}

// A block chip that answers reads and refuses every write.
class WriteRefusingChip final : public RegisterMapSlave {
 protected:
  // Every block write gets no acknowledge, while reads are still served from the register map.
  Tamber_Sim::SmbusResponse OnBlockWrite(uint8_t, const std::vector<uint8_t>&) override {
    return Tamber_Sim::SmbusResponse::kNoAck;
  }
};

TEST_F(BlockRecordTest, ARefusedRecordWriteIsAFailure) {
  host().AttachSlave<WriteRefusingChip>(0xD2).SetBlock(0x2D, Record(1000, 0x02));
  // The record reads succeed, so each failure can come only from the refused write.
  for (IClock* clock : BlockWriters()) EXPECT_EQ(Write(*clock, 100'000'000), kClockFailed);
}

// --- Zq16 and Zq19 -------------------------------------------------------------

using Zq16Test = ClockChipTest;

TEST_F(Zq16Test, ReadsItsByteRegisters) {
  struct Case {
    uint8_t divider;  // register 0xB5
    uint16_t count;
    uint32_t status;
    uint32_t frequency;
  };
  // Bits 0 and 1 of the divider register pick dividers 2, 4 and 10, and the frequency is the count
  // times 1 000 000 over that divider, worked in 64 bits: count 5000 with divider 10 passes
  // through 5 000 000 000.
  const Case cases[] = {
      {0x00, 200, kClockOk, 100'000'000},  {0x01, 400, kClockOk, 100'000'000},
      {0x02, 1000, kClockOk, 100'000'000}, {0xFE, 1000, kClockOk, 100'000'000},  // only bits 0-1
      {0x02, 5000, kClockOk, 500'000'000},                                      // 5e9 in 64 bits
      {0x03, 1000, kClockFailed, 0},                                             // no divider
      {0x00, 0xFFFF, kClockFailed, 0},                                           // beyond 32 bits
  };
  Zq16ClockChip& chip = host().AttachSlave<Zq16ClockChip>(0xD2);
  chip.SetRecording(true);
  Zq16ClockGenerator& clock = *Zq16ClockGenerator::GetInstance();
  for (const Case& c : cases) {
    chip.SetByte(Zq16ClockChip::kDivider, c.divider);
    chip.SetCount(c.count);
    ClockSettings settings;
    // A failed read must leave this 7 untouched.
    settings.frequency = 7;
    EXPECT_EQ(Read(clock, settings), c.status) << int{c.divider} << " " << c.count;
    EXPECT_EQ(settings.frequency, c.status == kClockOk ? c.frequency : 7u);
  }
}

TEST_F(Zq16Test, AFailedRegisterReadIsAFailureNotZeroHertz) {
  Zq16ClockChip& chip = host().AttachSlave<Zq16ClockChip>(0xD2);
  chip.SetRecording(true);
  chip.SetByte(Zq16ClockChip::kDivider, 0x02);
  chip.SetCount(1000);
  Zq16ClockGenerator& clock = *Zq16ClockGenerator::GetInstance();
  // A no-acknowledge on any one of the three registers fails the whole read.
  for (uint8_t reg : {Zq16ClockChip::kDivider, Zq16ClockChip::kCountLow, Zq16ClockChip::kCountHigh}) {
    chip.FailNoAck(reg, 1);
    ClockSettings settings;
    settings.frequency = 7;
    EXPECT_EQ(Read(clock, settings), kClockFailed) << int{reg};
    EXPECT_EQ(settings.frequency, 7u);
  }
  // Once each injected failure is used up, the same registers read 1000 × 1 000 000 / 10.
  ClockSettings settings;
  EXPECT_EQ(Read(clock, settings), kClockOk);
  EXPECT_EQ(settings.frequency, 100'000'000u);
}

TEST_F(Zq16Test, WritesTheBlockRecordAndReadsItBack) {
  struct Case {
    uint32_t frequency;
    uint8_t code;
    uint32_t divider;
    uint16_t count;
  };
  // Above 350 MHz the divider is 2, above 140 MHz it is 4, and from there down it is 10; the count
  // is the frequency times the divider over 1 000 000, so 98 MHz gives 980.
  const Case cases[] = {
      {350'000'000, 1, 4, 1400}, {350'000'001, 0, 2, 700}, {140'000'001, 1, 4, 560},
      {140'000'000, 2, 10, 1400}, {98'000'000, 2, 10, 980}, {538'000'000, 0, 2, 1076},
  };
  Zq16ClockChip& chip = host().AttachSlave<Zq16ClockChip>(0xD2);
  chip.SetRecording(true);
  Zq16ClockGenerator& clock = *Zq16ClockGenerator::GetInstance();
  for (const Case& c : cases) {
    // The six registers from 0xAF hold kOther, and the expected record carries those bytes back in
    // positions 2 to 7.
    for (size_t i = 0; i < 6; ++i) chip.SetByte(static_cast<uint8_t>(0xAF + i), kOther[i]);
    // Starting from 0xFF, the written byte 0xFC | code shows that the upper six bits stay and only
    // bits 0 and 1 take the code.
    chip.SetByte(Zq16ClockChip::kDivider, 0xFF);
    chip.ClearWrites();
    EXPECT_EQ(Write(clock, c.frequency), kClockOk);
    EXPECT_EQ(chip.writes(), (Writes{BlockWrite(Record(c.count, static_cast<uint8_t>(0xFC | c.code)))}))
        << c.frequency;
    // The byte registers read back what the record wrote.
    ClockSettings settings;
    ASSERT_EQ(Read(clock, settings), kClockOk);
    // The read-back is exact: 1400 × 1 000 000 / 10 gives 140 000 000.
    EXPECT_EQ(settings.frequency, uint64_t{c.count} * 1'000'000 / c.divider) << c.frequency;
  }
}

TEST_F(Zq16Test, Zq19WritesAsZq16AndCannotBeRead) {
  BlockClockChip& chip = host().AttachSlave<BlockClockChip>(0xD2);
  chip.SetRecording(true);
  Zq19ClockGenerator& clock = *Zq19ClockGenerator::GetInstance();
  for (uint32_t frequency : {350'000'000u, 350'000'001u, 140'000'000u, 140'000'001u}) {
    chip.SetRecord(Record(1, 0xFF));
    chip.ClearWrites();
    EXPECT_EQ(Write(clock, frequency), kClockOk);
    // The expected record is built from Zq16Divider, so Zq19 must choose the same divider codes
    // and counts as Zq16.
    const BlockDivider divider = Zq16Divider(frequency);
    EXPECT_EQ(chip.writes(),
              (Writes{BlockWrite(Record(static_cast<uint16_t>(frequency / (1'000'000 / divider.divider)),
                                        static_cast<uint8_t>(0xFC | divider.set)))}));
  }
  ClockSettings settings;
  // The base-clock read fails even though the same chip accepted every write above.
  EXPECT_EQ(Read(clock, settings), kClockFailed);
}

// --- Zq15 ----------------------------------------------------------------------

using Zq15Test = ClockChipTest;

TEST_F(Zq15Test, ReadsCountDividerAndMultiplier) {
  struct Case {
    uint8_t config;      // register 0x1B
    uint8_t count_high;  // register 0x10
    uint8_t count_low;   // register 0x11
    uint32_t frequency;
  };
  // The count is bits 0 to 2 of 0x10 above the eight bits of 0x11, so 0x07, 0xFF is 2047. The
  // frequency is the count times 1 000 000 over the product in each comment: 2 047 000 000 / 80 =
  // 25 587 500.
  const Case cases[] = {
      {0x00, 0x00, 100, 100'000'000},     // 1 × 1
      {0x50, 0x02, 0x58, 100'000'000},    // 3 × 2, count 600
      {0x20, 0x01, 0xF4, 100'000'000},    // 5, count 500
      {0xF0, 0x07, 0xFF, 25'587'500},     // 10 × 8, count 2047
      {0x0F, 0xFA, 0x0A, 522'000'000},    // only bits 0-2 of 0x10 count; the low bits of 0x1B do not matter
      {0x30, 0x07, 0xFF, 204'700'000},    // 10 × 1
  };
  // This chip sits at 0xD0, while the other board chips here use 0xD2.
  Zq15ClockChip& chip = host().AttachSlave<Zq15ClockChip>(0xD0);
  chip.SetRecording(true);
  Zq15ClockGenerator& clock = *Zq15ClockGenerator::GetInstance();
  for (const Case& c : cases) {
    chip.SetByte(Zq15ClockChip::kDivider, c.config);
    chip.SetByte(Zq15ClockChip::kCountHigh, c.count_high);
    chip.SetByte(Zq15ClockChip::kCountLow, c.count_low);
    ClockSettings settings;
    EXPECT_EQ(Read(clock, settings), kClockOk) << int{c.config};
    EXPECT_EQ(settings.frequency, c.frequency) << int{c.config};
  }
}

TEST_F(Zq15Test, AFailedReadOfAnyRegisterIsAFailure) {
  Zq15ClockChip& chip = host().AttachSlave<Zq15ClockChip>(0xD0);
  chip.SetRecording(true);
  chip.SetDivider(1, 1);
  chip.SetCount(600);
  Zq15ClockGenerator& clock = *Zq15ClockGenerator::GetInstance();
  ClockSettings settings;
  ASSERT_EQ(Read(clock, settings), kClockOk);
  // A later read whose count byte fails must not reuse the earlier byte.
  chip.SetCount(615);
  for (uint8_t reg : {Zq15ClockChip::kDivider, Zq15ClockChip::kCountHigh, Zq15ClockChip::kCountLow}) {
    // Each pass fails a different register once, and each time the read must fail and leave the
    // sentinel 7.
    chip.FailNoAck(reg, 1);
    settings.frequency = 7;
    EXPECT_EQ(Read(clock, settings), kClockFailed) << int{reg};
    EXPECT_EQ(settings.frequency, 7u);
  }
}

TEST_F(Zq15Test, WritesTheCountLowByteFirstAndRefusesCountsBeyondElevenBits) {
  struct Case {
    uint32_t frequency;
    uint32_t status;
    uint8_t low;
    uint8_t high;
  };
  // The count is the frequency over 166 666 (1 000 000 / 6, truncated). Since 166 666 × 2048 = 341
  // 331 968, one hertz below gives 2047 and that frequency gives 2048, which needs twelve bits.
  const Case cases[] = {
      {100'000'000, kClockOk, 0x58, 0x02},     // 600
      {102'500'000, kClockOk, 0x67, 0x02},     // 615
      {341'331'967, kClockOk, 0xFF, 0x07},     // 2047
      {341'331'968, kClockFailed, 0, 0},       // 2048: would wrap
      {4'000'000'000, kClockFailed, 0, 0},
  };
  Zq15ClockChip& chip = host().AttachSlave<Zq15ClockChip>(0xD0);
  chip.SetRecording(true);
  Zq15ClockGenerator& clock = *Zq15ClockGenerator::GetInstance();
  for (const Case& c : cases) {
    chip.ClearWrites();
    EXPECT_EQ(Write(clock, c.frequency), c.status) << c.frequency;
    const Writes expected =
        c.status == kClockOk ? Writes{ByteWrite(0x11, c.low), ByteWrite(0x10, c.high)} : Writes{};
    EXPECT_EQ(chip.writes(), expected) << c.frequency;
  }

  // A failed write fails the set; the high byte is not written after a
  // failed low byte.
  chip.ClearWrites();
  chip.FailNoAck(Zq15ClockChip::kCountLow, 1);
  EXPECT_EQ(Write(clock, 100'000'000), kClockFailed);
  EXPECT_TRUE(chip.writes().empty());
  // This time the low byte is acknowledged and the high byte fails, so only the low-byte write is
  // logged.
  chip.FailNoAck(Zq15ClockChip::kCountHigh, 1);
  EXPECT_EQ(Write(clock, 100'000'000), kClockFailed);
  EXPECT_EQ(chip.writes(), (Writes{ByteWrite(0x11, 0x58)}));
}

// --- SLG505YC264C -------------------------------------------------------------

using SlgTest = ClockChipTest;

TEST_F(SlgTest, ReadsTheFrequencyOfItsPllValue) {
  struct Case {
    uint8_t n_low;    // 0x8F
    uint8_t n_high;   // 0x90
    uint8_t control;  // 0x91
    uint32_t frequency;
  };
  // n is 0x90 shifted left by two plus bits 6 and 7 of 0x8F, and the frequency is 1 258 200 plus
  // 238 600 per step of n: 414 gives 100 038 600.
  const Case cases[] = {
      {0x8D, 0x67, 0x80, 100'038'600},  // n = 414
      {0x4D, 0x67, 0x80, 99'800'000},   // 413
      {0x0D, 0x58, 0x81, 85'245'400},   // 352
      {0xC0, 0xFF, 0x80, 245'346'000},  // 1023
      {0x8D, 0x70, 0x00, 100'038'600},  // not running at n: the default
      {0x00, 0x00, 0x80, 100'038'600},  // n = 0 and nothing in the low bits: the default
      {0x01, 0x00, 0x80, 1'258'200},    // n = 0
  };
  Slg505ClockChip& chip = host().AttachSlave<Slg505ClockChip>(0xD2);
  chip.SetRecording(true);
  SLG505YC264C& clock = *SLG505YC264C::GetInstance();
  for (const Case& c : cases) {
    chip.SetByte(0x8F, c.n_low);
    chip.SetByte(0x90, c.n_high);
    chip.SetByte(0x91, c.control);
    ClockSettings settings;
    EXPECT_EQ(Read(clock, settings), kClockOk);
    EXPECT_EQ(settings.frequency, c.frequency) << int{c.n_low} << " " << int{c.n_high};
  }
  ClockSettings settings;
  // A usage other than the base clock is refused with its own status, for both reading and
  // writing.
  EXPECT_EQ(clock.GetFrequency(kUsagePciExpress, &settings), kClockWrongUsage);
  EXPECT_EQ(clock.SetFrequency(kUsagePciExpress, &settings), kClockWrongUsage);
  // A no-acknowledge on any one of the three registers fails the read.
  for (uint8_t reg : {0x8F, 0x90, 0x91}) {
    chip.FailNoAck(reg, 1);
    EXPECT_EQ(Read(clock, settings), kClockFailed) << int{reg};
  }
}

TEST_F(SlgTest, WritesThePllValueInItsStatedPrecision) {
  struct Case {
    uint32_t frequency;
    int n;  // -1: refused
  };
  // The accepted values match the n nearest to (frequency − 1 258 200) / 238 600, and n must lie
  // between 0 and 1023.
  const Case cases[] = {
      {100'000'000, 414},
      {85'000'000, 351},
      {115'000'000, 477},
      // The single-precision quotient gives 352 where exact arithmetic gives
      // 351.
      {85'126'096, 352},
      {245'346'000, 1023},
      {246'000'000, -1},  // n = 1026 does not fit ten bits
      {1'000'000, -1},    // n below 0
      {0, -1},
      {4'294'967'295, -1},
  };
  Slg505ClockChip& chip = host().AttachSlave<Slg505ClockChip>(0xD2);
  chip.SetRecording(true);
  SLG505YC264C& clock = *SLG505YC264C::GetInstance();
  for (const Case& c : cases) {
    chip.ClearWrites();
    if (c.n < 0) {
      EXPECT_EQ(Write(clock, c.frequency), kClockFailed) << c.frequency;
      EXPECT_TRUE(chip.writes().empty());
      continue;
    }
    EXPECT_EQ(Write(clock, c.frequency), kClockOk) << c.frequency;
    // The low two bits of n go into bits 6 and 7 of 0x8F beside 0x0D, and the rest go into 0x90.
    const uint8_t n_low = static_cast<uint8_t>((c.n & 3) << 6 | 0x0D);
    const uint8_t n_high = static_cast<uint8_t>(c.n >> 2);
    // The chip is told to stop using n before either half changes, and to use it again only after
    // both are written.
    EXPECT_EQ(chip.writes(),
              (Writes{ByteWrite(0x91, 0x00), ByteWrite(0x8F, n_low), ByteWrite(0x90, n_high), ByteWrite(0x91, 0x80)}))
        << c.frequency;
    EXPECT_EQ(chip.N(), c.n);
    EXPECT_TRUE(chip.UsesN());
  }
  // The worked example: 0x8F = 0x8D, 0x90 = 0x67.
  ASSERT_EQ(Write(clock, 100'000'000), kClockOk);
  EXPECT_EQ(chip.GetByte(0x8F), 0x8D);
  EXPECT_EQ(chip.GetByte(0x90), 0x67);
}

TEST_F(SlgTest, AFailedWriteStopsBeforeTheChipIsToldToUseTheValue) {
  Slg505ClockChip& chip = host().AttachSlave<Slg505ClockChip>(0xD2);
  chip.SetRecording(true);
  SLG505YC264C& clock = *SLG505YC264C::GetInstance();
  for (uint8_t reg : {0x8F, 0x90}) {
    chip.SetN(414, true);
    chip.ClearWrites();
    chip.FailNoAck(reg, 1);
    EXPECT_EQ(Write(clock, 110'000'000), kClockFailed) << int{reg};
    // The first write cleared 0x91, so after a failed half the chip is left not using n.
    EXPECT_FALSE(chip.UsesN());
    for (const auto& write : chip.writes()) EXPECT_NE(write, ByteWrite(0x91, 0x80));
  }
  chip.ClearWrites();
  // When the first write, the one that turns n off, fails, nothing else is attempted.
  chip.FailNoAck(0x91, 1);
  EXPECT_EQ(Write(clock, 110'000'000), kClockFailed);
  EXPECT_TRUE(chip.writes().empty());
}

TEST_F(SlgTest, TheStrapComesFromTheExtendedCmosWhenTheInstanceIsMade) {
  host().AttachSlave<Slg505ClockChip>(0xD2);
  machine().cmos().Set(0x83, 0xFE);  // strap 2
  SLG505YC264C& clock = *SLG505YC264C::GetInstance();
  EXPECT_EQ(clock.GetStrapIndex(), 2u);
  // Strap 2 gives the ratio 5/3.
  EXPECT_EQ(clock.GetStrapRatio(), 5.0f / 3.0f);
  // Changing the CMOS after creation must not change the strap the instance reports.
  machine().cmos().Set(0x83, 0x01);
  ClockSettings settings;
  ASSERT_EQ(Read(clock, settings), kClockOk);
  EXPECT_EQ(settings.strap_index, 2u);  // read once, at creation
  // A new instance reads the CMOS again and picks up the changed value.
  SLG505YC264C::DestroyInstance();
  EXPECT_EQ(SLG505YC264C::GetInstance()->GetStrapIndex(), 1u);
}

TEST_F(SlgTest, AStrapTheExtendedCmosDoesNotGiveIsUnknownUntilItAnswers) {
  using Tamber_Sim::Machine;
  struct Case {
    const char* what;
    void (*fail)(Machine&);
  };
  // Each case fails one port access of the extended CMOS read while the instance is made.
  const Case cases[] = {
      {"index write", [](Machine& m) { m.faults().FailPortWrite(0x72); }},
      {"delay write", [](Machine& m) { m.faults().FailPortWrite(0xEB); }},
      {"data read", [](Machine& m) { m.faults().FailPortRead(0x73); }},
  };
  auto& chip = host().AttachSlave<Slg505ClockChip>(0xD2);
  machine().cmos().Set(0x83, 0xFE);  // strap 2, once it is read
  for (const Case& c : cases) {
    // The fault is in place before GetInstance, so the strap read done at creation is the one that
    // fails.
    c.fail(machine());
    SLG505YC264C& clock = *SLG505YC264C::GetInstance();
    // Until the CMOS answers, the strap is kStrapUnknown and the ratio falls back to 1.0.
    EXPECT_EQ(clock.GetStrapIndex(), kStrapUnknown) << c.what;
    // The frequency still reads; the record says the strap is unknown.
    ClockSettings settings;
    ASSERT_EQ(Read(clock, settings), kClockOk) << c.what;
    EXPECT_EQ(settings.frequency, 100'038'600u) << c.what;
    EXPECT_EQ(settings.strap_index, kStrapUnknown) << c.what;
    EXPECT_EQ(clock.GetStrapRatio(), 1.0f) << c.what;

    // Each frequency read asks the CMOS again, with port accesses only,
    // until it answers; a read that does not reach the chip asks it too.
    machine().faults().Clear();
    // The chip now refuses, yet the failed frequency read still retries the CMOS and learns strap
    // 2.
    chip.FailNoAck();
    EXPECT_EQ(Read(clock, settings), kClockFailed) << c.what;
    EXPECT_EQ(clock.GetStrapIndex(), 2u) << c.what;
    chip.ClearFaults();
    ASSERT_EQ(Read(clock, settings), kClockOk) << c.what;
    EXPECT_EQ(settings.strap_index, 2u) << c.what;
    EXPECT_EQ(clock.GetStrapRatio(), 5.0f / 3.0f) << c.what;
    // A known strap is not read again.
    machine().cmos().Set(0x83, 0x01);
    ASSERT_EQ(Read(clock, settings), kClockOk) << c.what;
    EXPECT_EQ(settings.strap_index, 2u) << c.what;
    machine().cmos().Set(0x83, 0xFE);
    // The instance is destroyed so the next case creates a new one while its own fault is active.
    SLG505YC264C::DestroyInstance();
  }
}

TEST_F(SlgTest, ARangeQueryReadsRegister0x80First) {
  host().AttachSlave<Slg505ClockChip>(0xD2);
  SLG505YC264C& clock = *SLG505YC264C::GetInstance();
  TakeTransactions();
  ClockRange range;
  EXPECT_EQ(clock.GetRange(kUsageBaseClock, &range), kClockOk);
  EXPECT_EQ(range.minimum, 85'000'000u);
  EXPECT_EQ(range.maximum, 115'000'000u);
  const auto transactions = TakeTransactions();
  // The range query makes exactly one bus transaction, a read of command 0x80.
  ASSERT_EQ(transactions.size(), 1u);
  EXPECT_EQ(transactions[0].command, 0x80);
  EXPECT_TRUE(transactions[0].read);
}

// --- Common behaviour ---------------------------------------------------------

using BoardClockTest = ClockChipTest;

TEST_F(BoardClockTest, RangesAreForTheBaseClockOnly) {
  struct Case {
    IClock* clock;
    uint32_t minimum, maximum;
  };
  const Case cases[] = {
      {Zq19ClockGenerator::GetInstance(), 98'000'000, 538'000'000},
      {Zq15ClockGenerator::GetInstance(), 100'000'000, 102'500'000},
      {Zq16ClockGenerator::GetInstance(), 98'000'000, 538'000'000},
      {Zq12ClockGenerator::GetInstance(), 50'000'000, 600'000'000},
      {Zq05ClockGenerator::GetInstance(), 50'000'000, 600'000'000},
      {SLG505YC264C::GetInstance(), 85'000'000, 115'000'000},
  };
  for (const Case& c : cases) {
    ClockRange range;
    // A value the query must leave untouched.
    range.usage_mask = 0x1234;
    EXPECT_EQ(c.clock->GetRange(kUsageBaseClock, &range), kClockOk);
    EXPECT_EQ(range.minimum, c.minimum);
    EXPECT_EQ(range.maximum, c.maximum);
    EXPECT_EQ(range.usage_mask, 0x1234);
    // Each generator here reports a strap ratio of 1.0.
    EXPECT_EQ(c.clock->GetStrapRatio(), 1.0f);
    // Usage 3 on a board chip: 20, the record unchanged. (The Zq05 asks the
    // library, which this machine does not have: 20 too.)
    ClockRange other;
    other.minimum = 1;
    EXPECT_EQ(c.clock->GetRange(kUsagePciExpress, &other), kClockFailed);
    // The failed query leaves the minimum at the 1 set above.
    EXPECT_EQ(other.minimum, 1u);
    EXPECT_EQ(other.maximum, 0u);
    // No record.
    EXPECT_EQ(c.clock->GetRange(kUsageBaseClock, nullptr), kClockNoRecord);
    EXPECT_EQ(c.clock->GetFrequency(kUsageBaseClock, nullptr), kClockNoRecord);
    EXPECT_EQ(c.clock->SetFrequency(kUsageBaseClock, nullptr), kClockNoRecord);
  }
}

TEST(StrapRatio, FiveOverTheStrapDivisor) {
  // The ratio is five over 5, 4, 3 and 2 for strap indices 0 to 3.
  EXPECT_EQ(StrapRatio(0), 1.0f);
  EXPECT_EQ(StrapRatio(1), 1.25f);
  EXPECT_EQ(StrapRatio(2), 5.0f / 3.0f);
  EXPECT_EQ(StrapRatio(3), 2.5f);
}

using NoSmbusTest = Tamber::Testing::SimulatedMachineTest;

TEST_F(NoSmbusTest, WithoutAnSmbusEveryBaseClockOperationFails) {
  ASSERT_TRUE(Ring0::Open());  // a machine without an SMBus controller
  // With Skylake X set, Zq12 gets past its processor check, so its failure here comes from the
  // missing SMBus.
  Zq12ClockGenerator::GetInstance()->SetMicroarchitecture(kSkylakeX);
  IClock* clocks[] = {Zq05ClockGenerator::GetInstance(), Zq12ClockGenerator::GetInstance(),
                      Zq15ClockGenerator::GetInstance(), Zq16ClockGenerator::GetInstance(),
                      Zq19ClockGenerator::GetInstance(), SLG505YC264C::GetInstance()};
  for (IClock* clock : clocks) {
    ClockSettings settings;
    EXPECT_EQ(Read(*clock, settings), kClockFailed);
    EXPECT_EQ(Write(*clock, 100'000'000), kClockFailed);
  }
}

TEST_F(BoardClockTest, OneInstancePerClassMadeOnFirstUseEvenWhenRacing) {
  EXPECT_FALSE(Zq15ClockGenerator::HasInstance());
  // Eight threads call GetInstance at once, each storing the pointer it got.
  std::vector<Zq15ClockGenerator*> seen(8, nullptr);
  {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&seen, i] { seen[i] = Zq15ClockGenerator::GetInstance(); });
    for (std::thread& t : threads) t.join();
  }
  // Every thread got the same pointer.
  EXPECT_EQ(std::set<Zq15ClockGenerator*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_TRUE(Zq15ClockGenerator::HasInstance());
  // The instance is fully initialised by the time GetInstance returns.
  EXPECT_TRUE(seen[0]->IsInitialised());
  Zq15ClockGenerator::DestroyInstance();
  EXPECT_FALSE(Zq15ClockGenerator::HasInstance());
  Zq15ClockGenerator::DestroyInstance();  // nothing left: nothing happens
}

}  // namespace
}  // namespace Tamber_ICCS

// The SMBIOS reader: records, the derived values, the bounds of the parse,
// the report section, and the process-wide instance.
#include "hardware/smbios/smbios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "sim/smbios/table_builder.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Hardware {
namespace {

using Tamber_Sim::SmbiosTableBuilder;
using Bytes = std::vector<uint8_t>;

// Builds the builder's tables and parses them, so a test sees the reader only through what the
// builder wrote.
SMBIOS Parse(const SmbiosTableBuilder& builder) { return SMBIOS(builder.Build()); }

// Wraps raw table bytes with a version, for tables the builder would never write (cut headers, bad
// lengths, an empty table); version 3.0 by default.
SMBIOS ParseBytes(const Bytes& table, uint8_t major = 3, uint8_t minor = 0) {
  Tamber_Platform::SmbiosTables tables;
  tables.major_version = major;
  tables.minor_version = minor;
  tables.table = table;
  return SMBIOS(tables);
}

// A memory device with only its sizes set; size 0 is an empty slot, 0x7FFF points at the extended
// size, and any other field keeps the builder's default.
SmbiosTableBuilder::MemoryDevice Dimm(uint16_t size, uint32_t extended = 0) {
  SmbiosTableBuilder::MemoryDevice d;
  d.size = size;
  d.extended_size = extended;
  return d;
}

TEST(SMBIOSTest, FilesEveryRecordOfATable) {
  SmbiosTableBuilder b(3, 2);
  b.AddBios("Orlo Inc.", "1.40", "03/12/2019");
  b.AddSystem("Orlo", "Tamber PC", "1.0", "SN-1", "Desktop");
  b.AddBaseboard("Orlo", "x299 NIMRA", "Rev 1.0", "BSN");
  SmbiosTableBuilder::Processor p;
  p.version = "Intel(R) Core(TM) i9-7900X CPU @ 3.30GHz";
  p.core_count = 10;
  p.core_enabled = 10;
  p.thread_count = 20;
  p.upgrade = 0x39;
  b.AddProcessor(p);
  SmbiosTableBuilder::MemoryDevice dimm = Dimm(8192);
  dimm.speed_mhz = 2666;
  dimm.device_locator = "DIMM_A1";
  dimm.bank_locator = "BANK 0";
  dimm.manufacturer = "Kingston";
  dimm.serial_number = "1234";
  dimm.part_number = "KHX2666C16/8G";
  dimm.memory_type = 24;
  // Three slots in order: 8192 MB filled, an empty slot and 4096 MB; their indices 0, 1 and 2
  // become the mask's bit positions.
  b.AddMemoryDevice(dimm).AddMemoryDevice(Dimm(0)).AddMemoryDevice(Dimm(4096));
  b.Add(3, {0x01, 0x03}, {"chassis"});
  // The OEM record carries the digit '7' that GetOemDigit reads back.
  b.AddOemVariant('7').AddEnd();
  const SMBIOS s = Parse(b);

  ASSERT_NE(s.GetVersion(), nullptr);
  EXPECT_EQ(s.GetVersion()->ToString(), "3.2");
  ASSERT_TRUE(s.GetBIOS() && s.GetSystem() && s.GetBoard() && s.GetProcessor());
  EXPECT_EQ(s.GetBIOS()->GetVendor(), "Orlo Inc.");
  EXPECT_EQ(s.GetBIOS()->GetVersion(), "1.40");
  EXPECT_EQ(s.GetBIOS()->GetDate(), "03/12/2019");
  EXPECT_EQ(s.GetSystem()->GetProductName(), "Tamber PC");
  EXPECT_EQ(s.GetSystem()->GetSerialNumber(), "SN-1");
  EXPECT_EQ(s.GetSystem()->GetFamily(), "Desktop");
  EXPECT_EQ(s.GetBoard()->GetManufacturerName(), "Orlo");
  EXPECT_EQ(s.GetBoard()->GetVersion(), "Rev 1.0");
  EXPECT_EQ(s.GetBoard()->GetHandle(), 0x0200);  // bytes 2 and 3 the other way round
  // "x299 NIMRA" is filed as 10, the same code "X299 Nimra" gets in the identification test, so
  // the board's product text goes through that case-folding lookup.
  EXPECT_EQ(s.GetBoardModel(), 10);
  const ProcessorInformation& cpu = *s.GetProcessor();
  // The test sets neither the processor's maker nor its clock, so both expected values come from
  // what the builder writes when they are left unset.
  EXPECT_EQ(cpu.GetManufacturerName(), "Intel(R) Corporation");
  EXPECT_EQ(cpu.GetVersion(), p.version);
  EXPECT_EQ(cpu.GetExternalClock(), 100);
  EXPECT_EQ(cpu.GetCoreCount(), 10);
  EXPECT_EQ(cpu.GetCoreEnabled(), 10);
  EXPECT_EQ(cpu.GetThreadCount(), 20);
  EXPECT_EQ(cpu.GetUpgrade(), 0x39);
  ASSERT_EQ(s.GetMemoryDevices().size(), 3u);
  const MemoryDevice& m = *s.GetMemoryDevices()[0];
  EXPECT_EQ(m.GetSize(), 8192);
  EXPECT_EQ(m.GetSpeed(), 2666);
  EXPECT_EQ(m.GetDeviceLocator(), "DIMM_A1");
  EXPECT_EQ(m.GetBankLocator(), "BANK 0");
  EXPECT_EQ(m.GetManufacturerName(), "Kingston");
  EXPECT_EQ(m.GetSerialNumber(), "1234");
  EXPECT_EQ(m.GetPartNumber(), "KHX2666C16/8G");
  // Bits 0 and 2 are set for the two filled slots; the empty slot at index 1 leaves its bit clear
  // but still takes its position.
  EXPECT_EQ(s.GetMemorySlotMask(), 0b101);
  // Sizes are in megabytes and the total in kilobytes: (8192 + 4096) × 1024 = 12582912.
  EXPECT_EQ(s.GetMemoryTotal(), (8192u + 4096u) * 1024u);
  EXPECT_EQ(s.GetMemoryType(), 0x1A);  // the last populated device's
  // Type 24 has the name "DDR3" (see MemoryType), but 0x1A has no name here, so the text is empty
  // while the code is kept.
  EXPECT_EQ(s.GetMemoryTypeName(), "");
  EXPECT_EQ(s.GetOemDigit(), 7u);
  // The chassis and the end of the table; the OEM structure is not kept.
  ASSERT_EQ(s.GetOtherStructures().size(), 2u);
  EXPECT_EQ(s.GetOtherStructures()[0]->GetType(), 3);
  EXPECT_EQ(s.GetOtherStructures()[0]->GetStrings(), std::vector<std::string>{"chassis"});
  EXPECT_EQ(s.GetOtherStructures()[1]->GetType(), 127);
}

TEST(SMBIOSTest, StringsAreReadByNumberWithinTheStructure) {
  // Field 0x04 names string 1, 0x05 string 3 of two, 0x06 none, and 0x07
  // lies beyond the formatted area (length 7).
  SmbiosTableBuilder b;
  // Type 2 with three formatted bytes after the 4-byte header gives length 7; the two strings
  // follow as string 1 and string 2.
  b.Add(2, {1, 3, 0}, {"Orlo", "\xE9t\xE9"}).AddEnd();
  const SMBIOS s = Parse(b);
  ASSERT_NE(s.GetBoard(), nullptr);
  EXPECT_EQ(s.GetBoard()->GetManufacturerName(), "Orlo");
  EXPECT_EQ(s.GetBoard()->GetProductName(), "");
  EXPECT_EQ(s.GetBoard()->GetVersion(), "");
  EXPECT_EQ(s.GetBoard()->GetSerialNumber(), "");
  // GetStrings counts from 0 while the fields count from 1, so index 1 is the string a field value
  // of 2 would name.
  EXPECT_EQ(s.GetBoard()->GetStrings()[1], "\xC3\xA9t\xC3\xA9");  // each byte one character
}

TEST(SMBIOSTest, TheLastRecordOfATypeWinsAndStructuresWithoutStringsAreSteppedOver) {
  SmbiosTableBuilder b;
  b.AddBaseboard("Orlo", "SHARKBAY");
  b.Add(0x88, {0xAA, 0xBB});  // no strings: two zeros follow
  b.AddBaseboard("Orlo", "Z390 Holm");
  b.AddEnd();
  const SMBIOS s = Parse(b);
  // The second baseboard replaces the first, so the model follows "Z390 Holm" (1) and not
  // "SHARKBAY" (35).
  EXPECT_EQ(s.GetBoard()->GetProductName(), "Z390 Holm");
  EXPECT_EQ(s.GetBoardModel(), 1);
  ASSERT_EQ(s.GetOtherStructures().size(), 2u);
  // GetData is the formatted area alone: type 0x88, length 6 (4 header bytes plus 2), the handle
  // bytes 01 00 of the second structure, then the two data bytes; the two terminating zeros are
  // not part of it.
  EXPECT_EQ(s.GetOtherStructures()[0]->GetData(), (Bytes{0x88, 6, 1, 0, 0xAA, 0xBB}));
  EXPECT_TRUE(s.GetOtherStructures()[0]->GetStrings().empty());
}

TEST(SMBIOSTest, ATableThatStartsWithItsEndHoldsNothing) {
  SmbiosTableBuilder b;
  // The baseboard lies after the end record, so it must not be read.
  b.AddEnd().AddBaseboard("Orlo", "SHARKBAY");
  const SMBIOS s = Parse(b);
  EXPECT_EQ(s.GetBoard(), nullptr);
  // Unlike FilesEveryRecordOfATable, where the end record is kept as the last other structure, an
  // end record at the very start leaves the list empty.
  EXPECT_TRUE(s.GetOtherStructures().empty());
  EXPECT_EQ(s.GetBoardModel(), kBoardNotRecognised);
  EXPECT_EQ(s.GetTable(), b.table());  // the table itself is kept for the report
}

TEST(SMBIOSTest, MemorySummary) {
  struct Case {
    const char* name;
    uint8_t major, minor;
    std::vector<SmbiosTableBuilder::MemoryDevice> devices;
    uint8_t mask;
    uint64_t total_kb;
  };
  // Nine filled slots against an 8-bit mask: the ninth sets no bit, yet its size still counts, so
  // 9 × 1024 MB = 9437184 kB.
  std::vector<SmbiosTableBuilder::MemoryDevice> nine(9, Dimm(1024));
  SmbiosTableBuilder::MemoryDevice unknown = Dimm(0xFFFF);
  SmbiosTableBuilder::MemoryDevice extended_only = Dimm(0, 4096);
  // 0x7FFF hands the size to the extended field, which counts only from version 2.7 on (32768 MB
  // gives 33554432 kB, and nothing on 2.6); 0x8400 has bit 15 set, so its low 15 bits (1024) are
  // kilobytes, not megabytes; 0xFFFF keeps its slot bit but adds nothing.
  const Case cases[] = {
      {"extended size before 2.7", 2, 6, {Dimm(0x7FFF, 32768)}, 0b1, 0},
      {"extended size from 2.7", 2, 7, {Dimm(0x7FFF, 32768)}, 0b1, 32768ull * 1024},
      {"extended size on 3.0", 3, 0, {Dimm(0x7FFF, 65536)}, 0b1, 65536ull * 1024},
      {"kilobytes", 3, 0, {Dimm(0x8400)}, 0b1, 1024},
      {"empty slots keep their bit", 3, 0, {Dimm(0), Dimm(2048), Dimm(0)}, 0b010, 2048ull * 1024},
      {"nine devices", 3, 0, nine, 0xFF, 9ull * 1024 * 1024},
      {"unknown size", 3, 0, {unknown}, 0b1, 0},
      {"only an extended size", 3, 0, {extended_only}, 0b1, 0},
  };
  // Each case builds a fresh table at its own version, since the version decides whether extended
  // sizes count.
  for (const Case& c : cases) {
    SmbiosTableBuilder b(c.major, c.minor);
    for (const auto& d : c.devices) b.AddMemoryDevice(d);
    b.AddEnd();
    const SMBIOS s = Parse(b);
    EXPECT_EQ(s.GetMemorySlotMask(), c.mask) << c.name;
    EXPECT_EQ(s.GetMemoryTotal(), c.total_kb) << c.name;
  }
}

TEST(SMBIOSTest, MemoryType) {
  const auto type_after = [](std::vector<SmbiosTableBuilder::MemoryDevice> devices) {
    SmbiosTableBuilder b;
    for (const auto& d : devices) b.AddMemoryDevice(d);
    return Parse(b.AddEnd()).GetMemoryType();
  };
  SmbiosTableBuilder::MemoryDevice ddr3 = Dimm(4096), other = Dimm(4096), unknown = Dimm(4096),
                                   short_one = Dimm(4096), empty = Dimm(0);
  ddr3.memory_type = 24;
  other.memory_type = 1;
  unknown.memory_type = 2;
  short_one.length = 0x12;  // ends before the type byte
  empty.memory_type = 26;
  // With no memory device the type stays 2, the same value an instance built from no table
  // reports.
  EXPECT_EQ(type_after({}), 2);
  EXPECT_EQ(type_after({ddr3}), 24);
  EXPECT_EQ(type_after({ddr3, other, unknown}), 24);  // "other" and "unknown" leave it
  EXPECT_EQ(type_after({ddr3, empty}), 24);           // an empty slot says nothing
  // A device too short to hold the type byte sets the type to 0 rather than leaving the 24 read
  // before it.
  EXPECT_EQ(type_after({ddr3, short_one}), 0);
  SmbiosTableBuilder b;
  b.AddMemoryDevice(ddr3).AddEnd();
  EXPECT_EQ(Parse(b).GetMemoryTypeName(), "DDR3");
}

TEST(SMBIOSTest, OemDigitCountsOnlyDecimalDigits) {
  // Only the bytes '0' to '9' give a digit, as their value; letters, '/', 0x00 and 0xFF all give
  // 0.
  const std::pair<uint8_t, uint32_t> cases[] = {{'0', 0}, {'5', 5}, {'9', 9}, {'A', 0}, {'/', 0}, {0x00, 0}, {0xFF, 0}};
  for (const auto& [byte, digit] : cases) {
    SmbiosTableBuilder b;
    b.AddOemVariant(byte).AddEnd();
    EXPECT_EQ(Parse(b).GetOemDigit(), digit) << int{byte};
  }
  SmbiosTableBuilder b;
  // The '4' at offset 7, the last formatted byte, is not taken as the digit.
  b.Add(241, {0, 0, 0, '4'}).AddEnd();  // length 8: no digit byte
  EXPECT_EQ(Parse(b).GetOemDigit(), 0u);
}

TEST(SMBIOSTest, ParsingStaysInsideTheTable) {
  // The baseboard table without an end record, so each case's tail is the next thing parsed.
  const Bytes board = SmbiosTableBuilder().AddBaseboard("Orlo", "SHARKBAY").table();
  const auto with_tail = [&board](const Bytes& tail) {
    Bytes table = board;
    table.insert(table.end(), tail.begin(), tail.end());
    return table;
  };
  struct Case {
    const char* name;
    Bytes table;
    size_t others;
  };
  // Length 2 is below the 4-byte header and length 0x40 runs past the table, so both stop the
  // parse before filing anything; a string area that runs off the end, or whose double zero never
  // comes, still files the structure with the strings read so far.
  const Case cases[] = {
      {"length below the header", with_tail({0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x04, 0, 0, 0, 0}), 0},
      {"length past the end", with_tail({0x03, 0x40, 0x00, 0x00, 0x00, 0x00}), 0},
      {"string running off the end", with_tail({0x03, 0x05, 0x00, 0x00, 0x01, 'a', 'b'}), 1},
      {"strings never ended", with_tail({0x03, 0x04, 0x00, 0x00, 'a', 0, 'b'}), 1},
      {"a header cut short", with_tail({0x03, 0x04, 0x00}), 0},
  };
  for (const Case& c : cases) {
    const SMBIOS s = ParseBytes(c.table);
    EXPECT_EQ(s.GetBoardModel(), 35) << c.name;  // what was filed before stays
    EXPECT_EQ(s.GetOtherStructures().size(), c.others) << c.name;
  }
  // The unterminated string keeps the two bytes that were there.
  const SMBIOS cut = ParseBytes(with_tail({0x03, 0x05, 0x00, 0x00, 0x01, 'a', 'b'}));
  EXPECT_EQ(cut.GetOtherStructures()[0]->GetStrings(), std::vector<std::string>{"ab"});
  EXPECT_EQ(ParseBytes({0x02, 0x04, 0x00, 0x00}).GetBoard(), nullptr);  // 4 bytes: not parsed
  EXPECT_EQ(ParseBytes({}).GetBoard(), nullptr);
}

TEST(SMBIOSTest, ATableOf64000BytesOrMoreIsRefusedWithAMessage) {
  SmbiosTableBuilder b;
  b.AddBaseboard("Orlo", "SHARKBAY");
  Tamber_Platform::SmbiosTables tables = b.Build();
  // The zero padding after the baseboard reads as a structure of length 0, which stops the parse,
  // so the board alone is filed at one byte under the limit.
  tables.table.resize(SMBIOS::kMaxTableSize - 1, 0);
  testing::internal::CaptureStdout();
  const SMBIOS accepted(tables);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(accepted.GetBoardModel(), 35);

  // One byte more reaches kMaxTableSize, the first size refused.
  tables.table.push_back(0);
  testing::internal::CaptureStdout();
  const SMBIOS refused(tables);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Return global_buffer would overflow.  Abort initialization of raw SMBIOS data.\n");
  // A refused table leaves the instance as if it had read nothing: no table, no version, an
  // unrecognised board and memory type 2.
  EXPECT_TRUE(refused.GetTable().empty());
  EXPECT_EQ(refused.GetBoard(), nullptr);
  EXPECT_EQ(refused.GetVersion(), nullptr);
  EXPECT_EQ(refused.GetBoardModel(), kBoardNotRecognised);
  EXPECT_EQ(refused.GetMemoryType(), 2);
}

TEST(SMBIOSTest, ReportSection) {
  SmbiosTableBuilder b(2, 8);
  b.AddBios("Orlo", "F2", "01/01/2020");
  b.AddSystem("Orlo", "PC", "1", "", "");
  b.AddBaseboard("Orlo", "Z390 Vexa", "x.x");
  SmbiosTableBuilder::Processor p;
  p.version = "CPU";
  p.core_count = 6;
  p.core_enabled = 6;
  p.thread_count = 12;
  b.AddProcessor(p);
  SmbiosTableBuilder::MemoryDevice d = Dimm(8192);
  d.speed_mhz = 3200;
  d.device_locator = "A1";
  d.manufacturer = "Maker";
  d.part_number = "P/N";
  b.AddMemoryDevice(d);
  // GetReport appends to the text it is given; "before" must stay at the front.
  std::string report = "before\n";
  Parse(b).GetReport(report);
  // The expected text must match byte for byte; empty strings such as the system serial and family
  // get no line, except the bank locator, which prints with nothing after it; the hex dump labels
  // each row of 16 bytes with its offset, and the first row starts at the BIOS record's header
  // (type 00, length 0x18, handle 0000).
  const std::string head =
      "before\n"
      "SMBIOS Version: 2.8\n\n"
      "BIOS Verdor: Orlo\nBIOS Version: F2\n\n"
      "System Manufacturer: Orlo\nSystem Name: PC\nSystem Version: 1\n\n"
      "Mainboard Manufacturer: Orlo\nMainboard Name: Z390 Vexa\nMainboard Version: x.x\n\n"
      "Processor Manufacturer: Intel(R) Corporation\nProcessor Version: CPU\nProcessor Core Count: 6\n"
      "Processor Core Enabled: 6\nProcessor Thread Count: 12\nProcessor External Clock: 100 Mhz\n\n"
      "Memory Device [0] Manufacturer: Maker\nMemory Device [0] Part Number: P/N\n"
      "Memory Device [0] Device Locator: A1\nMemory Device [0] Bank Locator: \nMemory Device [0] Speed: 3200 MHz\n\n"
      "SMBIOS Table\n\n"
      "       00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
      "\n   0   00 18 00 00 01 02 00 F0 03 FF 00 00 00 00 00 00 "
      "\n  10   00 00 00 00 00 00 00 00 4F 72 6C 6F 00 46 32 00 ";
  EXPECT_EQ(report.substr(0, head.size()), head);
  // The dump ends on the table's last byte, a string-area zero, followed by a blank line.
  EXPECT_EQ(report.substr(report.size() - 5), "00 \n\n");
  // Rows round up: a 100-byte table would give (100 + 15) / 16 = 7 rows, the last labelled 60 and
  // none labelled 70.
  const size_t rows = (b.table().size() + 15) / 16;
  EXPECT_NE(report.find(Tamber::Text::Format("\n%4zX   ", (rows - 1) * 16)), std::string::npos);
  EXPECT_EQ(report.find(Tamber::Text::Format("\n%4zX   ", rows * 16)), std::string::npos);

  // Nothing read, nothing written.
  std::string empty;
  // Version 0.0 with an empty table appends nothing, not even the version line.
  ParseBytes({}, 0, 0).GetReport(empty);
  EXPECT_EQ(empty, "");
}

// --- The process-wide instance -------------------------------------------------

class SMBIOSInstanceTest : public Tamber::Testing::SimulatedMachineTest {};

TEST_F(SMBIOSInstanceTest, ReadsThePlatformsTablesOnceUntilReleased) {
  SmbiosTableBuilder b(3, 1);
  b.AddBaseboard("Orlo", "806-ZB-Zq13").AddOemVariant('2').AddEnd();
  // The simulated platform's tables are what GetInstance reads.
  machine().smbios() = b.Build();
  SMBIOS* s = SMBIOS::GetInstance();
  EXPECT_EQ(s->GetBoardModel(), 7);
  EXPECT_EQ(s->GetOemDigit(), 2u);
  // Removing the platform's tables does not change the instance already built: the second
  // GetInstance returns the same object without reading again.
  machine().smbios().reset();
  EXPECT_EQ(SMBIOS::GetInstance(), s);
  // After Release the next GetInstance reads the platform afresh and, finding no tables, reports
  // the same values as a refused table.
  SMBIOS::Release();
  SMBIOS* empty = SMBIOS::GetInstance();
  EXPECT_EQ(empty->GetBoardModel(), kBoardNotRecognised);
  EXPECT_EQ(empty->GetBoard(), nullptr);
  EXPECT_EQ(empty->GetVersion(), nullptr);
  EXPECT_EQ(empty->GetMemoryType(), 2);
}

// --- Dump files --------------------------------------------------------------------

TEST(SmbiosDumpTest, ReadsBothEntryPointKinds) {
  // Major 2 and 3 make the builder write the two entry-point kinds, each dump holding the entry
  // point and then the table.
  for (uint8_t major : {2, 3}) {
    SmbiosTableBuilder b(major, 7);
    b.AddBaseboard("Orlo", "SHARKBAY").AddEnd();
    const Bytes dump = b.BuildDump();
    const auto tables = Tamber_Sim::ParseSmbiosDump(dump);
    ASSERT_TRUE(tables) << int{major};
    EXPECT_EQ(tables->major_version, major);
    EXPECT_EQ(tables->minor_version, 7);
    EXPECT_EQ(tables->table, b.table());
    // A table cut short by the file: the 64-bit entry point gives only a
    // maximum, the 32-bit one an exact length.
    const Bytes cut(dump.begin(), dump.end() - 1);
    EXPECT_EQ(Tamber_Sim::ParseSmbiosDump(cut).has_value(), major == 3);
  }
  // Zero bytes hold no entry-point anchor, and a five-byte "_SM3_" is too short to be an entry
  // point, so both fail.
  EXPECT_FALSE(Tamber_Sim::ParseSmbiosDump(Bytes(0x40, 0)));
  EXPECT_FALSE(Tamber_Sim::ParseSmbiosDump(Bytes{'_', 'S', 'M', '3', '_'}));
}

}  // namespace
}  // namespace Tamber_Hardware

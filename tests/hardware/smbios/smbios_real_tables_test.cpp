// The reader against tables recorded on real machines (tests/data/smbios,
// with their licences): every structure is found where dmidecode finds it,
// and the baseboard, BIOS, system, processor and memory-device fields read
// as dmidecode reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "hardware/smbios/smbios.h"
#include "sim/smbios/table_builder.h"
#include "tests/support/temp_dir.h"

namespace Tamber_Hardware {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TAMBER_TEST_DATA_DIR) / "smbios";

// One record of dmidecode's output: its header line and its one-line fields.
struct DmiRecord {
  uint16_t handle = 0;
  int type = 0;
  int length = 0;
  std::map<std::string, std::string> fields;

  const std::string* Field(const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
  }
};

// The records up to and with the end-of-table structure.
std::vector<DmiRecord> ReadDmidecode(const fs::path& path) {
  std::istringstream in(Tamber::Testing::ReadFile(path));
  std::vector<DmiRecord> records;
  std::string line;
  while (std::getline(in, line)) {
    unsigned handle = 0;
    int type = 0, length = 0;
    if (std::sscanf(line.c_str(), "Handle 0x%x, DMI type %d, %d bytes", &handle, &type, &length) == 3) {
      if (!records.empty() && records.back().type == 127) break;
      records.push_back({static_cast<uint16_t>(handle), type, length, {}});
      continue;
    }
    if (records.empty() || line.size() < 2 || line[0] != '\t' || line[1] == '\t') continue;
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    records.back().fields[line.substr(1, colon - 1)] = line.substr(colon + 2);
  }
  return records;
}

// A string as dmidecode prints it: bytes, control characters as ".".
std::string AsDmidecodePrints(const std::string& ours) {
  std::string out;
  for (char16_t c : Tamber::Text::Utf8ToUtf16(ours)) out += c < 32 || c == 127 ? '.' : static_cast<char>(c);
  return out;
}

// A field dmidecode does not show (it leaves out most fields of an empty
// memory slot) is not compared.
void ExpectString(const DmiRecord& record, const std::string& key, const std::string& ours) {
  SCOPED_TRACE(Tamber::Text::Format("handle 0x%04X %s", record.handle, key.c_str()));
  const std::string* theirs = record.Field(key);
  if (theirs == nullptr) return;
  if (*theirs == "<BAD INDEX>") {
    EXPECT_EQ(ours, "");
  } else if (*theirs == "Not Specified") {
    EXPECT_TRUE(ours.empty() || ours == "Not Specified") << ours;
  } else {
    EXPECT_EQ(AsDmidecodePrints(ours), *theirs);
  }
}

// "N unit" in kilobytes; -1 for a text without a size.
int64_t SizeKb(const std::string& text) {
  char unit[8] = {};
  unsigned long long n = 0;
  if (std::sscanf(text.c_str(), "%llu %7s", &n, unit) != 2) return -1;
  const std::string u = unit;
  const int64_t scale = u == "kB" ? 1 : u == "MB" ? 1024 : u == "GB" ? 1024 * 1024 : u == "TB" ? 1024LL << 20 : 0;
  return static_cast<int64_t>(n) * scale;
}

// The device's size as dmidecode reads the same fields.
int64_t OurSizeKb(const MemoryDevice& d) {
  const uint16_t size = d.GetSize();
  if (size == 0 || size == 0xFFFF) return -1;
  if (size == 0x7FFF && d.GetLength() >= 0x20) return static_cast<int64_t>(d.GetExtendedSize() & 0x7FFFFFFF) * 1024;
  return (size & 0x8000) != 0 ? (size & 0x7FFF) : static_cast<int64_t>(size & 0x7FFF) * 1024;
}

// "N MHz", "N MT/s" or "Unknown" (0).
unsigned Number(const std::string* text) {
  return text == nullptr ? 0 : static_cast<unsigned>(std::strtoul(text->c_str(), nullptr, 10));
}

void ExpectHeader(const DmiRecord& record, const Structure& ours) {
  EXPECT_EQ(ours.GetType(), record.type);
  EXPECT_EQ(ours.GetLength(), record.length);
  EXPECT_EQ(ours.GetHandle(), static_cast<uint16_t>(record.handle << 8 | record.handle >> 8));
}

struct RealTable {
  const char* dump;       // entry point and table
  const char* table;      // the bare table, where there is one beside it
  const char* dmidecode;  // dmidecode 3.4's reading
};

class SMBIOSRealTableTest : public ::testing::TestWithParam<RealTable> {};

TEST_P(SMBIOSRealTableTest, ReadsAsDmidecodeReadsIt) {
  const RealTable& t = GetParam();
  const auto tables = Tamber_Sim::LoadSmbiosDump(kData / t.dump);
  ASSERT_TRUE(tables);
  if (t.table[0] != '\0') {
    const std::string bare = Tamber::Testing::ReadFile(kData / t.table);
    EXPECT_EQ(std::string(tables->table.begin(), tables->table.end()), bare);
  }
  const SMBIOS s(*tables);
  const std::vector<DmiRecord> records = ReadDmidecode(kData / t.dmidecode);
  ASSERT_FALSE(records.empty());

  const DmiRecord* last[5] = {};
  std::vector<const DmiRecord*> memory, others;
  for (const DmiRecord& r : records) {
    if (r.type == 0 || r.type == 1 || r.type == 2 || r.type == 4)
      last[r.type] = &r;
    else if (r.type == 17)
      memory.push_back(&r);
    else if (r.type != 241)
      others.push_back(&r);
  }

  // Every structure where dmidecode found it.
  ASSERT_EQ(s.GetOtherStructures().size(), others.size());
  for (size_t i = 0; i < others.size(); ++i) ExpectHeader(*others[i], *s.GetOtherStructures()[i]);
  ASSERT_EQ(s.GetMemoryDevices().size(), memory.size());

  ASSERT_EQ(s.GetBIOS() != nullptr, last[0] != nullptr);
  if (const BIOSInformation* bios = s.GetBIOS()) {
    ExpectHeader(*last[0], *bios);
    ExpectString(*last[0], "Vendor", bios->GetVendor());
    ExpectString(*last[0], "Version", bios->GetVersion());
    ExpectString(*last[0], "Release Date", bios->GetDate());
  }
  ASSERT_EQ(s.GetSystem() != nullptr, last[1] != nullptr);
  if (const SystemInformation* system = s.GetSystem()) {
    ExpectHeader(*last[1], *system);
    ExpectString(*last[1], "Manufacturer", system->GetManufacturerName());
    ExpectString(*last[1], "Product Name", system->GetProductName());
    ExpectString(*last[1], "Version", system->GetVersion());
    ExpectString(*last[1], "Serial Number", system->GetSerialNumber());
    ExpectString(*last[1], "Family", system->GetFamily());
  }
  ASSERT_EQ(s.GetBoard() != nullptr, last[2] != nullptr);
  if (const BaseBoardInformation* board = s.GetBoard()) {
    ExpectHeader(*last[2], *board);
    ExpectString(*last[2], "Manufacturer", board->GetManufacturerName());
    ExpectString(*last[2], "Product Name", board->GetProductName());
    ExpectString(*last[2], "Version", board->GetVersion());
    ExpectString(*last[2], "Serial Number", board->GetSerialNumber());
  }
  EXPECT_EQ(s.GetBoardModel(), kBoardNotRecognised);

  ASSERT_EQ(s.GetProcessor() != nullptr, last[4] != nullptr);
  if (const ProcessorInformation* cpu = s.GetProcessor()) {
    const DmiRecord& r = *last[4];
    ExpectHeader(r, *cpu);
    ExpectString(r, "Manufacturer", cpu->GetManufacturerName());
    ExpectString(r, "Version", cpu->GetVersion());
    EXPECT_EQ(cpu->GetExternalClock(), Number(r.Field("External Clock")));
    // dmidecode shows the counts from version 2.5 on and, for 255, the
    // 16-bit counts of version 3.
    const std::pair<const char*, uint8_t> counts[] = {{"Core Count", cpu->GetCoreCount()},
                                                      {"Core Enabled", cpu->GetCoreEnabled()},
                                                      {"Thread Count", cpu->GetThreadCount()}};
    for (const auto& [key, ours] : counts) {
      if (const std::string* theirs = r.Field(key)) {
        EXPECT_TRUE(ours == Number(theirs) || (ours == 0xFF && Number(theirs) >= 0xFF)) << key;
      } else {
        EXPECT_TRUE(ours == 0 || r.length < 0x28) << key;
      }
    }
  }

  uint64_t total_kb = 0;
  for (size_t i = 0; i < memory.size(); ++i) {
    const DmiRecord& r = *memory[i];
    const MemoryDevice& d = *s.GetMemoryDevices()[i];
    SCOPED_TRACE(Tamber::Text::Format("memory device %zu", i));
    ExpectHeader(r, d);
    ExpectString(r, "Locator", d.GetDeviceLocator());
    ExpectString(r, "Bank Locator", d.GetBankLocator());
    ExpectString(r, "Manufacturer", d.GetManufacturerName());
    ExpectString(r, "Serial Number", d.GetSerialNumber());
    ExpectString(r, "Part Number", d.GetPartNumber());
    ASSERT_NE(r.Field("Size"), nullptr);
    EXPECT_EQ(OurSizeKb(d), SizeKb(*r.Field("Size"))) << *r.Field("Size");
    if (d.GetSpeed() != 0xFFFF) {
      EXPECT_EQ(d.GetSpeed(), Number(r.Field("Speed")));
    }
    if (SizeKb(*r.Field("Size")) > 0) total_kb += static_cast<uint64_t>(SizeKb(*r.Field("Size")));
  }
  // Every table here is version 2.7 or later, so extended sizes count.
  EXPECT_EQ(s.GetMemoryTotal(), total_kb);
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, SMBIOSRealTableTest,
    ::testing::Values(
        RealTable{"jrgerber-smbios-lib/jeffgerlap_3_2_0.dumpbin", "jrgerber-smbios-lib/jeffgerlap_3_2_0.table",
                  "jrgerber-smbios-lib/jeffgerlap_3_2_0.dmidecode.txt"},
        RealTable{"siderolabs-go-smbios/ASRock-Single-Ryzen.dumpbin", "siderolabs-go-smbios/ASRock-Single-Ryzen.dmi",
                  "siderolabs-go-smbios/ASRock-Single-Ryzen.dmidecode.txt"},
        RealTable{"siderolabs-go-smbios/Beelink-EQ12.dmi", "", "siderolabs-go-smbios/Beelink-EQ12.dmidecode.txt"},
        RealTable{"siderolabs-go-smbios/Dell-PowerEdge-R630-Dual-Xeon.dumpbin",
                  "siderolabs-go-smbios/Dell-PowerEdge-R630-Dual-Xeon.dmi",
                  "siderolabs-go-smbios/Dell-PowerEdge-R630-Dual-Xeon.dmidecode.txt"},
        RealTable{"siderolabs-go-smbios/HyperV.dumpbin", "siderolabs-go-smbios/HyperV.dmi",
                  "siderolabs-go-smbios/HyperV.dmidecode.txt"},
        RealTable{"siderolabs-go-smbios/SuperMicro-Dual-Xeon.dumpbin", "siderolabs-go-smbios/SuperMicro-Dual-Xeon.dmi",
                  "siderolabs-go-smbios/SuperMicro-Dual-Xeon.dmidecode.txt"},
        RealTable{"siderolabs-go-smbios/SuperMicro-Quad-Opteron.dumpbin",
                  "siderolabs-go-smbios/SuperMicro-Quad-Opteron.dmi",
                  "siderolabs-go-smbios/SuperMicro-Quad-Opteron.dmidecode.txt"}),
    [](const auto& info) {
      std::string name = fs::path(info.param.dump).stem().string();
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Firmware that lists its flash ROM as a memory device: a non-volatile
// device (ROM, flash, EEPROM, FEPROM, EPROM) is not system memory. It sets no
// type, adds no size and fills no slot, so the summary is the one of the
// table without it. The device is put before the first real one, where a
// slot it took would move every slot bit.
TEST(SMBIOSMemorySummary, NonVolatileMemoryDevicesAreNotSystemMemory) {
  const auto tables = Tamber_Sim::LoadSmbiosDump(kData / "siderolabs-go-smbios/SuperMicro-Dual-Xeon.dumpbin");
  ASSERT_TRUE(tables);
  const SMBIOS real(*tables);
  ASSERT_EQ(real.GetMemoryTypeName(), "DDR3");
  ASSERT_GT(real.GetMemoryTotal(), 0u);

  // The first memory device's place and bytes (formatted area and strings).
  const std::vector<uint8_t>& table = tables->table;
  size_t at = 0, first = 0, first_end = 0;
  while (at + 4 <= table.size()) {
    size_t next = at + table[at + 1];
    while (next + 1 < table.size() && !(table[next] == 0 && table[next + 1] == 0)) ++next;
    next += 2;
    if (table[at] == 17) {
      first = at;
      first_end = next;
      break;
    }
    at = next;
  }
  ASSERT_NE(first_end, 0u);
  ASSERT_GE(table[first + 1], 0x13);

  for (const uint8_t type : {0x08, 0x09, 0x0A, 0x0B, 0x0C}) {  // ROM, flash, EEPROM, FEPROM, EPROM
    SCOPED_TRACE(static_cast<int>(type));
    std::vector<uint8_t> device(table.begin() + static_cast<std::ptrdiff_t>(first),
                                table.begin() + static_cast<std::ptrdiff_t>(first_end));
    device[0x02] = 0xF0;  // its own handle
    device[0x03] = 0xF0;
    device[0x0C] = 16;  // 16 MB
    device[0x0D] = 0;
    device[0x12] = type;
    Tamber_Platform::SmbiosTables with_rom = *tables;
    with_rom.table.insert(with_rom.table.begin() + static_cast<std::ptrdiff_t>(first), device.begin(), device.end());
    const SMBIOS s(with_rom);
    EXPECT_EQ(s.GetMemoryDevices().size(), real.GetMemoryDevices().size() + 1);
    EXPECT_EQ(s.GetMemoryTypeName(), "DDR3");
    EXPECT_EQ(s.GetMemoryType(), real.GetMemoryType());
    EXPECT_EQ(s.GetMemoryTotal(), real.GetMemoryTotal());
    EXPECT_EQ(s.GetMemorySlotMask(), real.GetMemorySlotMask());
  }
}

}  // namespace
}  // namespace Tamber_Hardware

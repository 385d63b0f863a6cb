/*
 * Lays out SMBIOS structures byte by byte and writes or reads them as dump files. Each typed Add*
 * method fills a zeroed formatted area at fixed offsets and numbers its strings with Strings, then
 * hands both to Add, which appends the header, area and string section. Structures appear and take
 * handles in the order of the calls. BuildDump puts an entry point in front of the table, and
 * ParseSmbiosDump does the reverse, using the Linux source's entry-point parser for the version.
 */
#include "sim/smbios/table_builder.h"

#include <fstream>
#include <iterator>

#include "platform/linux/smbios_source.h"

namespace Tamber_Sim {
namespace {

// The entry point fills the first 0x20 bytes of a dump, and the table starts right after it.
constexpr uint32_t kDumpTableOffset = 0x20;

// Writes low byte first; out must already reach at + 1, since operator[] neither checks nor grows
// the vector.
void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutDword(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads `size` bytes low byte first; for example, bytes 20 00 00 00 give 0x20. The caller keeps at
// + size within bytes.
uint64_t Little(std::span<const uint8_t> bytes, size_t at, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
  return value;
}

// Numbers the strings of one structure: empty texts get 0 and take no slot.
class Strings {
 public:
  // Numbers are 1-based and in call order, and a repeated text gets a new number; for example,
  // "A", "", "B" get 1, 0, 2.
  uint8_t Number(const std::string& text) {
    if (text.empty()) return 0;
    list_.push_back(text);
    return static_cast<uint8_t>(list_.size());
  }
  std::vector<std::string> Take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
};

// A formatted area of `length` bytes (header included) as the fields after
// the header, all 0.
std::vector<uint8_t> Area(size_t length) { return std::vector<uint8_t>(length - 4, 0); }

}  // namespace

// Handles come from a counter bumped on every Add, so the first structure gets 0. The length byte
// is the area size plus the 4 header bytes.
SmbiosTableBuilder& SmbiosTableBuilder::Add(uint8_t type, std::vector<uint8_t> fields,
                                            std::vector<std::string> strings) {
  const uint16_t handle = next_handle_++;
  table_.push_back(type);
  table_.push_back(static_cast<uint8_t>(fields.size() + 4));
  table_.push_back(static_cast<uint8_t>(handle));
  table_.push_back(static_cast<uint8_t>(handle >> 8));
  table_.insert(table_.end(), fields.begin(), fields.end());
  // With no strings, this 0 and the final one make the empty string section of two 0s; with
  // strings {"A"}, the section is 'A', 0, 0.
  if (strings.empty()) table_.push_back(0);
  for (const std::string& text : strings) {
    table_.insert(table_.end(), text.begin(), text.end());
    table_.push_back(0);
  }
  table_.push_back(0);
  return *this;
}

// Offsets below are of the formatted area, header included; the vectors
// hold the area after the header, hence the "- 4".
SmbiosTableBuilder& SmbiosTableBuilder::AddBios(const std::string& vendor, const std::string& version,
                                                const std::string& date) {
  Strings strings;
  // A 0x18-byte formatted area, so 0x14 bytes follow the header; offsets this method leaves unset
  // stay 0.
  std::vector<uint8_t> f = Area(0x18);
  f[0x04 - 4] = strings.Number(vendor);
  f[0x05 - 4] = strings.Number(version);
  PutWord(f, 0x06 - 4, 0xF000);
  f[0x08 - 4] = strings.Number(date);
  f[0x09 - 4] = 0xFF;  // 16 MB and more
  return Add(0, std::move(f), strings.Take());
}

SmbiosTableBuilder& SmbiosTableBuilder::AddSystem(const std::string& manufacturer, const std::string& product,
                                                  const std::string& version, const std::string& serial,
                                                  const std::string& family) {
  Strings strings;
  // Fields not written here stay 0 in the 0x1B-byte area.
  std::vector<uint8_t> f = Area(0x1B);
  f[0x04 - 4] = strings.Number(manufacturer);
  f[0x05 - 4] = strings.Number(product);
  f[0x06 - 4] = strings.Number(version);
  f[0x07 - 4] = strings.Number(serial);
  f[0x18 - 4] = 0x06;  // woken by the power switch
  f[0x1A - 4] = strings.Number(family);
  return Add(1, std::move(f), strings.Take());
}

SmbiosTableBuilder& SmbiosTableBuilder::AddBaseboard(const std::string& manufacturer, const std::string& product,
                                                     const std::string& version, const std::string& serial) {
  Strings strings;
  std::vector<uint8_t> f = Area(0x0F);
  f[0x04 - 4] = strings.Number(manufacturer);
  f[0x05 - 4] = strings.Number(product);
  f[0x06 - 4] = strings.Number(version);
  f[0x07 - 4] = strings.Number(serial);
  f[0x09 - 4] = 0x09;  // a hosting board, replaceable
  f[0x0D - 4] = 0x0A;  // motherboard
  return Add(2, std::move(f), strings.Take());
}

SmbiosTableBuilder& SmbiosTableBuilder::AddProcessor(const Processor& p) {
  Strings strings;
  std::vector<uint8_t> f = Area(0x30);
  f[0x04 - 4] = strings.Number(p.socket);
  f[0x05 - 4] = 0x03;  // central processor
  f[0x06 - 4] = 0xC6;  // Core i7
  f[0x07 - 4] = strings.Number(p.manufacturer);
  f[0x10 - 4] = strings.Number(p.version);
  PutWord(f, 0x12 - 4, p.external_clock_mhz);
  PutWord(f, 0x14 - 4, p.max_speed_mhz);
  PutWord(f, 0x16 - 4, p.current_speed_mhz);
  f[0x18 - 4] = 0x41;  // populated, enabled
  f[0x19 - 4] = p.upgrade;
  PutWord(f, 0x1A - 4, 0xFFFF);
  PutWord(f, 0x1C - 4, 0xFFFF);
  PutWord(f, 0x1E - 4, 0xFFFF);
  f[0x23 - 4] = p.core_count;
  f[0x24 - 4] = p.core_enabled;
  f[0x25 - 4] = p.thread_count;
  // The same value as the one-byte field at 0x06, written again as a word.
  PutWord(f, 0x28 - 4, 0xC6);
  // The counts are written again as words after their one-byte copies at 0x23 to 0x25.
  PutWord(f, 0x2A - 4, p.core_count);
  PutWord(f, 0x2C - 4, p.core_enabled);
  PutWord(f, 0x2E - 4, p.thread_count);
  return Add(4, std::move(f), strings.Take());
}

SmbiosTableBuilder& SmbiosTableBuilder::AddMemoryDevice(const MemoryDevice& d) {
  Strings strings;
  std::vector<uint8_t> f = Area(0x28);
  PutWord(f, 0x04 - 4, 0x1000);  // the memory array
  PutWord(f, 0x06 - 4, 0xFFFE);  // no error information
  PutWord(f, 0x08 - 4, 64);
  PutWord(f, 0x0A - 4, 64);
  PutWord(f, 0x0C - 4, d.size);
  f[0x0E - 4] = 0x09;  // DIMM
  f[0x10 - 4] = strings.Number(d.device_locator);
  f[0x11 - 4] = strings.Number(d.bank_locator);
  f[0x12 - 4] = d.memory_type;
  PutWord(f, 0x13 - 4, 0x0080);  // synchronous
  PutWord(f, 0x15 - 4, d.speed_mhz);
  f[0x17 - 4] = strings.Number(d.manufacturer);
  f[0x18 - 4] = strings.Number(d.serial_number);
  f[0x1A - 4] = strings.Number(d.part_number);
  PutDword(f, 0x1C - 4, d.extended_size);
  PutWord(f, 0x20 - 4, d.speed_mhz);
  // A length from 4 up to 0x27 cuts the area to length - 4 bytes; for example, 0x1C keeps 0x18
  // bytes and drops the extended size and the second speed. Any other length keeps the full
  // 0x28-byte area.
  if (d.length >= 4 && d.length < 0x28) f.resize(d.length - 4);
  return Add(17, std::move(f), strings.Take());
}

SmbiosTableBuilder& SmbiosTableBuilder::AddOemVariant(uint8_t variant) {
  // Has no strings, so Add ends it with two 0s.
  std::vector<uint8_t> f = Area(0x0C);
  f[0x08 - 4] = variant;
  return Add(241, std::move(f));
}

// An empty area, so its length byte is 4.
SmbiosTableBuilder& SmbiosTableBuilder::AddEnd() { return Add(127, {}); }

// Adds no header and takes no handle, so next_handle_ and the structure count in a "_SM_" dump do
// not include these bytes.
SmbiosTableBuilder& SmbiosTableBuilder::AddBytes(const std::vector<uint8_t>& bytes) {
  table_.insert(table_.end(), bytes.begin(), bytes.end());
  return *this;
}

Tamber_Platform::SmbiosTables SmbiosTableBuilder::Build() const {
  Tamber_Platform::SmbiosTables tables;
  tables.major_version = major_;
  tables.minor_version = minor_;
  tables.table = table_;
  return tables;
}

std::vector<uint8_t> SmbiosTableBuilder::BuildDump() const {
  std::vector<uint8_t> dump(kDumpTableOffset, 0);
  if (major_ >= 3) {
    const char anchor[] = "_SM3_";
    std::copy(anchor, anchor + 5, dump.begin());
    // The length of the 64-bit entry point.
    dump[0x06] = 0x18;
    dump[0x07] = major_;
    dump[0x08] = minor_;
    dump[0x0A] = 0x01;  // entry point revision
    // The table's maximum size; the 64-bit address field at 0x10 gets only its low four bytes
    // written, and the rest stays 0.
    PutDword(dump, 0x0C, static_cast<uint32_t>(table_.size()));
    PutDword(dump, 0x10, kDumpTableOffset);
  } else {
    const char anchor[] = "_SM_";
    std::copy(anchor, anchor + 4, dump.begin());
    // The length of the 32-bit entry point.
    dump[0x05] = 0x1F;
    dump[0x06] = major_;
    dump[0x07] = minor_;
    const char dmi[] = "_DMI_";
    std::copy(dmi, dmi + 5, dump.begin() + 0x10);
    // Only the low 16 bits of the table size fit in this field.
    PutWord(dump, 0x16, static_cast<uint16_t>(table_.size()));
    PutDword(dump, 0x18, kDumpTableOffset);
    // The structure count is the number of handles given out, that is, one per Add call.
    PutWord(dump, 0x1C, next_handle_);
    // The version packed as two nibbles; for example, 2.8 gives 0x28.
    dump[0x1E] = static_cast<uint8_t>(major_ << 4 | (minor_ & 0x0F));
  }
  dump.insert(dump.end(), table_.begin(), table_.end());
  return dump;
}

std::optional<Tamber_Platform::SmbiosTables> ParseSmbiosDump(std::span<const uint8_t> bytes) {
  Tamber_Platform::SmbiosTables tables;
  // At most the first 0x20 bytes are passed, fewer when the dump is shorter.
  const std::string entry(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), kDumpTableOffset));
  if (!Tamber_Platform::Linux::SmbiosSource::ParseEntryPoint(entry, tables)) return std::nullopt;

  uint64_t address = 0, length = 0;
  if (entry.compare(0, 5, "_SM3_") == 0) {
    length = Little(bytes, 0x0C, 4);
    address = Little(bytes, 0x10, 8);
    // Only the 64-bit form has its maximum size cut to the bytes after the address; for example, a
    // 100-byte dump with address 0x20 and size 80 keeps 68 bytes.
    if (address <= bytes.size()) length = std::min<uint64_t>(length, bytes.size() - address);
  } else {
    // The 32-bit form's length is not cut, so a table longer than the dump fails below.
    length = Little(bytes, 0x16, 2);
    address = Little(bytes, 0x18, 4);
  }
  // Checks the address first so that bytes.size() - address cannot underflow.
  if (address > bytes.size() || length > bytes.size() - address) return std::nullopt;
  tables.table.assign(bytes.begin() + static_cast<ptrdiff_t>(address),
                      bytes.begin() + static_cast<ptrdiff_t>(address + length));
  return tables;
}

// Gives nothing when the file cannot be opened; otherwise the whole file is read as binary bytes
// and parsed.
std::optional<Tamber_Platform::SmbiosTables> LoadSmbiosDump(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseSmbiosDump(bytes);
}

}  // namespace Tamber_Sim

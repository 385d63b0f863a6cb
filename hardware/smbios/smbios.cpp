/*
 * Turns a raw SMBIOS table into typed records and a few derived values. Parse walks the table one
 * structure at a time and collects each string area. It passes every Structure to File, which
 * wraps it by type code. For BIOS, system, baseboard and processor the later structure replaces
 * the earlier one, memory devices and other types are appended in order, and the board model, OEM
 * digit and memory summary are updated along the way. The process-wide reader is created lazily
 * under a mutex, with an atomic pointer for lock-free reads, and Release deletes it. GetReport
 * formats what was filed and then a hex dump of the table.
 */
#include "hardware/smbios/smbios.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "common/text.h"
#include "hardware/smbios/identification.h"

namespace Tamber_Hardware {
namespace {

constexpr uint8_t kTypeBios = 0;
constexpr uint8_t kTypeSystem = 1;
constexpr uint8_t kTypeBaseBoard = 2;
constexpr uint8_t kTypeProcessor = 4;
constexpr uint8_t kTypeMemoryDevice = 17;
constexpr uint8_t kTypeOem = 241;
constexpr uint8_t kTypeEnd = 127;
constexpr size_t kHeaderSize = 4;
constexpr uint8_t kOemDigitOffset = 8;
constexpr uint8_t kMemoryTypeDdr3 = 24;

// The atomic lets GetInstance hand out an existing reader without taking the mutex, and the mutex
// serialises creation against Release.
struct Instance {
  std::mutex lock;  // creation and release
  std::atomic<SMBIOS*> reader{nullptr};
};

Instance& TheInstance() {
  static Instance instance;
  return instance;
}

// A firmware string: each byte is one character.
std::string WidenBytes(const uint8_t* begin, const uint8_t* end) {
  // Each byte becomes one char16_t code unit of the same value, so byte 0xE9 becomes U+00E9, which
  // is two bytes in the resulting UTF-8.
  return Tamber::Text::Utf16ToUtf8(std::u16string(begin, end));
}

}  // namespace

// --- Structures ---------------------------------------------------------------

Structure::Structure(uint8_t type, uint16_t handle, std::vector<uint8_t> formatted, std::vector<std::string> strings)
    : type_(type), handle_(handle), data_(std::move(formatted)), strings_(std::move(strings)) {}

std::string Structure::GetString(uint8_t offset) const {
  if (offset >= data_.size()) return {};
  const uint8_t number = data_[offset];
  // String numbers count from 1: a byte of 2 selects strings_[1], and 0 means the field has no
  // string.
  if (number == 0 || number > strings_.size()) return {};
  return strings_[number - 1];
}

uint8_t Structure::GetByte(uint8_t offset) const { return data_.size() > offset ? data_[offset] : 0; }

uint16_t Structure::GetWord(uint8_t offset) const {
  if (data_.size() <= static_cast<size_t>(offset) + 1) return 0;
  // Little-endian: bytes 0x34 then 0x12 give 0x1234.
  return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
}

uint32_t Structure::GetDword(uint8_t offset) const {
  if (data_.size() <= static_cast<size_t>(offset) + 3) return 0;
  return static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
         static_cast<uint32_t>(data_[offset + 2]) << 16 | static_cast<uint32_t>(data_[offset + 3]) << 24;
}

BIOSInformation::BIOSInformation(Structure structure)
    : Structure(std::move(structure)), vendor_(GetString(0x04)), version_(GetString(0x05)), date_(GetString(0x08)) {}

SystemInformation::SystemInformation(Structure structure)
    : Structure(std::move(structure)),
      manufacturer_(GetString(0x04)),
      product_(GetString(0x05)),
      version_(GetString(0x06)),
      serial_(GetString(0x07)),
      family_(GetString(0x1A)) {}

BaseBoardInformation::BaseBoardInformation(Structure structure)
    : Structure(std::move(structure)),
      manufacturer_(GetString(0x04)),
      product_(GetString(0x05)),
      version_(GetString(0x06)),
      serial_(GetString(0x07)) {}

ProcessorInformation::ProcessorInformation(Structure structure)
    : Structure(std::move(structure)),
      manufacturer_(GetString(0x07)),
      version_(GetString(0x10)),
      upgrade_(GetByte(0x19)),
      core_count_(GetByte(0x23)),
      core_enabled_(GetByte(0x24)),
      thread_count_(GetByte(0x25)),
      external_clock_(GetWord(0x12)) {}

MemoryDevice::MemoryDevice(Structure structure)
    : Structure(std::move(structure)),
      size_(GetWord(0x0C)),
      speed_(GetWord(0x15)),
      extended_size_(GetDword(0x1C)),
      device_locator_(GetString(0x10)),
      bank_locator_(GetString(0x11)),
      manufacturer_(GetString(0x17)),
      serial_(GetString(0x18)),
      part_number_(GetString(0x1A)) {}

std::string SMBIOSVersion::ToString() const { return Tamber::Text::Format("%d.%d", major_, minor_); }

// --- The reader ---------------------------------------------------------------

SMBIOS* SMBIOS::GetInstance() {
  Instance& instance = TheInstance();
  // Fast path: once a reader exists it is returned without locking.
  if (SMBIOS* reader = instance.reader.load()) return reader;
  std::lock_guard<std::mutex> guard(instance.lock);
  // Checked again under the lock, because another thread may have created the reader between the
  // first load and the lock.
  if (instance.reader.load() == nullptr) {
    Tamber_Platform::SmbiosTables tables;
    // No tables from the platform: a reader that holds nothing.
    instance.reader = Tamber_Platform::Smbios().Read(tables) ? new SMBIOS(tables) : new SMBIOS();
  }
  return instance.reader.load();
}

bool SMBIOS::HasInstance() { return TheInstance().reader.load() != nullptr; }

void SMBIOS::Release() {
  Instance& instance = TheInstance();
  std::lock_guard<std::mutex> guard(instance.lock);
  // The exchange clears the pointer and yields the old one in a single step, and deleting null
  // does nothing when no reader exists.
  delete instance.reader.exchange(nullptr);
}

SMBIOS::SMBIOS(const Tamber_Platform::SmbiosTables& tables) {
  // A refused table leaves table_ empty and the version at 0.0, so version_ stays null and Parse
  // returns at once.
  if (tables.table.size() >= kMaxTableSize) {
    std::fputs("Return global_buffer would overflow.  Abort initialization of raw SMBIOS data.\n", stdout);
    std::fflush(stdout);
  } else {
    table_ = tables.table;
    major_ = tables.major_version;
    minor_ = tables.minor_version;
  }
  if (major_ > 0 || minor_ > 0) version_ = std::make_unique<SMBIOSVersion>(major_, minor_);
  Parse();
}

SMBIOS::~SMBIOS() = default;

void SMBIOS::Parse() {
  const size_t size = table_.size();
  // This also guards the read of bytes[0]; a table of exactly 4 bytes is not parsed either.
  if (size <= kHeaderSize) return;
  const uint8_t* bytes = table_.data();
  size_t offset = 0;
  // A table whose first byte is 127 files nothing. Otherwise the type is reread at the top of each
  // pass, so the type 127 end structure is itself filed (into others_) before the loop stops.
  uint8_t type = bytes[0];
  while (type != kTypeEnd) {
    // The loop only comes here with a whole header inside the table.
    type = bytes[offset];
    const uint8_t length = bytes[offset + 1];
    const uint16_t handle = static_cast<uint16_t>(bytes[offset + 2] << 8 | bytes[offset + 3]);
    // Stopping here keeps every structure filed so far.
    if (length < kHeaderSize || offset + length > size) return;

    // The string area: a first 0 means no strings; then strings up to each 0
    // until an empty one; the final 0 ends the area.
    size_t next = offset + length;
    // Example: after the formatted area, "A\0B\0\0" yields "A" and "B", and the final ++next steps
    // past the last 0. An empty area "\0\0" has its first 0 skipped here and its second skipped by
    // the ++next.
    if (next < size && bytes[next] == 0) ++next;
    std::vector<std::string> strings;
    while (next < size && bytes[next] != 0) {
      size_t end = next;
      while (end < size && bytes[end] != 0) ++end;
      strings.push_back(WidenBytes(bytes + next, bytes + end));
      next = end + 1;
    }
    ++next;

    File(Structure(type, handle, std::vector<uint8_t>(bytes + offset, bytes + offset + length), std::move(strings)));
    // The loop continues only while at least five bytes remain from next, so the next header read
    // stays in bounds. With size 100, next 95 goes on and next 96 stops.
    if (next + kHeaderSize >= size) return;
    offset = next;
  }
}

void SMBIOS::File(Structure structure) {
  switch (structure.GetType()) {
    case kTypeBios:
      bios_ = std::make_unique<BIOSInformation>(std::move(structure));
      break;
    case kTypeSystem:
      system_ = std::make_unique<SystemInformation>(std::move(structure));
      break;
    case kTypeBaseBoard:
      board_ = std::make_unique<BaseBoardInformation>(std::move(structure));
      // The model follows the product string of the last type 2 structure.
      board_model_ = Identification::GetModel(board_->GetProductName());
      break;
    case kTypeProcessor:
      processor_ = std::make_unique<ProcessorInformation>(std::move(structure));
      break;
    case kTypeMemoryDevice:
      memory_devices_.push_back(std::make_unique<MemoryDevice>(std::move(structure)));
      AddToMemorySummary(*memory_devices_.back());
      break;
    case kTypeOem:
      // A length above 8 guarantees that the byte at offset 8 exists.
      if (structure.GetLength() > kOemDigitOffset) {
        // Only a decimal digit is a variant number.
        const uint8_t digit = structure.GetData()[kOemDigitOffset];
        // '3' gives 3; a non-digit such as 'A' gives 0, the same as '0'. Each type 241 structure
        // overwrites the previous value.
        oem_digit_ = digit >= '0' && digit <= '9' ? static_cast<uint32_t>(digit - '0') : 0;
      }
      break;
    default:
      // Includes the type 127 end structure and any type without its own class.
      others_.push_back(std::make_unique<Structure>(std::move(structure)));
      break;
  }
}

namespace {

// Memory types of the devices that are not system memory: ROM, flash,
// EEPROM, FEPROM and EPROM. Some firmware lists its flash ROM among the
// memory devices.
bool NonVolatile(uint8_t type) { return type >= 0x08 && type <= 0x0C; }

}  // namespace

void SMBIOS::AddToMemorySummary(const MemoryDevice& device) {
  // Not a memory slot: no type, no size, no slot bit.
  if (device.GetLength() >= 19 && NonVolatile(device.GetData()[0x12])) return;
  const uint16_t size = device.GetSize();
  const uint32_t extended = device.GetExtendedSize();
  const uint8_t bit = memory_slot_bit_;
  // The bit advances for every counted device, even an empty one, so bit n follows table order.
  // After eight devices it shifts out to 0 and later devices leave the mask unchanged.
  memory_slot_bit_ = static_cast<uint8_t>(memory_slot_bit_ << 1);
  if (size == 0 && extended == 0) return;
  memory_slot_mask_ |= bit;

  if (device.GetLength() >= 19) {
    const uint8_t type = device.GetData()[0x12];
    // Codes 1 and 2 leave the earlier value in place, so the last device with another code wins. A
    // device too short to carry a type resets the value to 0.
    if (type != 1 && type != 2) memory_type_ = type;
  } else {
    memory_type_ = 0;
  }

  // 0xFFFF means unknown and adds nothing.
  if (size == 0 || size == 0xFFFF) return;
  if (size == 0x7FFF) {
    // The extended size field exists from version 2.7 on.
    if (major_ > 2 || (major_ == 2 && minor_ >= 7)) memory_total_kb_ += static_cast<uint64_t>(extended) * 1024;
    return;
  }
  const uint64_t amount = size & 0x7FFF;
  // 0x2000 gives 8192 MB, adding 8388608 KB; 0x8200 has bit 15 set and adds 512 KB.
  memory_total_kb_ += (size & 0x8000) != 0 ? amount : amount * 1024;
}

std::string SMBIOS::GetMemoryTypeName() const { return memory_type_ == kMemoryTypeDdr3 ? "DDR3" : ""; }

void SMBIOS::GetReport(std::string& report) const {
  using Tamber::Text::AppendFormat;
  // Each section appears only when its record was filed.
  if (version_) report += "SMBIOS Version: " + version_->ToString() + "\n\n";
  if (bios_) {
    report += "BIOS Verdor: " + bios_->GetVendor() + "\n";
    report += "BIOS Version: " + bios_->GetVersion() + "\n\n";
  }
  if (system_) {
    report += "System Manufacturer: " + system_->GetManufacturerName() + "\n";
    report += "System Name: " + system_->GetProductName() + "\n";
    report += "System Version: " + system_->GetVersion() + "\n\n";
  }
  if (board_) {
    report += "Mainboard Manufacturer: " + board_->GetManufacturerName() + "\n";
    report += "Mainboard Name: " + board_->GetProductName() + "\n";
    report += "Mainboard Version: " + board_->GetVersion() + "\n\n";
  }
  if (processor_) {
    report += "Processor Manufacturer: " + processor_->GetManufacturerName() + "\n";
    report += "Processor Version: " + processor_->GetVersion() + "\n";
    AppendFormat(report, "Processor Core Count: %d\n", processor_->GetCoreCount());
    AppendFormat(report, "Processor Core Enabled: %d\n", processor_->GetCoreEnabled());
    AppendFormat(report, "Processor Thread Count: %d\n", processor_->GetThreadCount());
    AppendFormat(report, "Processor External Clock: %d Mhz\n\n", processor_->GetExternalClock());
  }
  for (size_t i = 0; i < memory_devices_.size(); ++i) {
    const MemoryDevice& device = *memory_devices_[i];
    const int n = static_cast<int>(i);
    AppendFormat(report, "Memory Device [%d] Manufacturer: %s\n", n, device.GetManufacturerName().c_str());
    AppendFormat(report, "Memory Device [%d] Part Number: %s\n", n, device.GetPartNumber().c_str());
    AppendFormat(report, "Memory Device [%d] Device Locator: %s\n", n, device.GetDeviceLocator().c_str());
    AppendFormat(report, "Memory Device [%d] Bank Locator: %s\n", n, device.GetBankLocator().c_str());
    AppendFormat(report, "Memory Device [%d] Speed: %d MHz\n\n", n, device.GetSpeed());
  }
  if (!table_.empty()) {
    report += "SMBIOS Table\n\n";
    report += "       00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n";
    for (size_t i = 0; i < table_.size(); ++i) {
      // Every 16 bytes a new row starts with its offset in hex, right-aligned in four columns, so
      // byte 32 opens the row "  20".
      if (i % 16 == 0) AppendFormat(report, "\n%4X   ", static_cast<unsigned>(i));
      AppendFormat(report, "%02X ", table_[i]);
    }
    report += "\n\n";
  }
}

}  // namespace Tamber_Hardware

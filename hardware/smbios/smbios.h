#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/types.h"
#include "platform/platform.h"

namespace Tamber_Hardware {

// One SMBIOS structure: its header, a copy of its formatted area and its
// strings. Strings are texts in which each byte of the firmware's string
// stands for one character (Latin-1), kept as UTF-8.
class Structure {
 public:
  Structure(uint8_t type, uint16_t handle, std::vector<uint8_t> formatted, std::vector<std::string> strings);
  virtual ~Structure() = default;

  uint8_t GetType() const { return type_; }
  // Header bytes 2 and 3 as byte 2 << 8 | byte 3: the reverse of the
  // standard's little-endian order.
  uint16_t GetHandle() const { return handle_; }
  // The formatted area, header included (GetLength bytes).
  const std::vector<uint8_t>& GetData() const { return data_; }
  uint8_t GetLength() const { return static_cast<uint8_t>(data_.size()); }
  const std::vector<std::string>& GetStrings() const { return strings_; }

  // The string whose number is the byte at `offset` of the formatted area;
  // empty when the offset is beyond the area, the number is 0 or there is no
  // such string.
  std::string GetString(uint8_t offset) const;

 protected:
  // Fields beyond the formatted area read 0. A byte needs length > offset, a
  // word length > offset + 1, a dword length > offset + 3 (little-endian).
  uint8_t GetByte(uint8_t offset) const;
  uint16_t GetWord(uint8_t offset) const;
  uint32_t GetDword(uint8_t offset) const;

 private:
  uint8_t type_;
  uint16_t handle_;
  std::vector<uint8_t> data_;
  std::vector<std::string> strings_;
};

// Type 0.
class BIOSInformation : public Structure {
 public:
  explicit BIOSInformation(Structure structure);
  const std::string& GetVendor() const { return vendor_; }
  const std::string& GetVersion() const { return version_; }
  const std::string& GetDate() const { return date_; }

 private:
  std::string vendor_, version_, date_;
};

// Type 1.
class SystemInformation : public Structure {
 public:
  explicit SystemInformation(Structure structure);
  const std::string& GetManufacturerName() const { return manufacturer_; }
  const std::string& GetProductName() const { return product_; }
  const std::string& GetVersion() const { return version_; }
  const std::string& GetSerialNumber() const { return serial_; }
  const std::string& GetFamily() const { return family_; }

 private:
  std::string manufacturer_, product_, version_, serial_, family_;
};

// Type 2.
class BaseBoardInformation : public Structure {
 public:
  explicit BaseBoardInformation(Structure structure);
  const std::string& GetManufacturerName() const { return manufacturer_; }
  const std::string& GetProductName() const { return product_; }
  const std::string& GetVersion() const { return version_; }
  const std::string& GetSerialNumber() const { return serial_; }

 private:
  std::string manufacturer_, product_, version_, serial_;
};

// Type 4.
class ProcessorInformation : public Structure {
 public:
  explicit ProcessorInformation(Structure structure);
  const std::string& GetManufacturerName() const { return manufacturer_; }
  const std::string& GetVersion() const { return version_; }
  uint8_t GetUpgrade() const { return upgrade_; }
  uint8_t GetCoreCount() const { return core_count_; }
  uint8_t GetCoreEnabled() const { return core_enabled_; }
  uint8_t GetThreadCount() const { return thread_count_; }
  // MHz.
  uint16_t GetExternalClock() const { return external_clock_; }

 private:
  std::string manufacturer_, version_;
  uint8_t upgrade_ = 0, core_count_ = 0, core_enabled_ = 0, thread_count_ = 0;
  uint16_t external_clock_ = 0;
};

// Type 17.
class MemoryDevice : public Structure {
 public:
  explicit MemoryDevice(Structure structure);
  // The size word: 0 none, 0xFFFF unknown, 0x7FFF see the extended size
  // (MB); otherwise the low 15 bits in MB, or in KB when bit 15 is set.
  uint16_t GetSize() const { return size_; }
  uint32_t GetExtendedSize() const { return extended_size_; }
  // MHz (MT/s).
  uint16_t GetSpeed() const { return speed_; }
  const std::string& GetDeviceLocator() const { return device_locator_; }
  const std::string& GetBankLocator() const { return bank_locator_; }
  const std::string& GetManufacturerName() const { return manufacturer_; }
  const std::string& GetSerialNumber() const { return serial_; }
  const std::string& GetPartNumber() const { return part_number_; }

 private:
  uint16_t size_ = 0, speed_ = 0;
  uint32_t extended_size_ = 0;
  std::string device_locator_, bank_locator_, manufacturer_, serial_, part_number_;
};

// The SMBIOS version the firmware declares.
class SMBIOSVersion {
 public:
  SMBIOSVersion(int major, int minor) : major_(major), minor_(minor) {}
  int GetMajor() const { return major_; }
  int GetMinor() const { return minor_; }
  // "%d.%d".
  std::string ToString() const;

 private:
  int major_, minor_;
};

// The firmware's SMBIOS tables: typed records of the BIOS, system,
// baseboard, processor and memory devices, the other structures, and the
// values the rest of the system keys on (board model, OEM digit, memory
// summary).
//
// The process-wide instance reads the platform's SMBIOS source once; a
// reader can also be built on any bytes (a table of a file, a test, a fuzz
// input). Parsing never reads outside the table: a structure shorter than
// its 4-byte header or running past the end stops it, and what was filed
// before stays.
class SMBIOS {
 public:
  // Tables of this size or more are refused, with a message on standard
  // output.
  static constexpr size_t kMaxTableSize = 64000;

  // The process-wide instance, created and loaded on first use.
  static SMBIOS* GetInstance();
  // Whether the process-wide instance exists (never makes one).
  static bool HasInstance();
  // Destroys the instance when one exists.
  static void Release();

  // A reader of the given tables (the same rules as the instance's load).
  explicit SMBIOS(const Tamber_Platform::SmbiosTables& tables);
  virtual ~SMBIOS();

  SMBIOS(const SMBIOS&) = delete;
  SMBIOS& operator=(const SMBIOS&) = delete;

  BoardModel GetBoardModel() const { return board_model_; }
  uint32_t GetOemDigit() const { return oem_digit_; }

  // Null when the tables held no structure of the type (the last one wins).
  const BIOSInformation* GetBIOS() const { return bios_.get(); }
  const SystemInformation* GetSystem() const { return system_.get(); }
  const BaseBoardInformation* GetBoard() const { return board_.get(); }
  const ProcessorInformation* GetProcessor() const { return processor_.get(); }
  // Every type 17 structure, in table order.
  const std::vector<std::unique_ptr<MemoryDevice>>& GetMemoryDevices() const { return memory_devices_; }
  // Every structure of another type except 241, in table order.
  const std::vector<std::unique_ptr<Structure>>& GetOtherStructures() const { return others_; }
  // Null when the version was not read (0.0).
  const SMBIOSVersion* GetVersion() const { return version_.get(); }

  // The raw table (empty when none was read).
  const std::vector<uint8_t>& GetTable() const { return table_; }

  // Bit n set: the n-th memory device (table order, from 0, up to 7) has a
  // size.
  uint8_t GetMemorySlotMask() const { return memory_slot_mask_; }
  // The SMBIOS memory type code (2 until a device says otherwise).
  uint8_t GetMemoryType() const { return memory_type_; }
  // "DDR3" for type 24, otherwise empty.
  std::string GetMemoryTypeName() const;
  // Kilobytes of the populated devices.
  uint64_t GetMemoryTotal() const { return memory_total_kb_; }

  // Appends the SMBIOS section of the report.
  void GetReport(std::string& report) const;

 protected:
  // An empty reader: no tables. For test doubles.
  SMBIOS() = default;

  BoardModel board_model_ = kBoardNotRecognised;
  uint32_t oem_digit_ = 0;

 private:
  void Parse();
  void File(Structure structure);
  void AddToMemorySummary(const MemoryDevice& device);

  uint8_t major_ = 0;
  uint8_t minor_ = 0;
  std::vector<uint8_t> table_;
  std::unique_ptr<BIOSInformation> bios_;
  std::unique_ptr<SystemInformation> system_;
  std::unique_ptr<BaseBoardInformation> board_;
  std::unique_ptr<ProcessorInformation> processor_;
  std::vector<std::unique_ptr<MemoryDevice>> memory_devices_;
  std::vector<std::unique_ptr<Structure>> others_;
  std::unique_ptr<SMBIOSVersion> version_;
  uint8_t memory_slot_mask_ = 0;
  uint8_t memory_slot_bit_ = 1;
  uint8_t memory_type_ = 2;
  uint64_t memory_total_kb_ = 0;
};

}  // namespace Tamber_Hardware

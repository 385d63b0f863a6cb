#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace Tamber_Sim {

// Builds SMBIOS structure tables for the simulated machine's firmware.
// Structures are laid out as the standard has them: a 4-byte header (type,
// length, little-endian handle), the formatted area, then the strings, each
// ended by a 0, and one more 0 (two 0s when there are none). Handles count
// up from 0. String fields name their string by number; an empty text gets
// number 0 (no string), as firmware writes it.
class SmbiosTableBuilder {
 public:
  struct Processor {
    std::string socket = "CPU 1";
    std::string manufacturer = "Intel(R) Corporation";
    std::string version;
    uint16_t external_clock_mhz = 100;
    uint16_t max_speed_mhz = 0;
    uint16_t current_speed_mhz = 0;
    uint8_t upgrade = 0x01;  // other
    uint8_t core_count = 0;
    uint8_t core_enabled = 0;
    uint8_t thread_count = 0;
  };

  struct MemoryDevice {
    uint16_t size = 0;           // the size word (0: no module)
    uint32_t extended_size = 0;  // MB, with size 0x7FFF
    uint8_t memory_type = 0x1A;  // DDR4
    uint16_t speed_mhz = 0;
    std::string device_locator = "DIMM";
    std::string bank_locator;
    std::string manufacturer;
    std::string serial_number;
    std::string part_number;
    uint8_t length = 0x28;  // the formatted length (shorter ones drop later fields)
  };

  // The version the firmware declares with the table.
  explicit SmbiosTableBuilder(uint8_t major = 3, uint8_t minor = 2) : major_(major), minor_(minor) {}

  // Any structure: `fields` is the formatted area after the header, with
  // string numbers where it refers to `strings`.
  SmbiosTableBuilder& Add(uint8_t type, std::vector<uint8_t> fields, std::vector<std::string> strings = {});

  SmbiosTableBuilder& AddBios(const std::string& vendor, const std::string& version, const std::string& date);
  SmbiosTableBuilder& AddSystem(const std::string& manufacturer, const std::string& product,
                                const std::string& version, const std::string& serial, const std::string& family);
  SmbiosTableBuilder& AddBaseboard(const std::string& manufacturer, const std::string& product,
                                   const std::string& version = "", const std::string& serial = "");
  SmbiosTableBuilder& AddProcessor(const Processor& processor);
  SmbiosTableBuilder& AddMemoryDevice(const MemoryDevice& device);
  // The maker's type 241 structure: `variant` at offset 8 of a 12-byte area.
  SmbiosTableBuilder& AddOemVariant(uint8_t variant);
  // Type 127, the end of the table.
  SmbiosTableBuilder& AddEnd();
  // Raw bytes at the end of the table (a broken structure, padding).
  SmbiosTableBuilder& AddBytes(const std::vector<uint8_t>& bytes);

  const std::vector<uint8_t>& table() const { return table_; }
  Tamber_Platform::SmbiosTables Build() const;

  // The table in a dump file: an entry point at offset 0 ("_SM3_" for
  // version 3 and later, else "_SM_" with its "_DMI_" part) whose table
  // address is 0x20, and the table at 0x20.
  std::vector<uint8_t> BuildDump() const;

 private:
  uint8_t major_;
  uint8_t minor_;
  uint16_t next_handle_ = 0;
  std::vector<uint8_t> table_;
};

// Reads a dump file's bytes: the entry point at offset 0 (32-bit "_SM_" or
// 64-bit "_SM3_") gives the version and the table's address and length
// (dump files put the table at 0x20). Nothing when the entry point is
// neither kind or the table lies outside the bytes; a 64-bit entry point's
// maximum size is cut to the bytes there are.
std::optional<Tamber_Platform::SmbiosTables> ParseSmbiosDump(std::span<const uint8_t> bytes);
std::optional<Tamber_Platform::SmbiosTables> LoadSmbiosDump(const std::filesystem::path& path);

}  // namespace Tamber_Sim

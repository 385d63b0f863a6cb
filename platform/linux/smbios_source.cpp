/*
 * Reads the kernel's copy of the SMBIOS entry point and structure table from two files in one
 * folder. It returns the table bytes together with the version fields taken from the entry point.
 * Read fills out only when both files read and the entry point is one of the two known kinds.
 */
#include "platform/linux/smbios_source.h"

#include <fstream>
#include <iterator>

namespace Tamber_Platform::Linux {
namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Reads as raw bytes, so the table's zero bytes and string terminators are kept.
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

SmbiosSource::SmbiosSource(std::string directory) : directory_(std::move(directory)) {}

bool SmbiosSource::ParseEntryPoint(const std::string& entry, SmbiosTables& out) {
  auto byte = [&](size_t offset) { return static_cast<uint8_t>(entry[offset]); };
  // Each size check covers the furthest byte read: 0x18 bytes suffice for the 64-bit form, while
  // the 32-bit form reads offset 0x1E and so needs 0x1F.
  if (entry.size() >= 0x18 && entry.compare(0, 5, "_SM3_") == 0) {
    out.major_version = byte(0x07);
    out.minor_version = byte(0x08);
    out.dmi_revision = byte(0x09);
    return true;
  }
  if (entry.size() >= 0x1F && entry.compare(0, 4, "_SM_") == 0) {
    out.major_version = byte(0x06);
    out.minor_version = byte(0x07);
    out.dmi_revision = byte(0x1E);
    return true;
  }
  return false;
}

bool SmbiosSource::Read(SmbiosTables& out) {
  std::string entry, table;
  if (!ReadFile(directory_ + "/smbios_entry_point", entry) || !ReadFile(directory_ + "/DMI", table)) return false;
  SmbiosTables read;
  // Parsing into a local object leaves out untouched when the entry point is rejected.
  if (!ParseEntryPoint(entry, read)) return false;
  read.table.assign(table.begin(), table.end());
  out = std::move(read);
  return true;
}

}  // namespace Tamber_Platform::Linux

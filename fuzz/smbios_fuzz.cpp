// libFuzzer target: the SMBIOS reader on arbitrary tables. The first two
// bytes are the version (major, minor), the rest is the structure table.
// Every record, string and the report are touched, so the sanitizers see
// every read the parse and the accessors make.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hardware/smbios/smbios.h"

namespace {

size_t Touch(const Tamber_Hardware::Structure& s) {
  size_t sum = s.GetType() + s.GetHandle() + s.GetLength();
  for (const std::string& text : s.GetStrings()) sum += text.size();
  for (unsigned offset = 0; offset < 0x100; ++offset) sum += s.GetString(static_cast<uint8_t>(offset)).size();
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Tamber_Platform::SmbiosTables tables;
  tables.major_version = data[0];
  tables.minor_version = data[1];
  tables.table.assign(data + 2, data + size);
  const Tamber_Hardware::SMBIOS smbios(tables);

  size_t sum = smbios.GetBoardModel() + smbios.GetOemDigit() + smbios.GetMemorySlotMask() +
               smbios.GetMemoryType() + smbios.GetMemoryTotal() + smbios.GetMemoryTypeName().size();
  if (const auto* bios = smbios.GetBIOS()) sum += Touch(*bios) + bios->GetVendor().size();
  if (const auto* system = smbios.GetSystem()) sum += Touch(*system) + system->GetFamily().size();
  if (const auto* board = smbios.GetBoard()) sum += Touch(*board) + board->GetProductName().size();
  if (const auto* cpu = smbios.GetProcessor()) sum += Touch(*cpu) + cpu->GetExternalClock() + cpu->GetThreadCount();
  for (const auto& device : smbios.GetMemoryDevices()) sum += Touch(*device) + device->GetExtendedSize();
  for (const auto& other : smbios.GetOtherStructures()) sum += Touch(*other);
  std::string report;
  smbios.GetReport(report);
  sum += report.size();
  volatile size_t sink = sum;
  static_cast<void>(sink);
  return 0;
}

#pragma once

#include <string>

#include "platform/platform.h"

namespace Tamber_Platform::Linux {

// The firmware's SMBIOS tables as the kernel publishes them:
// /sys/firmware/dmi/tables/smbios_entry_point (the 32-bit "_SM_" or the
// 64-bit "_SM3_" entry point, for the version) and
// /sys/firmware/dmi/tables/DMI (the structure table).
class SmbiosSource final : public ISmbiosSource {
 public:
  // `directory` holds the two files.
  explicit SmbiosSource(std::string directory = "/sys/firmware/dmi/tables");
  bool Read(SmbiosTables& out) override;

  // Reads the version fields from an entry point; false when it is neither
  // kind or too short.
  static bool ParseEntryPoint(const std::string& entry, SmbiosTables& out);

 private:
  std::string directory_;
};

}  // namespace Tamber_Platform::Linux

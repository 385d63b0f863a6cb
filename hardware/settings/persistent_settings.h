#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "hardware/settings/file_result.h"
#include "hardware/settings/settings.h"

namespace Tamber {

// The settings store: text keys and values in memory, read from and written
// to XML settings files:
//
//   <?xml version='1.0' encoding='utf-8'?>
//   <configuration>
//     <appSettings>
//       <add key="/mainboard/name" value="..." />
//     </appSettings>
//   </configuration>
//
// Numbers are written as C-locale text: floats "%f", ints "%d", unsigned
// values "%o" (radix 8), "%u" (radix 10) or "%08Xh" (radix 16).
//
// A file whose name contains "BIOSboot.config" holds the BIOS defaults: it is
// loaded apart from the other values, and when the voltage settings (keys
// holding "voltage" or "control" in any letter case) all equal those
// defaults, saving another file leaves them out.
class PersistentSettings : public Tamber_Hardware::ISettings {
 public:
  PersistentSettings() = default;

  bool Contains(std::string_view key) const override;
  bool Remove(std::string_view key) override;

  void SetFloat(std::string_view key, float value) override;
  void SetIntRadix(std::string_view key, std::uint32_t value, int radix) override;
  void SetInt(std::string_view key, std::int32_t value) override;
  void SetString(std::string_view key, std::string_view value) override;

  // Absent key: the default. Present key: the leading number of its text,
  // 0 when there is none.
  float GetFloat(std::string_view key, float default_value) const override;
  std::uint32_t GetIntRadix(std::string_view key, std::uint32_t default_value, int radix) const override;
  std::int32_t GetInt(std::string_view key, std::int32_t default_value) const override;
  std::string GetString(std::string_view key, std::string_view default_value) const override;

  // Merges the file's entries into the store: keys in the file are set,
  // every other key keeps its value. A file that is missing, unreadable, not
  // a regular file (a FIFO or a folder is never waited on) or not well-formed
  // XML changes nothing and is reported as a failure.
  FileResult Load(const std::filesystem::path& path);

  // Writes the store to the file, replacing it whole (a failed save leaves
  // the previous file as it was). An empty store writes nothing and leaves
  // an existing file alone.
  FileResult Save(const std::filesystem::path& path);

 private:
  using Map = std::map<std::string, std::string, std::less<>>;

  // The entries a save of an ordinary settings file writes.
  Map SelectEntriesToSave() const;

  Map values_;
  Map bios_defaults_;  // from the BIOS-defaults file, kept apart from values_
};

}  // namespace Tamber

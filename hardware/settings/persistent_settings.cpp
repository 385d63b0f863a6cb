/*
 * Keeps the settings in two ordered maps of text keys and values, the ordinary values and the BIOS
 * defaults, and moves them between memory and XML files. Load reads a regular file whole and
 * parses it with pugixml. It then checks that there is a single top element and merges each
 * appSettings entry's key and value attributes into the map that the file's name selects. The
 * setters format numbers into text through SetString, and the getters parse the text back, falling
 * back to the default only when the key is absent. Save builds the configuration document from the
 * entries that SelectEntriesToSave picks and hands the text to ReplaceFile.
 */
#include "hardware/settings/persistent_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cerrno>
#include <sstream>
#include <system_error>
#include <utility>

#include "common/text.h"
#include "hardware/settings/file_replace.h"

namespace Tamber {
namespace {

constexpr std::string_view kBiosDefaultsName = "BIOSboot.config";

// The BIOS-defaults file is told by its name, wherever its folder is.
bool IsBiosDefaultsFile(const std::filesystem::path& path) {
  // The name is matched anywhere in the file name, so "old-BIOSboot.config.bak" also counts as the
  // defaults file.
  return path.filename().string().find(kBiosDefaultsName) != std::string::npos;
}

bool IsVoltageKey(std::string_view key) {
  // The key is lowered first, so "CpuVoltage" and "FanCONTROL" both match; since only a substring
  // is sought, "controller" matches too.
  const std::string lower = Text::AsciiLower(key);
  return lower.find("voltage") != std::string::npos || lower.find("control") != std::string::npos;
}

// A well-formed document has exactly one element at its top and no text
// beside it.
FileResult CheckDocument(const pugi::xml_document& document) {
  int elements = 0;
  // A text node fails at once, wherever it sits, even when the element count would be right.
  for (const pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_element) ++elements;
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
      return FileResult::Failure("text outside the document element");
  }
  // A fragment that parsed without any top element is refused here.
  if (elements == 0) return FileResult::Failure("no document element");
  if (elements > 1) return FileResult::Failure("more than one document element");
  return FileResult::Success();
}

// The whole contents of a regular file. Anything else (a FIFO, a device, a
// folder) is refused without waiting on it: opening is non-blocking, and the
// kind is checked on the open descriptor, so a name swapped after a check
// cannot slip through.
FileResult ReadRegularFile(const std::filesystem::path& path, std::string& contents) {
  const auto failed = [&](int error) {
    return FileResult::Failure(path.string() + ": " + std::error_code(error, std::generic_category()).message());
  };
  // O_NONBLOCK makes opening a FIFO with no writer return at once instead of waiting; O_NOCTTY
  // keeps a terminal from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed(errno);
  struct stat info {};
  // fstat on the open descriptor checks the same file that is read next.
  if (::fstat(fd, &info) != 0) {
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    return failed(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return FileResult::Failure(path.string() + ": not a regular file");
  }
  // The string is cleared only after the checks, so on a read error it may hold part of the file;
  // Load discards its local string in that case.
  contents.clear();
  char buffer[16384];
  for (;;) {
    // A read of 0 bytes marks the end of the file; EINTR retries, and any other error closes the
    // descriptor and reports it.
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return failed(error);
    }
    contents.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return FileResult::Success();
}

}  // namespace

// Only values_ is searched: the BIOS defaults never answer Contains, Remove or the getters.
bool PersistentSettings::Contains(std::string_view key) const { return values_.find(key) != values_.end(); }

bool PersistentSettings::Remove(std::string_view key) {
  const auto entry = values_.find(key);
  if (entry == values_.end()) return false;
  values_.erase(entry);
  return true;
}

void PersistentSettings::SetFloat(std::string_view key, float value) {
  // "%f" keeps six decimals, so 1.5f is stored as "1.500000".
  SetString(key, Text::Format("%f", static_cast<double>(value)));
}

// For example, 255 becomes "377" in radix 8 and "000000FFh" in radix 16; the key still exists
// after the default case stores empty text.
void PersistentSettings::SetIntRadix(std::string_view key, std::uint32_t value, int radix) {
  switch (radix) {
    case 8:
      SetString(key, Text::Format("%o", value));
      break;
    case 10:
      SetString(key, Text::Format("%u", value));
      break;
    case 16:
      SetString(key, Text::Format("%08Xh", value));
      break;
    default:
      SetString(key, "");
      break;
  }
}

void PersistentSettings::SetInt(std::string_view key, std::int32_t value) {
  SetString(key, Text::Format("%d", value));
}

void PersistentSettings::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

float PersistentSettings::GetFloat(std::string_view key, float default_value) const {
  const auto entry = values_.find(key);
  if (entry == values_.end()) return default_value;
  // Present text with no number, such as "abc", gives 0, not the default.
  return static_cast<float>(Text::ParseDouble(entry->second));
}

std::uint32_t PersistentSettings::GetIntRadix(std::string_view key, std::uint32_t default_value, int radix) const {
  const auto entry = values_.find(key);
  if (entry == values_.end()) return default_value;
  return Text::ParseUInt32(entry->second, radix);
}

std::int32_t PersistentSettings::GetInt(std::string_view key, std::int32_t default_value) const {
  const auto entry = values_.find(key);
  if (entry == values_.end()) return default_value;
  // ParseInt32 clamps to the 32-bit range itself.
  return Text::ParseInt32(entry->second);
}

std::string PersistentSettings::GetString(std::string_view key, std::string_view default_value) const {
  const auto entry = values_.find(key);
  if (entry == values_.end()) return std::string(default_value);
  return entry->second;
}

FileResult PersistentSettings::Load(const std::filesystem::path& path) {
  std::string contents;
  // A failed read returns before either map is touched.
  if (FileResult read = ReadRegularFile(path, contents); !read) return read;
  pugi::xml_document document;
  // parse_fragment keeps text outside the root, so that CheckDocument can
  // refuse it; entity declarations are never expanded.
  const pugi::xml_parse_result parsed =
      document.load_buffer(contents.data(), contents.size(), pugi::parse_default | pugi::parse_fragment);
  if (!parsed) {
    // An out-of-memory failure is not caused by the text, so it carries no byte offset.
    if (parsed.status == pugi::status_out_of_memory) return FileResult::Failure(path.string() + ": " + parsed.description());
    return FileResult::Failure(path.string() + ": not well-formed XML: " + parsed.description() +
                               " at byte " + std::to_string(parsed.offset));
  }
  // The check runs before a map is chosen, so a malformed file leaves both maps unchanged.
  if (FileResult checked = CheckDocument(document); !checked) {
    checked.reason = path.string() + ": not well-formed XML: " + checked.reason;
    return checked;
  }

  // Loading the defaults file fills only bios_defaults_ and never touches values_.
  Map& target = IsBiosDefaultsFile(path) ? bios_defaults_ : values_;
  const pugi::xml_node root = document.document_element();
  // A well-formed file with any other top element succeeds and changes nothing.
  if (std::string_view(root.name()) != "configuration") return FileResult::Success();
  for (const pugi::xml_node app_settings : root.children("appSettings")) {
    for (const pugi::xml_node entry : app_settings.children()) {
      // An element without attributes is skipped; one lacking a key attribute is stored under the
      // empty key, and a later entry with the same key overwrites an earlier one.
      if (!entry.first_attribute()) continue;
      std::string key;
      std::string value;
      for (const pugi::xml_attribute attribute : entry.attributes()) {
        const std::string_view name = attribute.name();
        if (name == "key") key = attribute.value();
        if (name == "value") value = attribute.value();
      }
      target.insert_or_assign(std::move(key), std::move(value));
    }
  }
  return FileResult::Success();
}

// Example: values_ {"/cpu/voltage": "1.2", "/fan": "50"} with defaults {"/cpu/voltage": "1.2"}
// selects only "/fan"; if the value were "1.25", both keys would be written.
PersistentSettings::Map PersistentSettings::SelectEntriesToSave() const {
  // The voltage settings are written only when at least one of them differs
  // from its BIOS default; one the defaults do not hold counts as differing.
  bool voltages_differ = false;
  // Only keys in values_ are checked, so a default with no stored value never counts as differing;
  // the scan stops at the first difference.
  for (const auto& [key, value] : values_) {
    if (!IsVoltageKey(key)) continue;
    const auto bios = bios_defaults_.find(key);
    if (bios == bios_defaults_.end() || bios->second != value) {
      voltages_differ = true;
      break;
    }
  }
  Map selected;
  for (const auto& [key, value] : values_)
    if (voltages_differ || !IsVoltageKey(key)) selected.emplace(key, value);
  return selected;
}

FileResult PersistentSettings::Save(const std::filesystem::path& path) {
  // Only values_ is checked, so a store holding nothing but BIOS defaults writes nothing either.
  if (values_.empty()) return FileResult::Success();

  // The BIOS-defaults file itself is always written whole.
  Map selected;
  const Map* entries = &values_;
  // With no defaults loaded, entries keeps pointing at values_ and selected stays empty.
  if (!bios_defaults_.empty() && !IsBiosDefaultsFile(path)) {
    selected = SelectEntriesToSave();
    entries = &selected;
  }

  pugi::xml_document document;
  // The declaration is added by hand with single quotes, and format_no_declaration stops save from
  // adding a second one.
  pugi::xml_node declaration = document.append_child(pugi::node_pi);
  declaration.set_name("xml");
  declaration.set_value("version='1.0' encoding='utf-8'");
  pugi::xml_node app_settings = document.append_child("configuration").append_child("appSettings");
  for (const auto& [key, value] : *entries) {
    pugi::xml_node add = app_settings.append_child("add");
    add.append_attribute("key").set_value(key.c_str());
    add.append_attribute("value").set_value(value.c_str());
  }

  std::ostringstream text;
  // format_indent with two spaces gives the layout shown in the header.
  document.save(text, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  // ReplaceFile's result, success or its failure reason, is Save's result.
  return ReplaceFile(path, text.str());
}

}  // namespace Tamber

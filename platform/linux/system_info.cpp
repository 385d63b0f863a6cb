/*
 * Builds a SystemInfo from two sources: the distribution's display name from an os-release file
 * under a given root, and the kernel identity from uname. ParseOsReleaseName splits the text into
 * lines and trims each one. It skips blank lines, '#' comments and lines without '=', and stores
 * each key with its value after Unquote resolves the quoting. ReadSystemInfo parses only the first
 * of the two os-release paths that opens, then fills the kernel fields independently of that
 * result.
 */
#include "platform/linux/system_info.h"

#include <sys/utsname.h>

#include <fstream>
#include <iterator>
#include <map>

namespace Tamber_Platform::Linux {
namespace {

// A shell-like value: quotes removed, escapes resolved inside double quotes.
std::string Unquote(std::string_view value) {
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A quote opens only outside quotes, so a quote of the other kind inside is kept as text:
    // 'a"b' gives a"b.
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (quote != 0 && c == quote) {
      quote = 0;
    } else if (quote == '"' && c == '\\' && i + 1 < value.size()) {
      out += value[++i];
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  // If `first` was found, a non-blank character exists, so `last` is never npos here.
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string ParseOsReleaseName(std::string_view os_release) {
  std::map<std::string, std::string, std::less<>> values;
  while (!os_release.empty()) {
    const size_t end = os_release.find('\n');
    const std::string_view line = Trim(os_release.substr(0, end));
    // With no newline left, this line was the last one, and the loop ends.
    os_release = end == std::string_view::npos ? std::string_view() : os_release.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Both sides are trimmed, so `NAME = "Debian"` stores NAME -> Debian. A repeated key keeps its
    // last value.
    values[std::string(Trim(line.substr(0, equals)))] = Unquote(Trim(line.substr(equals + 1)));
  }
  const auto get = [&values](std::string_view key) {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  };
  std::string name = get("PRETTY_NAME");
  if (!name.empty()) return name;
  name = get("NAME");
  const std::string version = get("VERSION");
  // NAME without VERSION is returned alone. VERSION without NAME still gives an empty result.
  if (!name.empty() && !version.empty()) name += " " + version;
  return name;
}

SystemInfo ReadSystemInfo(const std::filesystem::path& root) {
  SystemInfo info;
  for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
    std::ifstream in(root / file, std::ios::binary);
    // A file that cannot be opened moves on to the next path. A file that opens ends the search
    // even if it names nothing, which leaves pretty_name empty.
    if (!in) continue;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    info.pretty_name = ParseOsReleaseName(text);
    break;
  }
  struct utsname names {};
  // When uname fails, the three kernel fields keep their empty defaults.
  if (uname(&names) == 0) {
    info.kernel_name = names.sysname;
    info.kernel_release = names.release;
    info.machine = names.machine;
  }
  return info;
}

}  // namespace Tamber_Platform::Linux

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Tamber_Platform::Linux {

// What describes a running Linux system: the distribution's name and the
// kernel's.
struct SystemInfo {
  std::string pretty_name;     // os-release's PRETTY_NAME (or NAME and VERSION); empty when unknown
  std::string kernel_name;     // uname: "Linux"
  std::string kernel_release;  // uname: "6.1.0-18-amd64"
  std::string machine;         // uname: "x86_64"
};

// The running system: uname, and /etc/os-release (else /usr/lib/os-release)
// under `root`. Fields that cannot be read stay empty.
SystemInfo ReadSystemInfo(const std::filesystem::path& root = "/");

// The display name in an os-release text: PRETTY_NAME, else NAME followed by
// VERSION; empty when neither is there. Values may be quoted (single or
// double quotes, with backslash escapes in double quotes).
std::string ParseOsReleaseName(std::string_view os_release);

}  // namespace Tamber_Platform::Linux

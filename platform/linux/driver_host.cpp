/*
 * Implements the Linux driver host. There is no driver to load, so opening the device only checks
 * that the kernel interfaces used by the hardware access can be opened: the msr file of processor
 * 0, /dev/port, and the first PCI function's configuration file, all under the root prefix given
 * to the constructor. ProbeInterfaces returns the first failure as a readable reason, and
 * OpenDevice passes that reason out or returns a fixed handle.
 */
#include "platform/linux/driver_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text.h"

namespace Tamber_Platform::Linux {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Empty when `path` opens with `flags`; the reason otherwise.
std::string TryOpen(const std::string& path, int flags) {
  // Each file is opened only to test access and is closed at once; O_CLOEXEC keeps the descriptor
  // from being inherited meanwhile.
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return {};
  }
  return std::strerror(errno);
}

// The first PCI function's configuration file, or empty when the bus lists
// none.
std::string FirstPciConfig(const std::string& root) {
  std::string devices = root + "/sys/bus/pci/devices";
  DIR* dir = opendir(devices.c_str());
  if (!dir) return {};
  std::string first;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string name = entry->d_name;
    // Takes the smallest name in string order, so "0000:00:00.0" wins over "0000:00:1f.3" whatever
    // order readdir lists them in.
    if (first.empty() || name < first) first = name;
  }
  closedir(dir);
  return first.empty() ? std::string() : devices + "/" + first + "/config";
}

}  // namespace

DriverHost::DriverHost(std::string root) : root_(std::move(root)) {}

std::string DriverHost::ExecutablePath() {
  char buffer[4096];
  // readlink does not add a terminator, so the returned length builds the string; an error gives
  // an empty path.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

bool DriverHost::FileExists(const std::string& path) { return Exists(path); }

// Linux has no drive letters: nothing is a remote drive in that sense.
bool DriverHost::IsRemoteDrive(const std::string&) { return false; }

std::string DriverHost::ProbeInterfaces() {
  const std::string msr = root_ + "/dev/cpu/0/msr";
  // A missing file is checked before opening so that the message can point to the msr module.
  if (!Exists(msr)) {
    return Tamber::Text::Format("no MSR access: %s is missing (load the msr kernel module: modprobe msr)",
                                msr.c_str());
  }
  if (std::string error = TryOpen(msr, O_RDONLY); !error.empty()) {
    // When the effective user is not root, the reason says so; otherwise only the system's error
    // text is given.
    if (geteuid() != 0) return Tamber::Text::Format("no MSR access: not running as root (%s: %s)", msr.c_str(), error.c_str());
    return Tamber::Text::Format("no MSR access: %s: %s", msr.c_str(), error.c_str());
  }
  const std::string port = root_ + "/dev/port";
  // /dev/port is optional: a missing file is no error, but an existing one must open read-write.
  if (Exists(port)) {
    if (std::string error = TryOpen(port, O_RDWR); !error.empty())
      return Tamber::Text::Format("no I/O port access: %s: %s", port.c_str(), error.c_str());
  }
  if (std::string config = FirstPciConfig(root_); !config.empty()) {
    if (std::string error = TryOpen(config, O_RDONLY); !error.empty())
      return Tamber::Text::Format("no PCI configuration access: %s: %s", config.c_str(), error.c_str());
  }
  // An empty reason means every probed interface opened.
  return {};
}

// The device name is not used; the probe decides on its own.
DeviceHandle DriverHost::OpenDevice(const std::string&, std::string* failure) {
  std::string reason = ProbeInterfaces();
  if (!reason.empty()) {
    if (failure) *failure = reason;
    return kInvalidDevice;
  }
  // The handle stands for the interfaces; the hardware access opens the
  // device files itself.
  return 1;
}

// Nothing stays open, so there is nothing to close.
void DriverHost::CloseDevice(DeviceHandle) {}

}  // namespace Tamber_Platform::Linux

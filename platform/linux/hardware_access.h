#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace Tamber_Platform::Linux {

// Hardware access through the kernel's own interfaces:
//  - CPUID by pread on /dev/cpu/N/cpuid at offset subleaf << 32 | leaf (the
//    kernel's view, which its topology and /proc/cpuinfo agree with), or by
//    the instruction after pinning the thread when that device cannot be
//    read (no root, no cpuid module);
//  - MSRs by pread/pwrite on /dev/cpu/N/msr at the register's index (needs
//    root and the msr module);
//  - I/O ports by pread/pwrite on /dev/port at the port number;
//  - PCI configuration by pread/pwrite on
//    /sys/bus/pci/devices/0000:BB:DD.F/config at the register offset (domain
//    0; without root the kernel serves only the first 64 bytes);
//  - physical memory by mapping /dev/mem, one access of the unit's width per
//    unit.
// Device files are opened on first use and kept open; a file that cannot be
// opened is tried again on the next access, so loading a module later helps.
// Every refusal is a false/nullopt.
class HardwareAccess final : public IHardwareAccess {
 public:
  // `root` prefixes every device path (tests point it at a fake tree).
  explicit HardwareAccess(std::string root = "");
  ~HardwareAccess() override;

  bool Cpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) override;
  bool ReadMsr(unsigned cpu, uint32_t index, uint64_t& value) override;
  bool WriteMsr(unsigned cpu, uint32_t index, uint64_t value) override;
  std::optional<uint8_t> ReadPortByte(uint16_t port) override;
  bool WritePortByte(uint16_t port, uint8_t value) override;
  bool ReadPciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value) override;
  bool WritePciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t value) override;
  bool ReadPhysicalMemory(uint64_t address, uint32_t unit, uint32_t count, void* out) override;
  bool WritePhysicalMemory(uint64_t address, uint32_t unit, uint32_t count, const void* data) override;

  // Which way CPUID is taken, for the driver's status log.
  std::string Describe() override;

  static std::string CpuidDevicePath(unsigned cpu);

  // The sysfs configuration file of a PCI address (bus << 8 | device << 3 |
  // function).
  static std::string PciConfigPath(uint32_t address);

 private:
  struct File {
    int fd = -1;
    bool writable = false;
  };
  // Opens `path` read-write, else read-only, and caches the descriptor; -1
  // when it cannot be opened (or, with `need_write`, not for writing).
  int OpenCached(const std::string& path, bool need_write);

  std::string root_;
  std::mutex lock_;  // the descriptor cache; accesses themselves need none
  std::map<std::string, File> files_;
  std::vector<int> retired_;
};

}  // namespace Tamber_Platform::Linux

/*
 * Carries out CPUID, MSR, I/O port, PCI configuration and physical memory accesses as positioned
 * reads and writes on kernel device files. Each file is opened through OpenCached, which keeps one
 * descriptor per path under a mutex and replaces a read-only descriptor when a write first needs
 * one. CPUID uses the instruction on a pinned thread only when the cpuid device cannot be opened.
 * Physical memory goes through a page-aligned mapping of /dev/mem made for each call, not through
 * pread. Output parameters are written only on success.
 */
#include "platform/linux/hardware_access.h"

#include <cpuid.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text.h"
#include "platform/linux/cpu_pinning.h"

namespace Tamber_Platform::Linux {
namespace {

// Widths of 1, 2 and 4 bytes are the only ones the PCI and memory paths can move, so any other
// width is refused before a file is opened.
bool ValidUnit(uint32_t unit) { return unit == 1 || unit == 2 || unit == 4; }

// Retries only when a signal interrupts the call; a short read counts as failure, so partial data
// is never reported as a value.
bool FullPread(int fd, void* buffer, size_t size, off_t offset) {
  ssize_t n;
  do {
    n = pread(fd, buffer, size, offset);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

bool FullPwrite(int fd, const void* buffer, size_t size, off_t offset) {
  ssize_t n;
  do {
    n = pwrite(fd, buffer, size, offset);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

}  // namespace

HardwareAccess::HardwareAccess(std::string root) : root_(std::move(root)) {}

HardwareAccess::~HardwareAccess() {
  for (auto& [path, file] : files_) close(file.fd);
  for (int fd : retired_) close(fd);
}

// A cached descriptor is reused when it is writable or the caller only reads. The read-write open
// is tried first even for reads, so that one descriptor can serve later writes. A failed open
// caches nothing, so the next call tries again.
int HardwareAccess::OpenCached(const std::string& path, bool need_write) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = files_.find(path);
  if (it != files_.end() && (it->second.writable || !need_write)) return it->second.fd;
  const std::string full = root_ + path;
  // Physical memory is mapped uncached (O_SYNC), as registers need.
  const int extra = path == "/dev/mem" ? O_SYNC : 0;
  File file;
  file.fd = open(full.c_str(), O_RDWR | O_CLOEXEC | extra);
  file.writable = file.fd >= 0;
  // With need_write the read-only fallback is skipped, and returning -1 leaves any cached
  // read-only descriptor in place.
  if (file.fd < 0 && !need_write) file.fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | extra);
  if (file.fd < 0) return -1;
  if (it != files_.end()) {
    // A read-only descriptor that a write now replaces. Another thread may
    // still be using it, so it stays open until the end.
    retired_.push_back(it->second.fd);
    it->second = file;
  } else {
    files_.emplace(path, file);
  }
  return file.fd;
}

bool HardwareAccess::Cpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) {
  // The kernel's device runs the instruction on the processor in the
  // kernel: its answer is the one the kernel's topology and /proc/cpuinfo
  // were built from. Some guests answer the instruction from user mode with
  // the host's values instead, so the device comes first.
  const int fd = OpenCached(CpuidDevicePath(cpu), false);
  if (fd >= 0) {
    uint32_t regs[4] = {};
    // The leaf goes in the low 32 bits of the offset and the subleaf in the high 32: leaf 4,
    // subleaf 1 reads 16 bytes at offset 0x100000004, returned as EAX, EBX, ECX, EDX. A failed
    // read here returns false without trying the instruction.
    if (!FullPread(fd, regs, sizeof regs, static_cast<off_t>(uint64_t{subleaf} << 32 | leaf))) return false;
    out = {regs[0], regs[1], regs[2], regs[3]};
    return true;
  }
  // The instruction reports the values of the processor it runs on, so if the thread cannot be
  // pinned the call fails rather than answer for another processor.
  ScopedPin pin(cpu);
  if (!pin.ok()) return false;
  unsigned eax, ebx, ecx, edx;
  __cpuid_count(leaf, subleaf, eax, ebx, ecx, edx);
  out = {eax, ebx, ecx, edx};
  return true;
}

std::string HardwareAccess::CpuidDevicePath(unsigned cpu) { return Tamber::Text::Format("/dev/cpu/%u/cpuid", cpu); }

// Probes only processor 0's device, and as a side effect caches its descriptor.
std::string HardwareAccess::Describe() {
  if (OpenCached(CpuidDevicePath(0), false) >= 0)
    return "CPUID: read from the kernel's cpuid device (/dev/cpu/N/cpuid)\n";
  return "CPUID: executed on a thread pinned to each processor (the kernel's cpuid device cannot be read)\n";
}

// The register index is the file offset and each value is 8 bytes.
bool HardwareAccess::ReadMsr(unsigned cpu, uint32_t index, uint64_t& value) {
  const int fd = OpenCached(Tamber::Text::Format("/dev/cpu/%u/msr", cpu), false);
  uint64_t read = 0;
  if (fd < 0 || !FullPread(fd, &read, sizeof read, index)) return false;
  value = read;
  return true;
}

bool HardwareAccess::WriteMsr(unsigned cpu, uint32_t index, uint64_t value) {
  const int fd = OpenCached(Tamber::Text::Format("/dev/cpu/%u/msr", cpu), true);
  return fd >= 0 && FullPwrite(fd, &value, sizeof value, index);
}

// The port number is the byte offset into /dev/port.
std::optional<uint8_t> HardwareAccess::ReadPortByte(uint16_t port) {
  const int fd = OpenCached("/dev/port", false);
  uint8_t value = 0;
  if (fd < 0 || !FullPread(fd, &value, 1, port)) return std::nullopt;
  return value;
}

bool HardwareAccess::WritePortByte(uint16_t port, uint8_t value) {
  const int fd = OpenCached("/dev/port", true);
  return fd >= 0 && FullPwrite(fd, &value, 1, port);
}

// Takes the bus from bits 8-15, the device from bits 3-7 and the function from bits 0-2: 0x00F9
// gives /sys/bus/pci/devices/0000:00:1f.1/config.
std::string HardwareAccess::PciConfigPath(uint32_t address) {
  return Tamber::Text::Format("/sys/bus/pci/devices/0000:%02x:%02x.%x/config", (address >> 8) & 0xFF,
                              (address >> 3) & 0x1F, address & 0x7);
}

bool HardwareAccess::ReadPciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value) {
  // Refuses accesses that would run past 0x1000: reg 0xFFE with size 4 ends at 0x1002 and is
  // refused, while size 2 ends exactly at 0x1000 and passes.
  if (!ValidUnit(size) || address > 0xFFFF || reg > 0xFFF || reg + size > 0x1000) return false;
  const int fd = OpenCached(PciConfigPath(address), false);
  uint8_t bytes[4] = {};
  if (fd < 0 || !FullPread(fd, bytes, size, reg)) return false;
  uint32_t read = 0;
  // Assembles the bytes little-endian, so the register's byte 0 lands in bits 0-7.
  for (uint32_t i = 0; i < size; ++i) read |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  value = read;
  return true;
}

bool HardwareAccess::WritePciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t value) {
  if (!ValidUnit(size) || address > 0xFFFF || reg > 0xFFF || reg + size > 0x1000) return false;
  const int fd = OpenCached(PciConfigPath(address), true);
  uint8_t bytes[4];
  // Only the low `size` bytes of value are split out and written.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return fd >= 0 && FullPwrite(fd, bytes, size, reg);
}

namespace {

// Maps the pages of /dev/mem that hold [address, address + length) for the
// life of the object.
class MemoryWindow {
 public:
  // mmap needs a page-aligned offset, so the start is rounded down and the length rounded up to
  // whole pages. With 4096-byte pages, 8 bytes at 0xFEDC0FFC map from 0xFEDC0000 with size 0x2000,
  // because they end at 0xFEDC1004.
  MemoryWindow(int fd, bool writable, uint64_t address, size_t length) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t base = address & ~(page - 1);
    // Returning here leaves at_ null, which callers take as failure.
    if (address + length < address) return;  // wraps
    size_ = static_cast<size_t>(((address + length - base) + page - 1) & ~(page - 1));
    void* map = mmap(nullptr, size_, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd,
                     static_cast<off_t>(base));
    if (map == MAP_FAILED) return;
    map_ = map;
    at_ = static_cast<volatile uint8_t*>(map_) + (address - base);
  }
  ~MemoryWindow() {
    if (map_) munmap(map_, size_);
  }
  volatile uint8_t* at() const { return at_; }

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  volatile uint8_t* at_ = nullptr;
};

}  // namespace

// Each unit is loaded through a volatile pointer of exactly its width, so a 4-byte register is
// read in one 32-bit access. memcpy then stores it into out without needing out to be aligned.
bool HardwareAccess::ReadPhysicalMemory(uint64_t address, uint32_t unit, uint32_t count, void* out) {
  // The address must be a multiple of the unit so every access is naturally aligned.
  if (!ValidUnit(unit) || count == 0 || !out || address % unit != 0) return false;
  const int fd = OpenCached("/dev/mem", false);
  if (fd < 0) return false;
  MemoryWindow window(fd, false, address, static_cast<size_t>(unit) * count);
  if (!window.at()) return false;
  auto* bytes = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < count; ++i) {
    volatile uint8_t* at = window.at() + static_cast<size_t>(i) * unit;
    if (unit == 1) {
      bytes[i] = *at;
    } else if (unit == 2) {
      uint16_t v = *reinterpret_cast<volatile uint16_t*>(at);
      std::memcpy(bytes + 2 * i, &v, 2);
    } else {
      uint32_t v = *reinterpret_cast<volatile uint32_t*>(at);
      std::memcpy(bytes + 4 * static_cast<size_t>(i), &v, 4);
    }
  }
  return true;
}

// Mirrors the read path with a writable mapping; the descriptor must allow writing, so OpenCached
// is asked for write access.
bool HardwareAccess::WritePhysicalMemory(uint64_t address, uint32_t unit, uint32_t count, const void* data) {
  if (!ValidUnit(unit) || count == 0 || !data || address % unit != 0) return false;
  const int fd = OpenCached("/dev/mem", true);
  if (fd < 0) return false;
  MemoryWindow window(fd, true, address, static_cast<size_t>(unit) * count);
  if (!window.at()) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < count; ++i) {
    volatile uint8_t* at = window.at() + static_cast<size_t>(i) * unit;
    if (unit == 1) {
      *at = bytes[i];
    } else if (unit == 2) {
      // memcpy reads the caller's buffer without needing it to be aligned.
      uint16_t v;
      std::memcpy(&v, bytes + 2 * i, 2);
      *reinterpret_cast<volatile uint16_t*>(at) = v;
    } else {
      uint32_t v;
      std::memcpy(&v, bytes + 4 * static_cast<size_t>(i), 4);
      *reinterpret_cast<volatile uint32_t*>(at) = v;
    }
  }
  return true;
}

}  // namespace Tamber_Platform::Linux

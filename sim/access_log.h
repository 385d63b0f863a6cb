#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Tamber_Sim {

enum class AccessKind {
  kCpuid,
  kMsrRead,
  kMsrWrite,
  kPortRead,
  kPortWrite,
  kPciRead,
  kPciWrite,
  kMemoryRead,
  kMemoryWrite,
};

// One request that reached the machine, with its result.
struct Access {
  AccessKind kind;
  unsigned cpu = 0;      // the logical processor addressed (CPUID, MSRs) or the caller runs on
  uint64_t target = 0;   // CPUID leaf, MSR index, port, PCI address, physical address
  uint32_t offset = 0;   // CPUID sub-leaf, PCI register
  uint32_t size = 0;     // bytes (ports 1; PCI 1, 2, 4; memory unit size)
  uint64_t value = 0;    // data written or read (CPUID: EBX << 32 | EAX)
  bool ok = false;

  std::string ToString() const;
  bool operator==(const Access&) const = default;
};

// Every hardware request in order. Thread-safe.
class AccessLog {
 public:
  void Add(const Access& access);
  std::vector<Access> Entries() const;
  // Only the entries of the given kinds.
  std::vector<Access> Entries(std::initializer_list<AccessKind> kinds) const;
  size_t Count() const;
  void Clear();
  std::string ToString() const;  // one line per entry, for failure messages

 private:
  mutable std::mutex lock_;
  std::vector<Access> entries_;
};

}  // namespace Tamber_Sim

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

inline constexpr size_t kAccessKindCount = 9;

// Every hardware request in order, for tests to inspect, and counts of the
// requests of each kind. Thread-safe.
//
// Recording the requests is on unless turned off: a long simulated run
// (--simulate) turns it off, so it keeps only the counts and its memory
// does not grow with the run.
class AccessLog {
 public:
  void Add(const Access& access);
  std::vector<Access> Entries() const;
  // Only the entries of the given kinds.
  std::vector<Access> Entries(std::initializer_list<AccessKind> kinds) const;
  // Requests since the last Clear (recorded or not).
  size_t Count() const;
  // Requests of these kinds since the last Clear (recorded or not).
  uint64_t Count(std::initializer_list<AccessKind> kinds) const;
  void Clear();
  std::string ToString() const;  // one line per entry, for failure messages

  void SetRecording(bool recording);
  bool recording() const;

 private:
  mutable std::mutex lock_;
  bool recording_ = true;
  std::vector<Access> entries_;
  uint64_t counts_[kAccessKindCount] = {};
};

}  // namespace Tamber_Sim

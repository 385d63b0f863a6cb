#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace Tamber_Sim {

// The simulated machine's own processes, so that a simulated run never
// touches the processes of the computer it runs on. A new list is a small
// desktop session (see SimProcesses::Desktop); tests replace it.
struct SimProcess {
  uint32_t pid = 0;
  std::string name;            // base name of the executable
  bool can_open = true;        // false: a protected process (not listed)
  bool name_readable = true;   // false: it opens, but its name cannot be read
  uint64_t affinity = 0;       // 0: every processor of the machine
  bool refuses_affinity = false;  // setting its mask fails
  int affinity_sets = 0;          // masks set on it so far
};

class SimProcesses {
 public:
  SimProcesses() : processes_(Desktop()) {}

  // A desktop session: the kernel's and the session's protected processes,
  // the shell, this program, and a few applications (two of one name).
  static std::vector<SimProcess> Desktop();

  void Set(std::vector<SimProcess> processes);
  std::vector<SimProcess> List() const;
  // The process with this id, or none.
  std::optional<SimProcess> Find(uint32_t pid) const;
  // The first process with this name, or none.
  std::optional<SimProcess> FindByName(const std::string& name) const;
  // Ends a process (it leaves the list).
  void End(uint32_t pid);

  // The next enumeration fails after listing the first `listed` ids.
  void FailEnumeration(size_t listed) { fail_enumeration_after_ = listed; }

  // The services' operations. `all` is the mask of every processor of the
  // machine: a mask naming another processor is refused.
  bool Enumerate(std::vector<uint32_t>& ids, size_t max);
  std::optional<std::string> ImageName(uint32_t pid);
  std::optional<uint64_t> GetAffinity(uint32_t pid, uint64_t all);
  Tamber_Platform::IProcesses::SetResult SetAffinity(uint32_t pid, uint64_t mask, uint64_t all);

 private:
  SimProcess* Lookup(uint32_t pid);

  mutable std::mutex lock_;
  std::vector<SimProcess> processes_;
  std::optional<size_t> fail_enumeration_after_;
};

}  // namespace Tamber_Sim

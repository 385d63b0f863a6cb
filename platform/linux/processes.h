#pragma once

#include "platform/platform.h"

namespace Tamber_Platform::Linux {

// The machine's processes from /proc. A process's name is the base name of
// its executable (/proc/PID/exe), not the kernel's 15-character command
// name; kernel threads have no executable and are not listed, nor are the
// processes whose executable the caller may not read. Affinity is set with
// sched_setaffinity on every thread in /proc/PID/task.
class Processes final : public IProcesses {
 public:
  bool Enumerate(std::vector<uint32_t>& ids, size_t max) override;
  std::optional<std::string> ImageName(uint32_t pid) override;
  std::optional<uint64_t> GetAffinity(uint32_t pid) override;
  SetResult SetAffinity(uint32_t pid, uint64_t mask) override;
};

// The base name of an executable link's target: the part after the last
// "/", without the " (deleted)" the kernel appends to a file that was
// replaced or removed.
std::string ExecutableBaseName(const std::string& target);

}  // namespace Tamber_Platform::Linux

#pragma once

#include <cstdint>
#include <vector>

#include "hardware/cpu/cpuid.h"

namespace Tamber_Hardware_CPU {

// A core: its logical processors' snapshots in ascending processor number.
using CoreSnapshots = std::vector<CPUID*>;
// A package's cores in group order.
using CoreList = std::vector<CoreSnapshots>;

// The one view of which logical processors make up each core of a package,
// built from the snapshots. Every per-core access (temperatures, clocks,
// voltages, TjMax, ratios) goes through it, so core i always means the same
// processors whatever the operating system's numbering: Windows numbers the
// threads of a core side by side, Linux usually numbers the first threads of
// all cores before the second ones, and a core may have one thread.
class CoreTopology {
 public:
  explicit CoreTopology(const CoreList& cores);

  size_t CoreCount() const { return cores_.size(); }
  // The core's logical processors, ascending.
  const std::vector<uint32_t>& Processors(size_t core) const { return cores_.at(core).processors; }
  // Every logical processor of the core.
  uint64_t CoreMask(size_t core) const { return cores_.at(core).mask; }
  // The core's first logical processor and its mask.
  uint32_t FirstProcessor(size_t core) const { return cores_.at(core).processors.front(); }
  uint64_t FirstProcessorMask(size_t core) const { return uint64_t{1} << (FirstProcessor(core) & 63); }
  // Threads of the package's first core.
  uint32_t ThreadsPerCore() const { return cores_.empty() ? 0 : static_cast<uint32_t>(cores_[0].processors.size()); }

 private:
  struct Core {
    std::vector<uint32_t> processors;
    uint64_t mask = 0;
  };
  std::vector<Core> cores_;
};

}  // namespace Tamber_Hardware_CPU

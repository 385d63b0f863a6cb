#pragma once

#include <cstdint>
#include <vector>

#include "hardware/cpu/cpuid.h"

namespace Tamber_Hardware_CPU {

// A core: its logical processors' snapshots in ascending processor number.
using CoreSnapshots = std::vector<CPUID*>;
// A package's cores in group order (the hash order of the core ids).
using CoreList = std::vector<CoreSnapshots>;

// The one view of which logical processors make up each core of a package,
// built from the snapshots. Core k is the package's k-th core by ascending
// core id: its physical order, whatever the operating system's numbering
// (Windows numbers the threads of a core side by side, Linux usually numbers
// the first threads of all cores before the second ones, and a core may have
// one thread). Every per-core access (temperatures, clocks, voltages,
// ratios, limits) goes through it, so "CPU Core #n" is the n-th core.
//
// The group's own order of the cores array stays reachable under its own
// name, for the few readers that follow it (the TjMax defaults).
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
  // The core's id within the package.
  uint32_t CoreId(size_t core) const { return cores_.at(core).core_id; }
  // Threads of the package's first core.
  uint32_t ThreadsPerCore() const { return cores_.empty() ? 0 : static_cast<uint32_t>(cores_[0].processors.size()); }

  // The first logical processor of the `index`-th core of the cores array in
  // the group's (hash) order, and its mask.
  uint32_t HashOrderFirstProcessor(size_t index) const { return cores_.at(hash_order_.at(index)).processors.front(); }
  uint64_t HashOrderFirstProcessorMask(size_t index) const {
    return uint64_t{1} << (HashOrderFirstProcessor(index) & 63);
  }

 private:
  struct Core {
    std::vector<uint32_t> processors;
    uint64_t mask = 0;
    uint32_t core_id = 0;
  };
  std::vector<Core> cores_;         // physical order
  std::vector<size_t> hash_order_;  // cores array index -> physical index
};

}  // namespace Tamber_Hardware_CPU

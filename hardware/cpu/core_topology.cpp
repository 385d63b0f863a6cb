#include "hardware/cpu/core_topology.h"

#include <stdexcept>

namespace Tamber_Hardware_CPU {

CoreTopology::CoreTopology(const CoreList& cores) {
  cores_.reserve(cores.size());
  for (const CoreSnapshots& snapshots : cores) {
    if (snapshots.empty()) throw std::invalid_argument("a core without logical processors");
    Core core;
    for (const CPUID* snapshot : snapshots) {
      core.processors.push_back(snapshot->GetThread());
      core.mask |= snapshot->GetAffinityMask();
    }
    cores_.push_back(std::move(core));
  }
}

}  // namespace Tamber_Hardware_CPU

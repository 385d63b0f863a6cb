/*
 * Builds each core from its snapshots, taking the first snapshot's core id and OR-ing every
 * processor's mask, then reorders the cores by ascending core id while recording where each
 * group-order core landed.
 */
#include "hardware/cpu/core_topology.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace Tamber_Hardware_CPU {

CoreTopology::CoreTopology(const CoreList& cores) {
  std::vector<Core> group_order;
  group_order.reserve(cores.size());
  for (const CoreSnapshots& snapshots : cores) {
    // Without a snapshot there is no core id to read and no first processor, so construction
    // refuses the whole list.
    if (snapshots.empty()) throw std::invalid_argument("a core without logical processors");
    Core core;
    core.core_id = snapshots.front()->GetCoreId();
    for (const CPUID* snapshot : snapshots) {
      core.processors.push_back(snapshot->GetThread());
      core.mask |= snapshot->GetAffinityMask();
    }
    group_order.push_back(std::move(core));
  }
  // Ascending core id; cores with one id (not seen on real parts) keep the
  // order of their first processors.
  std::vector<size_t> physical(group_order.size());
  std::iota(physical.begin(), physical.end(), size_t{0});
  std::stable_sort(physical.begin(), physical.end(), [&](size_t a, size_t b) {
    const Core& x = group_order[a];
    const Core& y = group_order[b];
    if (x.core_id != y.core_id) return x.core_id < y.core_id;
    return x.processors.front() < y.processors.front();
  });
  hash_order_.resize(group_order.size());
  cores_.reserve(group_order.size());
  for (size_t position = 0; position < physical.size(); ++position) {
    // hash_order_ maps a group-order index to its physical position: core ids met as 0, 5, 2 sort
    // to physical indices 0, 2, 1, giving hash_order_ = {0, 2, 1}.
    hash_order_[physical[position]] = position;
    cores_.push_back(std::move(group_order[physical[position]]));
  }
}

}  // namespace Tamber_Hardware_CPU

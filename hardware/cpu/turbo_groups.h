#pragma once

#include <cstdint>
#include <vector>

#include "hardware/cpu/generic_cpu.h"

namespace Tamber_Hardware_CPU {

// Skylake-X turbo groups: byte g of MSR 0x1AD is the ratio of group g, byte g
// of MSR 0x1AE its core count (up to that many active cores may run at the
// group's ratio). The counts rise from group to group.

// A free group, as the Overclocking page keeps it.
inline constexpr int32_t kFreeGroup = 255;

// The groups of a per-core ratio array (core 0 first, ratios not rising with
// the core index): each distinct ratio becomes a group whose count is the
// number of cores up to its last core; a ninth distinct ratio cannot be
// expressed, so such a core takes the ratio of the core before it (and
// `ratios` is changed to say so); the groups after the last used one count
// one core more than the group before them, with ratio 0.
TurboGroups BuildTurboGroups(std::vector<int32_t>& ratios);

// The two register words; nullopt-free: each field is the low byte of its
// value, so callers check the ranges first (FitsTurboGroups).
struct TurboGroupWords {
  uint64_t ratios = 0;  // MSR 0x1AD
  uint64_t counts = 0;  // MSR 0x1AE
};
bool FitsTurboGroups(const TurboGroups& groups);
TurboGroupWords EncodeTurboGroups(const TurboGroups& groups);

// The per-core ratios the two words give to `core_count` cores: core i runs
// at the ratio of the first group whose count is above i; at most one group
// is passed per core, and past the last group a core keeps the ratio of the
// core before it.
std::vector<int32_t> DecodeTurboGroups(uint64_t counts, uint64_t ratios, size_t core_count);

}  // namespace Tamber_Hardware_CPU

/*
 * Converts between a per-core turbo ratio array and the two packed group words. BuildTurboGroups
 * folds the ratios into groups, and it rewrites the input when a ratio has no free group left.
 * FitsTurboGroups range-checks the groups before EncodeTurboGroups packs the low byte of each
 * field. DecodeTurboGroups expands the words back into per-core ratios.
 */
#include "hardware/cpu/turbo_groups.h"

namespace Tamber_Hardware_CPU {

TurboGroups BuildTurboGroups(std::vector<int32_t>& ratios) {
  TurboGroups groups;
  for (TurboGroup& group : groups) group = {kFreeGroup, kFreeGroup};
  for (size_t i = 0; i < ratios.size(); ++i) {
    const int32_t count = static_cast<int32_t>(i + 1);
    // Walks the groups in order: a used group with the same ratio has its count raised to i+1, and
    // otherwise the first free group takes the ratio. For example, ratios {45,45,43} give group 0
    // = {45,2} and group 1 = {43,3}.
    auto place = [&](int32_t ratio) {
      for (TurboGroup& group : groups) {
        if (group.ratio == ratio && group.core_count != kFreeGroup) {
          group.core_count = count;
          return true;
        }
        if (group.core_count == kFreeGroup) {
          group = {ratio, count};
          return true;
        }
      }
      return false;
    };
    if (place(ratios[i])) continue;
    // A ninth distinct ratio: the core joins the group of the core before it.
    ratios[i] = ratios[i - 1];
    place(ratios[i]);
  }
  // The fill cascades: after {43,3}, the following groups become {0,4}, {0,5} and so on.
  for (size_t g = 1; g < groups.size(); ++g)
    if (groups[g].core_count == kFreeGroup && groups[g - 1].core_count != kFreeGroup)
      groups[g] = {0, groups[g - 1].core_count + 1};
  return groups;
}

bool FitsTurboGroups(const TurboGroups& groups) {
  for (const TurboGroup& group : groups)
    if (group.ratio < 0 || group.ratio > 255 || group.core_count < 0 || group.core_count > 255) return false;
  return true;
}

TurboGroupWords EncodeTurboGroups(const TurboGroups& groups) {
  TurboGroupWords words;
  for (size_t g = 0; g < groups.size(); ++g) {
    words.ratios |= static_cast<uint64_t>(groups[g].ratio & 0xFF) << (8 * g);
    words.counts |= static_cast<uint64_t>(groups[g].core_count & 0xFF) << (8 * g);
  }
  return words;
}

std::vector<int32_t> DecodeTurboGroups(uint64_t counts, uint64_t ratios, size_t core_count) {
  std::vector<int32_t> result(core_count, 0);
  // c is the current group's count and r its ratio. For example, counts {2,4}, ratios {45,43} and
  // 5 cores give 45, 45, 43, 43, 43.
  uint64_t c = counts & 0xFF;
  int32_t r = static_cast<int32_t>(ratios & 0xFF);
  for (size_t i = 0; i < core_count; ++i) {
    if (i < c) {
      result[i] = r;
      continue;
    }
    counts >>= 8;
    ratios >>= 8;
    c = counts & 0xFF;
    r = static_cast<int32_t>(ratios & 0xFF);
    // Tests the whole remaining word, so the loop stops only when no later group has a non-zero
    // count.
    if (counts == 0)
      result[i] = i > 0 ? result[i - 1] : 0;  // no group left
    else
      result[i] = r;
  }
  return result;
}

}  // namespace Tamber_Hardware_CPU

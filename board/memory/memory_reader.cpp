/*
 * Answers IMemory queries from the value maps and timing table that a derived reader fills in its
 * constructor. Only a DRAM clock query calls back into the derived reader, through
 * RefreshDramClock, before the map is read.
 */
#include "board/memory/imemory.h"

namespace Tamber_Hardware_Memory {

bool MemoryReader::GetChannelValue(int32_t channel, int32_t id, uint32_t* value) {
  if (channel < 0 || static_cast<size_t>(channel) >= channels_.size() || value == nullptr) return false;
  const auto& map = channels_[static_cast<size_t>(channel)];
  auto it = map.find(id);
  if (it == map.end()) return false;
  *value = it->second;
  return true;
}

bool MemoryReader::GetValue(int32_t id, uint32_t* value) {
  if (value == nullptr) return false;
  // The refresh runs before the lookup, so a refresh that does nothing leaves the earlier value,
  // or its absence, in place.
  if (id == kDramClock) RefreshDramClock();
  auto it = values_.find(id);
  if (it == values_.end()) return false;
  *value = it->second;
  return true;
}

bool MemoryReader::GetTimingIds(std::vector<uint32_t>& ids) {
  for (const TimingRow& row : table_) ids.push_back(static_cast<uint32_t>(row.id));
  return true;
}

std::optional<std::string> MemoryReader::GetTimingName(int32_t id) {
  for (const TimingRow& row : table_)
    if (row.id == id) return std::string(row.name);
  return std::nullopt;
}

// Example: 2133.7f stores 2133, while -1.0f, 5e9f or NaN erase the entry, so GetValue for the
// clock then returns false.
void MemoryReader::SetDramClock(float khz) {
  // NaN fails both comparisons.
  if (khz >= 0.0f && khz < 4294967296.0f)
    values_[kDramClock] = static_cast<uint32_t>(khz);
  else
    values_.erase(kDramClock);
}

}  // namespace Tamber_Hardware_Memory

#pragma once

#include <map>
#include <mutex>
#include <tuple>

namespace Tamber_Sim {

inline constexpr int kAlways = -1;

// Injected failures keyed by what they hit. Each entry lets the next `after`
// matching accesses through and then fails the next `times` (kAlways: every
// one until cleared).
template <class Key>
class FaultTable {
 public:
  void Add(const Key& key, int times = kAlways, int after = 0) {
    std::lock_guard<std::mutex> guard(lock_);
    if (times == 0)
      entries_.erase(key);
    else
      entries_[key] = {times, after};
  }
  // True when an access with this key must fail (and counts it).
  bool Hit(const Key& key) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    if (it->second.after > 0) {
      --it->second.after;
      return false;
    }
    if (it->second.times != kAlways && --it->second.times == 0) entries_.erase(it);
    return true;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
  }

 private:
  struct Entry {
    int times;
    int after;
  };
  std::mutex lock_;
  std::map<Key, Entry> entries_;
};

}  // namespace Tamber_Sim

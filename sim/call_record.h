#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Tamber_Sim {

// The calls a simulated device served, one entry each, for tests to inspect.
//
// The entries are kept only while recording is on, which a test asks for
// before the calls it wants to see; a new record is off, so a run of any
// length (--simulate) keeps nothing per call and its memory does not grow
// with the run. The calls are counted either way. Reading the entries of a
// record that is off throws: a test that forgot to switch it on would
// otherwise see no calls at all and pass.
template <class Entry>
class CallRecord {
 public:
  void SetRecording(bool recording) {
    recording_ = recording;
    if (!recording) std::vector<Entry>().swap(entries_);
  }
  bool recording() const { return recording_; }

  void Add(const Entry& entry) {
    ++count_;
    if (recording_) entries_.push_back(entry);
  }
  // As Add, with the entry made by `make` only when it is kept.
  template <class Make>
  void AddMade(Make&& make) {
    ++count_;
    if (recording_) entries_.push_back(std::forward<Make>(make)());
  }

  const std::vector<Entry>& entries() const {
    if (!recording_) throw std::logic_error("the record was not switched on (SetRecording(true))");
    return entries_;
  }
  // Calls since the last Clear, kept or not.
  uint64_t count() const { return count_; }
  void Clear() {
    entries_.clear();
    count_ = 0;
  }

 private:
  bool recording_ = false;
  std::vector<Entry> entries_;
  uint64_t count_ = 0;
};

}  // namespace Tamber_Sim

/*
 * Logs the hardware requests that reach the simulated machine. Add always bumps a per-kind counter
 * and appends the full Access only while recording is on, so the Count methods and the Entries
 * methods can disagree after SetRecording(false). Every member takes lock_, and ToString formats a
 * copied snapshot outside the lock.
 */
#include "sim/access_log.h"

#include <algorithm>

#include "common/text.h"

namespace Tamber_Sim {

std::string Access::ToString() const {
  using Tamber::Text::Format;
  // A request with ok false gets " FAILED" appended after its value in every line format.
  const char* result = ok ? "" : " FAILED";
  switch (kind) {
    case AccessKind::kCpuid:
      // The line reads leaf.sub-leaf, then the low and high 32 bits of value. By the Access field
      // comment these are EAX and EBX.
      return Format("cpu %u CPUID %08llX.%u -> %08llX %08llX%s", cpu, static_cast<unsigned long long>(target), offset,
                    static_cast<unsigned long long>(value & 0xFFFFFFFF), static_cast<unsigned long long>(value >> 32),
                    result);
    case AccessKind::kMsrRead:
      return Format("cpu %u MSR read %llX -> %016llX%s", cpu, static_cast<unsigned long long>(target),
                    static_cast<unsigned long long>(value), result);
    case AccessKind::kMsrWrite:
      return Format("cpu %u MSR write %llX <- %016llX%s", cpu, static_cast<unsigned long long>(target),
                    static_cast<unsigned long long>(value), result);
    case AccessKind::kPortRead:
      // Port and PCI lines carry no cpu number, since the header uses cpu for them only as the
      // caller's processor.
      return Format("port read %04llX -> %02llX%s", static_cast<unsigned long long>(target),
                    static_cast<unsigned long long>(value), result);
    case AccessKind::kPortWrite:
      return Format("port write %04llX <- %02llX%s", static_cast<unsigned long long>(target),
                    static_cast<unsigned long long>(value), result);
    case AccessKind::kPciRead:
      return Format("PCI read %04llX:%03X/%u -> %llX%s", static_cast<unsigned long long>(target), offset, size,
                    static_cast<unsigned long long>(value), result);
    case AccessKind::kPciWrite:
      return Format("PCI write %04llX:%03X/%u <- %llX%s", static_cast<unsigned long long>(target), offset, size,
                    static_cast<unsigned long long>(value), result);
    case AccessKind::kMemoryRead:
      return Format("memory read %llX/%u -> %llX%s", static_cast<unsigned long long>(target), size,
                    static_cast<unsigned long long>(value), result);
    case AccessKind::kMemoryWrite:
      return Format("memory write %llX/%u <- %llX%s", static_cast<unsigned long long>(target), size,
                    static_cast<unsigned long long>(value), result);
  }
  // This is reached only for a kind outside the enumerators, and it yields an empty line.
  return {};
}

void AccessLog::Add(const Access& access) {
  std::lock_guard<std::mutex> guard(lock_);
  // The counter index is the enumerator's value. The static_assert after the namespace keeps
  // kAccessKindCount equal to the enumerator count, so the index stays in range.
  ++counts_[static_cast<size_t>(access.kind)];
  if (recording_) entries_.push_back(access);
}

void AccessLog::SetRecording(bool recording) {
  std::lock_guard<std::mutex> guard(lock_);
  recording_ = recording;
  // Swapping with an empty vector frees the capacity as well as the entries, which clear() would
  // keep. This is what stops memory from growing during a long unrecorded run.
  if (!recording) std::vector<Access>().swap(entries_);
}

bool AccessLog::recording() const {
  std::lock_guard<std::mutex> guard(lock_);
  return recording_;
}

uint64_t AccessLog::Count(std::initializer_list<AccessKind> kinds) const {
  std::lock_guard<std::mutex> guard(lock_);
  uint64_t total = 0;
  // A kind passed twice is added twice, and an empty list gives 0.
  for (AccessKind kind : kinds) total += counts_[static_cast<size_t>(kind)];
  return total;
}

std::vector<Access> AccessLog::Entries() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_;
}

// Matching entries keep their logged order.
std::vector<Access> AccessLog::Entries(std::initializer_list<AccessKind> kinds) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<Access> out;
  for (const Access& a : entries_)
    if (std::find(kinds.begin(), kinds.end(), a.kind) != kinds.end()) out.push_back(a);
  return out;
}

// This sums the counters rather than entries_, so it includes requests made while recording was
// off.
size_t AccessLog::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  uint64_t total = 0;
  for (uint64_t count : counts_) total += count;
  return static_cast<size_t>(total);
}

// Clear resets both the entries and the counters, but leaves the recording flag as it was.
void AccessLog::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.clear();
  for (uint64_t& count : counts_) count = 0;
}

std::string AccessLog::ToString() const {
  std::string out;
  // Entries() copies under the lock, so the formatting below runs without holding it.
  for (const Access& a : Entries()) out += a.ToString() + "\n";
  return out;
}

}  // namespace Tamber_Sim
static_assert(static_cast<size_t>(Tamber_Sim::AccessKind::kMemoryWrite) + 1 == Tamber_Sim::kAccessKindCount);

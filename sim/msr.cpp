/*
 * Keeps per-thread, per-core or per-package copies of a model-specific register in a map keyed by
 * scope. A copy that was never written reads as the initial value, and one lock serialises every
 * access.
 */
#include "sim/msr.h"

namespace Tamber_Sim {

uint64_t StoredMsr::Key(const LogicalProcessor& lp) const {
  switch (scope_) {
    case MsrScope::kThread:
      // The top nibble tags the scope, so keys from different scopes never collide. A core key
      // packs the package above bit 32; for example, package 1, core 2 gives 0x2000000100000002,
      // and both threads of that core share it.
      return uint64_t{0x1} << 60 | lp.index;
    case MsrScope::kCore:
      return uint64_t{0x2} << 60 | uint64_t{lp.package} << 32 | lp.core;
    case MsrScope::kPackage:
      return uint64_t{0x3} << 60 | lp.package;
  }
  return 0;
}

uint64_t StoredMsr::Peek(const LogicalProcessor& lp) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(Key(lp));
  return it == values_.end() ? initial_ : it->second;
}

void StoredMsr::Poke(const LogicalProcessor& lp, uint64_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  values_[Key(lp)] = value;
}

void StoredMsr::PokeAll(uint64_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  // Dropping every stored copy and replacing initial_ makes all copies, including ones never
  // touched, read the new value.
  values_.clear();
  initial_ = value;
}

bool StoredMsr::Read(const LogicalProcessor& lp, uint64_t& value) {
  value = Peek(lp);
  return true;
}

bool StoredMsr::Write(const LogicalProcessor& lp, uint64_t value) {
  if (read_only_) return false;
  // The old copy is read inline rather than through Peek, which would take this same non-recursive
  // lock again.
  std::lock_guard<std::mutex> guard(lock_);
  const uint64_t key = Key(lp);
  auto it = values_.find(key);
  const uint64_t old = it == values_.end() ? initial_ : it->second;
  // Masked merge: for example, old 0xFF00, mask 0x00FF and value 0x1234 give 0xFF34.
  values_[key] = (old & ~write_mask_) | (value & write_mask_);
  return true;
}

}  // namespace Tamber_Sim

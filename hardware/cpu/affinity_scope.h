#pragma once

#include <cstdint>
#include <optional>

namespace Tamber_Hardware_CPU {

// Pins the calling thread to a mask for a scope and gives it its previous
// mask back at the end. Pinning is done only where threads have their own
// affinity (Ring0::IsNt); elsewhere the work runs where the thread is and
// ok() is true.
class ThreadAffinityScope {
 public:
  explicit ThreadAffinityScope(uint64_t mask);
  ~ThreadAffinityScope() { Restore(); }
  ThreadAffinityScope(const ThreadAffinityScope&) = delete;
  ThreadAffinityScope& operator=(const ThreadAffinityScope&) = delete;

  // False when the mask was refused: the work must not run as if pinned.
  bool ok() const { return ok_; }
  // Gives the previous mask back now (idempotent).
  void Restore();

 private:
  std::optional<uint64_t> previous_;
  bool ok_ = true;
};

}  // namespace Tamber_Hardware_CPU

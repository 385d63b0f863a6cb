#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/platform.h"

namespace Tamber_Sim {

// Affinity as the simulated machine sees it: each thread has a mask (the
// process mask until it sets its own), and the processor a thread "runs on"
// is the lowest processor of its mask. Threads are real std::threads; only
// their masks are simulated.
class ThreadAffinity {
 public:
  // `existing` gives the mask of the processors that exist.
  explicit ThreadAffinity(std::function<uint64_t()> existing) : existing_(std::move(existing)) {}

  uint64_t ThreadMask() const;  // the calling thread's
  uint64_t ThreadMaskOf(std::thread::id thread) const;
  // Refused (nullopt) when empty, outside the process mask, or injected.
  std::optional<uint64_t> SetThreadMask(uint64_t mask);
  uint64_t ProcessMask() const;
  // Refused when empty, naming a missing processor, or injected; every
  // thread takes the new mask.
  bool SetProcessMask(uint64_t mask);
  unsigned CurrentProcessor() const;

  std::unique_ptr<Tamber_Platform::IThread> StartPinnedThread(uint64_t mask, std::function<void()> body);

  // Fault injection: refuse every change of a thread's / the process's mask.
  void RefuseThreadMasks(bool refuse);
  void RefuseProcessMasks(bool refuse);
  // Number of thread-mask changes that were made (refusals not counted).
  unsigned ThreadMaskChanges() const;

 private:
  bool Allowed(uint64_t mask) const;  // caller holds lock_

  std::function<uint64_t()> existing_;
  mutable std::mutex lock_;
  std::optional<uint64_t> process_mask_;  // unset: every existing processor
  std::map<std::thread::id, uint64_t> thread_masks_;
  bool refuse_thread_ = false;
  bool refuse_process_ = false;
  unsigned changes_ = 0;
};

}  // namespace Tamber_Sim

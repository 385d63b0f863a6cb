#pragma once

#include <sched.h>
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace Tamber_Platform::Linux {

// Thread and process affinity with sched_setaffinity. Masks name logical
// processors 0 to 63.
//
// Linux has no process-wide mask of its own, so this keeps one: the mask the
// process had when the backend was made (that of its main thread), replaced by
// SetProcessAffinity, which applies the new mask to every thread listed in
// /proc/self/task. As with the Windows rule, a thread mask must lie within the
// process mask.
class Affinity final : public IAffinity {
 public:
  Affinity();

  unsigned ProcessorCount() override;
  uint64_t GetThreadAffinity() override;
  std::optional<uint64_t> SetThreadAffinity(uint64_t mask) override;
  std::optional<uint64_t> GetProcessAffinity() override;
  bool SetProcessAffinity(uint64_t mask) override;
  unsigned CurrentProcessor() override;
  std::unique_ptr<IThread> StartPinnedThread(uint64_t mask, std::function<void()> body) override;

 private:
  uint64_t ExistingMask() const;

  unsigned count_;
  std::mutex lock_;
  uint64_t process_mask_;
};

// Affinity masks <-> cpu_set_t (bits beyond 63 are not named by masks).
bool SetCurrentThreadMask(uint64_t mask);
uint64_t CurrentThreadMask();
cpu_set_t MaskToSet(uint64_t mask);
uint64_t SetToMask(const cpu_set_t& set);

// The thread ids of process `pid` (0: this process), from /proc/PID/task;
// empty when the folder cannot be read.
std::vector<pid_t> TasksOf(pid_t pid);

}  // namespace Tamber_Platform::Linux

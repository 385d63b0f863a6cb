/*
 * Implements the Linux affinity backend on sched_getaffinity and sched_setaffinity, converting
 * between 64-bit masks and cpu_set_t. The constructor fixes the processor count and the process
 * mask. Thread requests and pinned threads are checked against that mask under the lock.
 * SetProcessAffinity replaces the mask after applying the new set to the calling thread and then
 * to every task listed under /proc/self/task.
 */
#include "platform/linux/affinity.h"

#include "platform/joinable_thread.h"

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace Tamber_Platform::Linux {

cpu_set_t MaskToSet(uint64_t mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (unsigned i = 0; i < 64; ++i)
    if (mask >> i & 1) CPU_SET(i, &set);
  return set;
}

uint64_t SetToMask(const cpu_set_t& set) {
  uint64_t mask = 0;
  for (unsigned i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  return mask;
}

std::vector<pid_t> TasksOf(pid_t pid) {
  std::vector<pid_t> tasks;
  // A pid of 0 reads this process's own task folder through /proc/self.
  const std::string folder = pid == 0 ? std::string("/proc/self/task") : "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return tasks;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long tid = std::strtol(entry->d_name, &end, 10);
    // Only names made entirely of digits with a positive value count, so "." and ".." are rejected
    // because strtol leaves end at the start.
    if (end != entry->d_name && *end == '\0' && tid > 0) tasks.push_back(static_cast<pid_t>(tid));
  }
  closedir(dir);
  return tasks;
}

namespace {

uint64_t MaskOfTask(pid_t tid) {
  cpu_set_t set;
  // A failed query gives 0, which callers treat as no usable mask.
  if (sched_getaffinity(tid, sizeof set, &set) != 0) return 0;
  return SetToMask(set);
}

}  // namespace

bool SetCurrentThreadMask(uint64_t mask) {
  cpu_set_t set = MaskToSet(mask);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

uint64_t CurrentThreadMask() { return MaskOfTask(0); }

Affinity::Affinity() {
  long configured = sysconf(_SC_NPROCESSORS_CONF);
  // sysconf gives -1 on error, so the count is clamped to 1..64: -1 becomes 1 and 128 becomes 64.
  count_ = configured < 1 ? 1 : configured > 64 ? 64 : static_cast<unsigned>(configured);
  process_mask_ = MaskOfTask(getpid()) & ExistingMask();
  // When the inherited mask names no existing processor, every existing processor is assumed.
  if (process_mask_ == 0) process_mask_ = ExistingMask();
}

// A shift by 64 is undefined, so 64 processors gives all ones; 8 processors gives 0xFF.
uint64_t Affinity::ExistingMask() const { return count_ >= 64 ? ~uint64_t{0} : (uint64_t{1} << count_) - 1; }

unsigned Affinity::ProcessorCount() { return count_; }

uint64_t Affinity::GetThreadAffinity() { return CurrentThreadMask(); }

std::optional<uint64_t> Affinity::SetThreadAffinity(uint64_t mask) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The lock covers only the check against the process mask; the thread's own mask needs no
    // lock.
    if (mask == 0 || (mask & ~process_mask_) != 0) return std::nullopt;
  }
  const uint64_t previous = CurrentThreadMask();
  if (!SetCurrentThreadMask(mask)) return std::nullopt;
  return previous;
}

std::optional<uint64_t> Affinity::GetProcessAffinity() {
  std::lock_guard<std::mutex> lock(lock_);
  return process_mask_;
}

bool Affinity::SetProcessAffinity(uint64_t mask) {
  std::lock_guard<std::mutex> lock(lock_);
  if (mask == 0 || (mask & ~ExistingMask()) != 0) return false;
  cpu_set_t set = MaskToSet(mask);
  // The calling thread first: when the kernel refuses the mask (offline
  // processors, a cpuset that excludes them) nothing has changed yet.
  if (sched_setaffinity(0, sizeof set, &set) != 0) return false;
  // Failures on other threads are ignored, and threads started after the listing keep their old
  // mask.
  for (pid_t tid : TasksOf(0)) sched_setaffinity(tid, sizeof set, &set);
  process_mask_ = mask;
  return true;
}

unsigned Affinity::CurrentProcessor() {
  int cpu = sched_getcpu();
  // sched_getcpu returns -1 on failure, which is reported as processor 0.
  return cpu < 0 ? 0 : static_cast<unsigned>(cpu);
}

std::unique_ptr<IThread> Affinity::StartPinnedThread(uint64_t mask, std::function<void()> body) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (mask == 0 || (mask & ~process_mask_) != 0) return nullptr;
  }
  // The new thread pins itself and reports back; the body runs only after a
  // successful pin, and only once the caller knows about it.
  std::promise<bool> pinned;  // owned by the new thread
  std::future<bool> pinned_result = pinned.get_future();
  std::promise<bool> go;
  std::shared_future<bool> go_signal = go.get_future().share();
  std::thread thread;
  try {
    thread = std::thread([mask, body = std::move(body), pinned = std::move(pinned), go_signal]() mutable {
      const bool ok = SetCurrentThreadMask(mask);
      pinned.set_value(ok);
      // The body waits on the go signal, which the starter sets only after it has seen the pin
      // result.
      if (ok && go_signal.get()) body();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  // Blocks until the new thread has tried to pin itself.
  const bool ok = pinned_result.get();
  go.set_value(ok);
  // The thread is wrapped before the check so that on failure the handle's destructor joins it.
  auto handle = std::make_unique<JoinableThread>(std::move(thread));
  if (!ok) return nullptr;  // the thread ends without running the body; joined here
  return handle;
}

}  // namespace Tamber_Platform::Linux

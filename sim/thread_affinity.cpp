/*
 * Keeps a simulated affinity mask for each thread, with all state under lock_. The process mask is
 * optional, and when unset it means whatever existing_ returns on each call. A map holds
 * per-thread masks, and any thread without an entry falls back to the process mask. SetProcessMask
 * empties that map so every thread takes the new mask. StartPinnedThread registers the mask from
 * inside the new thread and returns only after that has happened.
 */
#include "sim/thread_affinity.h"

#include <bit>
#include <future>

#include "platform/joinable_thread.h"

namespace Tamber_Sim {

uint64_t ThreadAffinity::ProcessMask() const {
  std::lock_guard<std::mutex> guard(lock_);
  return process_mask_.value_or(existing_());
}

uint64_t ThreadAffinity::ThreadMaskOf(std::thread::id thread) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = thread_masks_.find(thread);
  return it != thread_masks_.end() ? it->second : process_mask_.value_or(existing_());
}

uint64_t ThreadAffinity::ThreadMask() const { return ThreadMaskOf(std::this_thread::get_id()); }

bool ThreadAffinity::Allowed(uint64_t mask) const {
  // A mask is allowed when it is non-zero and a subset of the process mask; with process mask
  // 0b0110, the mask 0b0100 passes and 0b1100 fails.
  return mask != 0 && (mask & ~process_mask_.value_or(existing_())) == 0;
}

std::optional<uint64_t> ThreadAffinity::SetThreadMask(uint64_t mask) {
  std::lock_guard<std::mutex> guard(lock_);
  if (refuse_thread_ || !Allowed(mask)) return std::nullopt;
  const std::thread::id me = std::this_thread::get_id();
  auto it = thread_masks_.find(me);
  // Returns the mask in effect before the change, which is the process mask if the thread had
  // none; changes_ counts only changes that were made.
  const uint64_t previous = it != thread_masks_.end() ? it->second : process_mask_.value_or(existing_());
  thread_masks_[me] = mask;
  ++changes_;
  return previous;
}

bool ThreadAffinity::SetProcessMask(uint64_t mask) {
  std::lock_guard<std::mutex> guard(lock_);
  // The check is against the existing processors rather than the current process mask, so the
  // process mask can widen again.
  if (refuse_process_ || mask == 0 || (mask & ~existing_()) != 0) return false;
  // Every processor is the default mask: it follows the machine when its
  // processors change.
  if (mask == existing_())
    process_mask_.reset();
  else
    process_mask_ = mask;
  // Dropping every thread entry, including those of pinned threads still running, makes them all
  // report the new process mask; changes_ is not touched.
  thread_masks_.clear();
  return true;
}

unsigned ThreadAffinity::CurrentProcessor() const {
  const uint64_t mask = ThreadMask();
  // The lowest set bit is the processor, so mask 0b1100 gives 2.
  return mask == 0 ? 0 : static_cast<unsigned>(std::countr_zero(mask));
}

void ThreadAffinity::RefuseThreadMasks(bool refuse) {
  std::lock_guard<std::mutex> guard(lock_);
  refuse_thread_ = refuse;
}

void ThreadAffinity::RefuseProcessMasks(bool refuse) {
  std::lock_guard<std::mutex> guard(lock_);
  refuse_process_ = refuse;
}

unsigned ThreadAffinity::ThreadMaskChanges() const {
  std::lock_guard<std::mutex> guard(lock_);
  return changes_;
}

std::unique_ptr<Tamber_Platform::IThread> ThreadAffinity::StartPinnedThread(uint64_t mask,
                                                                           std::function<void()> body) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The lock is released before the thread starts because the new thread takes lock_ itself to
    // register.
    if (refuse_thread_ || !Allowed(mask)) return nullptr;
  }
  // The mask is in place before the body runs; the entry goes when the
  // thread ends, so a later thread with a reused id starts afresh.
  std::promise<void> registered;
  std::future<void> registered_done = registered.get_future();
  std::thread thread;
  try {
    thread = std::thread([this, mask, body = std::move(body), registered = std::move(registered)]() mutable {
      {
        std::lock_guard<std::mutex> guard(lock_);
        thread_masks_[std::this_thread::get_id()] = mask;
      }
      registered.set_value();
      body();
      std::lock_guard<std::mutex> guard(lock_);
      thread_masks_.erase(std::this_thread::get_id());
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  // Waiting here keeps the caller from getting the thread before its mask is registered.
  registered_done.wait();
  return std::make_unique<Tamber_Platform::JoinableThread>(std::move(thread));
}

}  // namespace Tamber_Sim

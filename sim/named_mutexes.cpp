/*
 * Simulates named mutexes with Windows-style ownership, using one shared State per name that every
 * Handle from Create or Open points to. Wait counts a recursive acquire, resolves a hold by
 * another program against virtual time, or blocks in real time on the State's condition variable.
 * Release hands ownership back and wakes one waiter. Ownership is registered with the thread-exit
 * hooks, so a thread that ends owning a mutex leaves it abandoned, and the next successful Wait
 * reports that once.
 */
#include "sim/named_mutexes.h"

#include <chrono>

#include "platform/thread_exit.h"

namespace Tamber_Sim {

using Tamber_Platform::kInfinite;

// A default thread id in owner means the mutex is free, and count is the owner's recursion depth.
struct SimMutexes::State final : Tamber_Platform::ThreadHeld {
  std::string name;
  std::mutex lock;
  std::condition_variable free;
  std::thread::id owner;
  uint32_t count = 0;
  bool abandoned = false;
  bool held_by_other = false;
  std::optional<uint64_t> other_release_ns;  // virtual time the other program lets go

  // The owner ended without releasing: the next waiter gets it abandoned.
  void LetGoAtThreadExit() override {
    std::lock_guard<std::mutex> guard(lock);
    // Only the thread that still owns the mutex marks it abandoned; a mutex that is already
    // released or retaken is left alone.
    if (owner != std::this_thread::get_id()) return;
    owner = std::thread::id();
    count = 0;
    abandoned = true;
    free.notify_one();
  }
};

namespace {

class Handle final : public Tamber_Platform::INamedMutex {
 public:
  Handle(std::shared_ptr<SimMutexes::State> state, VirtualClock& clock, std::atomic<unsigned>& deadlocks,
         std::shared_ptr<const void> owner)
      : owner_(std::move(owner)), state_(std::move(state)), clock_(clock), deadlocks_(deadlocks) {}

  const std::string& Name() const override { return state_->name; }

  WaitResult Wait(uint32_t timeout_ms) override {
    SimMutexes::State& s = *state_;
    const std::thread::id me = std::this_thread::get_id();
    const bool infinite = timeout_ms == kInfinite;
    // Uses 64-bit arithmetic, so no 32-bit timeout overflows; for example, 250 ms gives
    // 250,000,000 ns.
    const uint64_t timeout_ns = static_cast<uint64_t>(timeout_ms) * 1'000'000;
    std::unique_lock<std::mutex> guard(s.lock);
    // Recursive acquire: the depth saturates with Error instead of wrapping to 0.
    if (s.owner == me) {
      if (s.count == UINT32_MAX) return WaitResult::Error;
      ++s.count;
      return WaitResult::Acquired;
    }
    // The real deadline is read only by the timed thread wait; an infinite wait never uses it.
    const auto real_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(infinite ? 0 : timeout_ms);
    for (;;) {
      if (s.held_by_other) {
        const uint64_t now = clock_.Nanoseconds();
        // The release time has been reached, so the other program lets go, and the loop rechecks
        // for a thread owner.
        if (s.other_release_ns && *s.other_release_ns <= now) {
          s.held_by_other = false;
          s.other_release_ns.reset();
          continue;
        }
        // When the release falls within the timeout, virtual time jumps to it. For example, now
        // 1,000 ns, release at 5,000,000 ns and a 10 ms timeout advance 4,999,000 ns, and the next
        // pass frees the mutex.
        if (s.other_release_ns && (infinite || *s.other_release_ns - now <= timeout_ns)) {
          clock_.AdvanceNanoseconds(*s.other_release_ns - now);
          continue;
        }
        // An unbounded wait on a holder that never lets go could not end, so it is counted as a
        // deadlock.
        if (infinite) {
          ++deadlocks_;
          return WaitResult::Error;
        }
        // The holder outlasts the timeout, so virtual time advances by the full timeout.
        clock_.AdvanceNanoseconds(timeout_ns);
        return WaitResult::Timeout;
      }
      if (s.owner == std::thread::id()) break;
      if (infinite) {
        // Woken by Release or by a thread exit; the loop rechecks, because held_by_other may have
        // been set meanwhile.
        s.free.wait(guard);
      } else if (s.free.wait_until(guard, real_deadline) == std::cv_status::timeout &&
                 s.owner != std::thread::id()) {
        // A timeout fails only if the mutex is still owned; if it was freed right at the deadline,
        // the wait takes it.
        clock_.AdvanceNanoseconds(timeout_ns);
        return WaitResult::Timeout;
      }
    }
    s.owner = me;
    s.count = 1;
    // Registers ownership so that LetGoAtThreadExit runs if this thread ends while still holding
    // the mutex.
    Tamber_Platform::HoldUntilThreadExit(state_);
    // The abandoned state is reported once and then cleared, while ownership is still granted.
    if (s.abandoned) {
      s.abandoned = false;
      return WaitResult::Abandoned;
    }
    return WaitResult::Acquired;
  }

  bool Release() override {
    SimMutexes::State& s = *state_;
    std::lock_guard<std::mutex> guard(s.lock);
    // Only the owning thread, with a nonzero depth, may release.
    if (s.owner != std::this_thread::get_id() || s.count == 0) return false;
    if (--s.count > 0) return true;
    // Unregisters before freeing, so a later exit of this thread does not mark the mutex
    // abandoned.
    Tamber_Platform::LetGoBeforeThreadExit(state_);
    s.owner = std::thread::id();
    s.free.notify_one();
    return true;
  }

 private:
  std::shared_ptr<const void> owner_;
  std::shared_ptr<SimMutexes::State> state_;
  VirtualClock& clock_;
  std::atomic<unsigned>& deadlocks_;
};

}  // namespace

std::shared_ptr<SimMutexes::State> SimMutexes::Get(const std::string& name, bool create) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = states_.find(name);
  if (it != states_.end()) return it->second;
  if (!create) return nullptr;
  auto state = std::make_shared<State>();
  state->name = name;
  states_[name] = state;
  return state;
}

void SimMutexes::HoldByOtherProgram(const std::string& name, std::optional<uint64_t> release_after_ms) {
  auto s = Get(name, true);
  std::lock_guard<std::mutex> guard(s->lock);
  s->held_by_other = true;
  s->other_release_ns.reset();
  // Measured from the current virtual time; for example, at 2 ms with release_after_ms 3, the
  // release falls at 5,000,000 ns.
  if (release_after_ms) s->other_release_ns = clock_.Nanoseconds() + *release_after_ms * 1'000'000;
}

void SimMutexes::ReleaseByOtherProgram(const std::string& name) {
  // Does not create: an unknown name is a no-op.
  auto s = Get(name, false);
  if (!s) return;
  std::lock_guard<std::mutex> guard(s->lock);
  s->held_by_other = false;
  s->other_release_ns.reset();
}

void SimMutexes::AbandonByOtherProgram(const std::string& name) {
  auto s = Get(name, true);
  std::lock_guard<std::mutex> guard(s->lock);
  s->held_by_other = false;
  s->other_release_ns.reset();
  // Abandoned without an owner, so the next acquirer gets Abandoned.
  s->abandoned = true;
}

bool SimMutexes::Exists(const std::string& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  return states_.count(name) != 0;
}

bool SimMutexes::OwnedByThisProcess(const std::string& name) const { return RecursionCount(name) > 0; }

uint32_t SimMutexes::RecursionCount(const std::string& name) const {
  std::shared_ptr<State> s;
  {
    // Copies the State out under the map lock and reads it under its own lock, so the two locks
    // are never held together.
    std::lock_guard<std::mutex> guard(lock_);
    auto it = states_.find(name);
    if (it == states_.end()) return 0;
    s = it->second;
  }
  std::lock_guard<std::mutex> guard(s->lock);
  // Reports the depth for any owning thread, not only the caller.
  return s->owner == std::thread::id() ? 0 : s->count;
}

std::unique_ptr<Tamber_Platform::INamedMutex> SimMutexes::Create(const std::string& name,
                                                                 std::shared_ptr<const void> owner) {
  // Create on an existing name shares that State; an empty name or an injected fault gives
  // nullptr.
  if (name.empty() || create_failures_.Hit(name)) return nullptr;
  return std::make_unique<Handle>(Get(name, true), clock_, deadlocks_, std::move(owner));
}

std::unique_ptr<Tamber_Platform::INamedMutex> SimMutexes::Open(const std::string& name,
                                                               std::shared_ptr<const void> owner) {
  // Unlike Create, Open fails for a name that has never been created.
  if (name.empty() || open_failures_.Hit(name)) return nullptr;
  auto s = Get(name, false);
  if (!s) return nullptr;
  return std::make_unique<Handle>(s, clock_, deadlocks_, std::move(owner));
}

}  // namespace Tamber_Sim

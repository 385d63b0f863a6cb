#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace Tamber_Hardware {

// Waits for a named mutex on construction and releases it on destruction.
//
// A wait that reports the mutex abandoned counts as taken: the thread owns
// the mutex then and must release it (the previous holder ended without
// doing so). A null mutex means there is nothing to wait for (ok() is true),
// unless the guard is told that the mutex is required: then a missing mutex
// means the work must not go ahead.
class NamedMutexGuard {
 public:
  enum class Missing { kGoAhead, kRefuse };

  NamedMutexGuard(std::shared_ptr<Tamber_Platform::INamedMutex> mutex, uint32_t timeout_ms,
                  Missing missing = Missing::kGoAhead)
      : mutex_(std::move(mutex)), refuse_missing_(missing == Missing::kRefuse) {
    if (!mutex_) return;
    result_ = mutex_->Wait(timeout_ms);
    held_ = result_ == Tamber_Platform::WaitResult::Acquired || result_ == Tamber_Platform::WaitResult::Abandoned;
  }
  ~NamedMutexGuard() { Release(); }
  NamedMutexGuard(const NamedMutexGuard&) = delete;
  NamedMutexGuard& operator=(const NamedMutexGuard&) = delete;

  // True when the guarded work may go ahead.
  bool ok() const { return mutex_ ? held_ : !refuse_missing_; }
  explicit operator bool() const { return ok(); }
  // The wait's result (Acquired when there was no mutex).
  Tamber_Platform::WaitResult result() const { return result_; }

  // Releases early (idempotent).
  void Release() {
    if (held_) mutex_->Release();
    held_ = false;
  }

 private:
  std::shared_ptr<Tamber_Platform::INamedMutex> mutex_;
  bool refuse_missing_ = false;
  Tamber_Platform::WaitResult result_ = Tamber_Platform::WaitResult::Acquired;
  bool held_ = false;
};

}  // namespace Tamber_Hardware

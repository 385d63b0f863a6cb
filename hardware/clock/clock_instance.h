#pragma once

#include <atomic>
#include <mutex>

namespace Tamber_ICCS {

// The process-wide instance of a clock class T: made on first use, checked
// before and again inside the class's own lock, deleted by DestroyInstance
// inside the lock. T derives from ClockInstance<T>, keeps its constructor
// and destructor private and names ClockInstance<T> a friend.
//
// A pointer from GetInstance is valid until DestroyInstance: nobody keeps
// one past the computer's Close (which destroys the instances).
template <class T>
class ClockInstance {
 public:
  static T* GetInstance() {
    T* instance = instance_.load(std::memory_order_acquire);
    if (instance != nullptr) return instance;
    std::lock_guard<std::mutex> guard(lock_);
    instance = instance_.load(std::memory_order_relaxed);
    if (instance == nullptr) {
      instance = new T();
      instance_.store(instance, std::memory_order_release);
    }
    return instance;
  }

  static void DestroyInstance() {
    std::lock_guard<std::mutex> guard(lock_);
    delete instance_.exchange(nullptr, std::memory_order_acq_rel);
  }

  static bool HasInstance() { return instance_.load(std::memory_order_acquire) != nullptr; }

 protected:
  ClockInstance() = default;

 private:
  static inline std::mutex lock_;
  static inline std::atomic<T*> instance_{nullptr};
};

}  // namespace Tamber_ICCS

#pragma once

#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace Tamber_Platform {

// IThread over a std::thread: Join may be called any number of times, from
// any thread but the thread itself; destruction joins.
class JoinableThread final : public IThread {
 public:
  explicit JoinableThread(std::thread thread) : thread_(std::move(thread)) {}
  ~JoinableThread() override { Join(); }
  void Join() override {
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex lock_;
  std::thread thread_;
};

}  // namespace Tamber_Platform

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "sim/faults.h"
#include "sim/virtual_clock.h"

namespace Tamber_Sim {

using Tamber_Platform::WaitResult;

// The machine's named mutexes, with the Windows wait rules: owned by a
// thread, recursive for it, released only by it; a thread that ends owning
// one leaves it abandoned.
//
// Another program can be made to hold a mutex. A timed wait on it advances
// virtual time by the timeout and returns Timeout, or, when the other program
// lets go within the timeout, advances to that moment and succeeds. A wait
// without limit on a mutex that the other program never lets go would never
// end: it returns Error instead and counts a deadlock.
//
// A mutex held by another thread of this process is waited for in real time
// (threads are real); when the timeout passes, virtual time advances by it.
//
// Mutexes, once created, stay for the machine's life.
class SimMutexes {
 public:
  explicit SimMutexes(VirtualClock& clock) : clock_(clock) {}

  // Another program holds `name` (creating it), letting go after
  // `release_after_ms` of virtual time, or never.
  void HoldByOtherProgram(const std::string& name, std::optional<uint64_t> release_after_ms = std::nullopt);
  void ReleaseByOtherProgram(const std::string& name);
  // Another program held `name` and ended without releasing it.
  void AbandonByOtherProgram(const std::string& name);

  // Injected failures of Create / Open by name.
  FaultTable<std::string>& create_failures() { return create_failures_; }
  FaultTable<std::string>& open_failures() { return open_failures_; }

  bool Exists(const std::string& name) const;
  // True when a thread of this process owns `name`.
  bool OwnedByThisProcess(const std::string& name) const;
  uint32_t RecursionCount(const std::string& name) const;
  unsigned Deadlocks() const { return deadlocks_; }

  // The IMutexes operations. Each handle keeps `owner` alive (the machine),
  // so a handle may outlive the services it came from.
  std::unique_ptr<Tamber_Platform::INamedMutex> Create(const std::string& name,
                                                       std::shared_ptr<const void> owner = nullptr);
  std::unique_ptr<Tamber_Platform::INamedMutex> Open(const std::string& name,
                                                     std::shared_ptr<const void> owner = nullptr);

  struct State;

 private:
  std::shared_ptr<State> Get(const std::string& name, bool create);

  VirtualClock& clock_;
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<State>> states_;
  FaultTable<std::string> create_failures_;
  FaultTable<std::string> open_failures_;
  std::atomic<unsigned> deadlocks_{0};
};

}  // namespace Tamber_Sim

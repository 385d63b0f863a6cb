/*
 * Tries a fixed set of named mutex slots in order with zero-timeout waits. Acquire keeps the first
 * slot it obtains, and Release frees it. AnotherMainWindowExists probes every slot and frees each
 * one it gets.
 */
#include "app/window_marker.h"

#include <string>

namespace Tamber_GUI {
namespace {

std::string SlotName(int slot) { return kMainWindowMutexPrefix + std::to_string(slot); }

// An abandoned mutex counts as obtained, since its holder died and the slot is free.
bool Obtained(Tamber_Platform::WaitResult result) {
  return result == Tamber_Platform::WaitResult::Acquired || result == Tamber_Platform::WaitResult::Abandoned;
}

}  // namespace

bool MainWindowMarker::Acquire() {
  // A slot already held is kept, so repeated calls take no second slot.
  if (mutex_) return true;
  for (int slot = 0; slot < kMainWindowSlots; ++slot) {
    std::unique_ptr<Tamber_Platform::INamedMutex> mutex = Tamber_Platform::Mutexes().Create(SlotName(slot));
    if (mutex && Obtained(mutex->Wait(0))) {
      mutex_ = std::move(mutex);
      return true;
    }
  }
  return false;
}

void MainWindowMarker::Release() {
  if (!mutex_) return;
  mutex_->Release();
  mutex_.reset();
}

bool AnotherMainWindowExists() {
  for (int slot = 0; slot < kMainWindowSlots; ++slot) {
    std::unique_ptr<Tamber_Platform::INamedMutex> mutex = Tamber_Platform::Mutexes().Create(SlotName(slot));
    if (!mutex) continue;
    const Tamber_Platform::WaitResult result = mutex->Wait(0);
    // A slot obtained here is free, so it is released at once.
    if (Obtained(result)) {
      mutex->Release();
      continue;
    }
    // Only a timeout means the slot is held elsewhere; other failures skip it.
    if (result == Tamber_Platform::WaitResult::Timeout) return true;
  }
  return false;
}

}  // namespace Tamber_GUI

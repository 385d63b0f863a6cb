#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace Tamber_Platform::Linux {

// Named mutexes shared with other processes: an exclusive flock on a lock
// file per name, so the kernel releases it when a holder dies, plus an
// in-process lock so that the threads and handles of this process contend
// with each other (one shared state per name and process: handles of the
// same name are the same mutex, as on Windows).
//
// The holder writes a marker into the lock file when it takes the mutex and
// clears it when it releases it. A waiter that gets the lock while the marker
// is still there knows that the previous holder ended without releasing
// (process died, thread exited): WaitResult::Abandoned.
//
// Lock files live in /run/lock, or in /tmp when that is not writable. The
// name becomes the file name "tamber-mutex-" + the name with every byte
// outside [A-Za-z0-9._-] written as %XX, so no name can form a path and
// different names never share a file. Lock files are opened without
// following symbolic links and must be regular files.
//
// Unlike a Windows mutex, a lock file outlives the last handle: Open finds a
// mutex whose file some earlier program left behind.
class Mutexes final : public IMutexes {
 public:
  // `directory` empty: /run/lock, else /tmp.
  explicit Mutexes(std::string directory = "");

  std::unique_ptr<INamedMutex> Create(const std::string& name) override;
  std::unique_ptr<INamedMutex> Open(const std::string& name) override;

  // The lock file's name for a mutex name; empty when the name is empty or
  // too long for a file name.
  static std::string FileNameFor(const std::string& name);
  const std::string& directory() const { return directory_; }

 private:
  std::unique_ptr<INamedMutex> Make(const std::string& name, bool create);

  std::string directory_;
};

}  // namespace Tamber_Platform::Linux

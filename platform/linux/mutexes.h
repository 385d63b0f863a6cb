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
// Lock files live in /run/tamber, a folder only root may write (created 0755
// on first use). The name becomes the file name "tamber-mutex-" + the name
// with every byte outside [A-Za-z0-9._-] written as %XX, so no name can form
// a path and different names never share a file. A lock file is created
// 0600, opened without following symbolic links, and must be a regular file
// with one name that belongs to this user and nobody else may open: no one
// can plant a link, a FIFO or a folder in its place, and no other user can
// take the lock to block this program. A mutex that cannot be had for such a
// reason is not made (nullptr); LastFailure says why.
//
// Unlike a Windows mutex, a lock file outlives the last handle: Open finds a
// mutex whose file some earlier program left behind.
class Mutexes final : public IMutexes {
 public:
  static constexpr const char* kDefaultDirectory = "/run/tamber";

  // `directory` empty: /run/tamber. Another folder (tests) must exist, be
  // owned by root or this user and be writable by nobody else.
  explicit Mutexes(std::string directory = "");

  std::unique_ptr<INamedMutex> Create(const std::string& name) override;
  std::unique_ptr<INamedMutex> Open(const std::string& name) override;
  std::string LastFailure() override;

  // The lock file's name for a mutex name; empty when the name is empty or
  // too long for a file name.
  static std::string FileNameFor(const std::string& name);
  const std::string& directory() const { return directory_; }

 private:
  std::unique_ptr<INamedMutex> Make(const std::string& name, bool create);

  std::string directory_;
  bool create_directory_ = false;
};

}  // namespace Tamber_Platform::Linux

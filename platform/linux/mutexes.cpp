#include "platform/linux/mutexes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <string_view>
#include <thread>

#include "common/text.h"
#include "platform/thread_exit.h"

namespace Tamber_Platform::Linux {
namespace {

using Clock = std::chrono::steady_clock;

// One per mutex name and process.
struct LockState final : ThreadHeld {
  std::string name;
  int fd = -1;
  bool writable = false;  // false: the marker cannot be written

  std::mutex lock;
  std::condition_variable free;
  std::thread::id owner;  // also set while the owner is still taking the flock
  uint32_t count = 0;

  // The owner ended without releasing: the mutex stays marked and is
  // unlocked, so the next waiter, in this process or another, gets
  // Abandoned.
  void LetGoAtThreadExit() override {
    std::lock_guard<std::mutex> guard(lock);
    if (owner != std::this_thread::get_id() || count == 0) return;
    count = 0;
    owner = std::thread::id();
    flock(fd, LOCK_UN);
    free.notify_one();
  }

  ~LockState() {
    // Closing the last descriptor drops the flock; a marker left in the file
    // tells the next holder that this one never released.
    if (fd >= 0) close(fd);
  }
};

// The process's states by file path. A child made by fork starts afresh:
// sharing the parent's open file descriptions would share its locks.
struct Registry {
  std::mutex lock;
  pid_t pid = 0;
  std::map<std::string, std::weak_ptr<LockState>> states;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: used at thread exit
  return *registry;
}

bool MarkerSet(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_size > 0;
}

void WriteMarker(LockState& s) {
  if (!s.writable) return;
  // Made in place: taking a mutex allocates nothing.
  static constexpr std::string_view kText = "held by process ";
  char text[kText.size() + 24];
  kText.copy(text, kText.size());
  char* end = std::to_chars(text + kText.size(), text + sizeof text - 1, static_cast<long long>(getpid())).ptr;
  *end++ = '\n';
  if (ftruncate(s.fd, 0) != 0) return;
  ssize_t written = pwrite(s.fd, text, static_cast<size_t>(end - text), 0);
  (void)written;  // a marker that cannot be written only loses abandonment detection
}

void ClearMarker(LockState& s) {
  if (s.writable && ftruncate(s.fd, 0) != 0) {
    // Nothing to do: the next holder would report the mutex as abandoned.
  }
}

class NamedMutex final : public INamedMutex {
 public:
  explicit NamedMutex(std::shared_ptr<LockState> state) : state_(std::move(state)) {}

  const std::string& Name() const override { return state_->name; }

  WaitResult Wait(uint32_t timeout_ms) override {
    LockState& s = *state_;
    const std::thread::id me = std::this_thread::get_id();
    const bool infinite = timeout_ms == kInfinite;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeout_ms);

    std::unique_lock<std::mutex> guard(s.lock);
    if (s.owner == me) {
      if (s.count == UINT32_MAX) return WaitResult::Error;
      ++s.count;
      return WaitResult::Acquired;
    }
    while (s.owner != std::thread::id()) {
      if (infinite) {
        s.free.wait(guard);
      } else if (s.free.wait_until(guard, deadline) == std::cv_status::timeout &&
                 s.owner != std::thread::id()) {
        return WaitResult::Timeout;
      }
    }
    // This thread now stands for the process; take the file lock without
    // holding the in-process lock, so others can time out meanwhile.
    s.owner = me;
    guard.unlock();
    const int locked = TakeFileLock(s.fd, infinite, deadline);
    guard.lock();
    if (locked != 0) {
      s.owner = std::thread::id();
      s.free.notify_one();
      return locked == EWOULDBLOCK ? WaitResult::Timeout : WaitResult::Error;
    }
    const bool abandoned = MarkerSet(s.fd);
    WriteMarker(s);
    s.count = 1;
    HoldUntilThreadExit(state_);
    return abandoned ? WaitResult::Abandoned : WaitResult::Acquired;
  }

  bool Release() override {
    LockState& s = *state_;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.owner != std::this_thread::get_id() || s.count == 0) return false;
    if (--s.count > 0) return true;
    ClearMarker(s);
    flock(s.fd, LOCK_UN);
    LetGoBeforeThreadExit(state_);
    s.owner = std::thread::id();
    s.free.notify_one();
    return true;
  }

 private:
  // 0 when locked; EWOULDBLOCK when the deadline passed; another errno on
  // failure. A timed wait polls, as flock has no timeout.
  static int TakeFileLock(int fd, bool infinite, Clock::time_point deadline) {
    if (infinite) {
      while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return errno;
      return 0;
    }
    auto pause = std::chrono::microseconds(200);
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
      if (errno != EWOULDBLOCK && errno != EINTR) return errno;
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return EWOULDBLOCK;
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
      pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(2));
    }
  }

  std::shared_ptr<LockState> state_;
};

thread_local std::string t_last_failure;

// A folder fit for lock files: a real folder (not a link), owned by root or
// by this user, that nobody else may write. Creates it (0755) when missing
// and `create` is set. Empty when fit, else why not.
std::string CheckFolder(const std::string& folder, bool create) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) return folder + " cannot be examined: " + std::strerror(errno);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
      return folder + " cannot be created: " + std::strerror(errno);
    if (lstat(folder.c_str(), &st) != 0) return folder + " cannot be examined: " + std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != 0 && st.st_uid != geteuid()) return folder + " belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return folder + " may be written by other users";
  return {};
}

}  // namespace

Mutexes::Mutexes(std::string directory)
    : directory_(directory.empty() ? kDefaultDirectory : std::move(directory)), create_directory_(directory_ == kDefaultDirectory) {}

std::string Mutexes::LastFailure() { return t_last_failure; }

std::string Mutexes::FileNameFor(const std::string& name) {
  if (name.empty()) return {};
  std::string file = "tamber-mutex-";
  for (unsigned char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
    if (plain)
      file += static_cast<char>(c);
    else
      Tamber::Text::AppendFormat(file, "%%%02X", c);
  }
  file += ".lock";
  if (file.size() > 255) return {};  // NAME_MAX
  return file;
}

std::unique_ptr<INamedMutex> Mutexes::Create(const std::string& name) { return Make(name, true); }

std::unique_ptr<INamedMutex> Mutexes::Open(const std::string& name) { return Make(name, false); }

std::unique_ptr<INamedMutex> Mutexes::Make(const std::string& name, bool create) {
  const std::string file = FileNameFor(name);
  if (file.empty()) return nullptr;
  const std::string path = directory_ + "/" + file;

  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (registry.pid != getpid()) {
    // Fresh process (or a child of fork): forget the inherited states without
    // touching them.
    registry.states.clear();
    registry.pid = getpid();
  }
  if (auto it = registry.states.find(path); it != registry.states.end()) {
    if (std::shared_ptr<LockState> state = it->second.lock()) return std::make_unique<NamedMutex>(state);
  }

  auto fail = [](std::string why) -> std::unique_ptr<INamedMutex> {
    t_last_failure = std::move(why);
    return nullptr;
  };
  if (std::string why = CheckFolder(directory_, create_directory_ && create); !why.empty()) return fail(why);
  // Never through a link: O_NOFOLLOW refuses a symbolic link, the checks
  // below a hard link (a second name of another file), a FIFO, a device or
  // a folder, and a file of another user. Only this user may open the file,
  // so nobody else can take the lock.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
  const int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) return fail(path + " cannot be opened: " + std::strerror(errno));
  struct stat st {};
  std::string why;
  if (fstat(fd, &st) != 0)
    why = path + " cannot be examined";
  else if (!S_ISREG(st.st_mode))
    why = path + " is not a regular file";
  else if (st.st_nlink != 1)
    why = path + " has other names (hard links)";
  else if (st.st_uid != geteuid())
    why = path + " belongs to another user";
  else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    why = path + " may be opened by other users";
  if (!why.empty()) {
    close(fd);
    return fail(why);
  }
  const bool writable = true;
  auto state = std::make_shared<LockState>();
  state->name = name;
  state->fd = fd;
  state->writable = writable;
  registry.states[path] = state;
  return std::make_unique<NamedMutex>(state);
}

}  // namespace Tamber_Platform::Linux

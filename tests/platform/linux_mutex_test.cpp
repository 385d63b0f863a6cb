// Named mutexes on Linux: flock across processes, abandonment by a holder
// that dies, and the in-process rules (recursion, owner-only release, thread
// exit).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/linux/mutexes.h"
#include "tests/support/temp_dir.h"

namespace Tamber_Platform::Linux {
namespace {

namespace fs = std::filesystem;

class LinuxMutexTest : public ::testing::Test {
 protected:
  Tamber::Testing::TempDir temp_;
  const std::string& dir_ = temp_.str();
};

// A child process that takes the mutex, tells the parent, waits for the
// parent's word, then releases it or dies holding it.
pid_t StartHolder(const std::string& dir, const std::string& name, bool release, int to_parent, int from_parent) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  Mutexes mutexes(dir);
  auto mutex = mutexes.Create(name);
  char result = mutex && mutex->Wait(1000) == WaitResult::Acquired ? 'A' : 'X';
  if (write(to_parent, &result, 1) != 1) _exit(2);
  char go;
  if (read(from_parent, &go, 1) != 1) _exit(3);
  if (release) mutex->Release();
  _exit(0);  // without releasing when asked not to: the kernel drops the flock
}

struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
};

void RunAgainstAHolder(const std::string& dir, bool holder_releases, WaitResult expected_after) {
  const std::string name = "Global\\Access_ISABUS.HTP.Method";
  Pipe up, down;
  pid_t child = StartHolder(dir, name, holder_releases, up.fds[1], down.fds[0]);
  ASSERT_GT(child, 0);
  char state = 0;
  ASSERT_EQ(read(up.fds[0], &state, 1), 1);
  ASSERT_EQ(state, 'A');

  Mutexes mutexes(dir);
  auto mutex = mutexes.Create(name);
  ASSERT_TRUE(mutex);
  EXPECT_EQ(mutex->Wait(0), WaitResult::Timeout);
  EXPECT_EQ(mutex->Wait(30), WaitResult::Timeout);
  EXPECT_FALSE(mutex->Release());

  ASSERT_EQ(write(down.fds[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(mutex->Wait(1000), expected_after);
  EXPECT_TRUE(mutex->Release());
  // Released properly now: the next holder finds it clean.
  EXPECT_EQ(mutex->Wait(0), WaitResult::Acquired);
  EXPECT_TRUE(mutex->Release());
}

TEST_F(LinuxMutexTest, AnotherProcessHoldsItUntilItReleases) { RunAgainstAHolder(dir_, true, WaitResult::Acquired); }

TEST_F(LinuxMutexTest, AHolderThatDiesLeavesItAbandoned) { RunAgainstAHolder(dir_, false, WaitResult::Abandoned); }

TEST_F(LinuxMutexTest, ParentsHeldMutexStaysHeldAgainstItsChild) {
  // A child made by fork must not inherit the parent's lock through shared
  // descriptors: it is another process and has to wait.
  Mutexes mutexes(dir_);
  auto mutex = mutexes.Create("m");
  ASSERT_EQ(mutex->Wait(0), WaitResult::Acquired);
  pid_t child = fork();
  if (child == 0) {
    Mutexes theirs(dir_);
    auto m = theirs.Create("m");
    _exit(m && m->Wait(20) == WaitResult::Timeout ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(mutex->Release());
}

TEST_F(LinuxMutexTest, RecursiveForTheOwnerReleasedOnlyByItAndSharedByHandles) {
  Mutexes mutexes(dir_);
  auto a = mutexes.Create("bus");
  auto b = mutexes.Open("bus");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Wait(0), WaitResult::Acquired);
  EXPECT_EQ(b->Wait(0), WaitResult::Acquired);  // same mutex, same owner

  WaitResult other_wait{};
  bool other_release = true;
  std::thread other([&] {
    other_release = b->Release();
    other_wait = b->Wait(20);
  });
  other.join();
  EXPECT_FALSE(other_release);
  EXPECT_EQ(other_wait, WaitResult::Timeout);

  EXPECT_TRUE(a->Release());
  EXPECT_TRUE(b->Release());
  EXPECT_FALSE(a->Release());
}

TEST_F(LinuxMutexTest, ThreadThatEndsOwningItAbandonsIt) {
  Mutexes mutexes(dir_);
  auto mutex = mutexes.Create("bus");
  std::thread owner([&] { EXPECT_EQ(mutex->Wait(0), WaitResult::Acquired); });
  owner.join();
  EXPECT_EQ(mutex->Wait(100), WaitResult::Abandoned);
  EXPECT_TRUE(mutex->Release());
}

// The thread ends owning two of the three it took (one of them twice); the
// one it released is clean for the next holder.
TEST_F(LinuxMutexTest, ThreadThatEndsOwningSeveralAbandonsEachItStillOwns) {
  struct Case {
    const char* name;
    WaitResult after;
  };
  const Case cases[] = {{"a", WaitResult::Abandoned}, {"b", WaitResult::Acquired}, {"c", WaitResult::Abandoned}};
  Mutexes mutexes(dir_);
  std::unique_ptr<INamedMutex> held[3];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(held[i] = mutexes.Create(cases[i].name));
  std::thread owner([&] {
    for (auto& mutex : held) EXPECT_EQ(mutex->Wait(0), WaitResult::Acquired);
    EXPECT_EQ(held[0]->Wait(0), WaitResult::Acquired);
    EXPECT_TRUE(held[1]->Release());
  });
  owner.join();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(held[i]->Wait(100), cases[i].after) << cases[i].name;
    EXPECT_TRUE(held[i]->Release()) << cases[i].name;
  }
}

TEST_F(LinuxMutexTest, WaitingThreadGetsItWhenTheOwnerReleases) {
  Mutexes mutexes(dir_);
  auto mutex = mutexes.Create("bus");
  ASSERT_EQ(mutex->Wait(0), WaitResult::Acquired);
  WaitResult got{};
  std::thread waiter([&] {
    got = mutex->Wait(kInfinite);
    mutex->Release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(mutex->Release());
  waiter.join();
  EXPECT_EQ(got, WaitResult::Acquired);
}

TEST_F(LinuxMutexTest, NamesBecomeSafeDistinctFileNames) {
  EXPECT_EQ(Mutexes::FileNameFor("Global\\Access_SMBUS.HTP.Method"), "tamber-mutex-Global%5CAccess_SMBUS.HTP.Method.lock");
  EXPECT_EQ(Mutexes::FileNameFor("../../etc/passwd"), "tamber-mutex-..%2F..%2Fetc%2Fpasswd.lock");
  EXPECT_NE(Mutexes::FileNameFor("a/b"), Mutexes::FileNameFor("a_b"));
  EXPECT_NE(Mutexes::FileNameFor("a%2Fb"), Mutexes::FileNameFor("a/b"));
  EXPECT_EQ(Mutexes::FileNameFor(""), "");
  EXPECT_EQ(Mutexes::FileNameFor(std::string(300, 'x')), "");

  Mutexes mutexes(dir_);
  ASSERT_TRUE(mutexes.Create("../escape"));
  EXPECT_FALSE(fs::exists(fs::path(dir_).parent_path() / "escape"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(LinuxMutexTest, OpenNeedsAnExistingLock) {
  Mutexes mutexes(dir_);
  EXPECT_EQ(mutexes.Open("none"), nullptr);
  EXPECT_NE(mutexes.LastFailure().find("cannot be opened"), std::string::npos) << mutexes.LastFailure();
  ASSERT_NE(mutexes.Create("some"), nullptr);
  EXPECT_NE(mutexes.Open("some"), nullptr);
  // Only this user may open the lock file: nobody else can take the lock.
  EXPECT_EQ(fs::status(fs::path(dir_) / Mutexes::FileNameFor("some")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// Whatever someone planted where a lock file belongs, the mutex is not made
// (no lock means the bus is not used), the planted thing is left as it was,
// and the failure says why.
TEST_F(LinuxMutexTest, APlantedLinkFifoFolderOrForeignFileIsRefused) {
  const fs::path target = fs::path(dir_) / "target";
  { std::ofstream(target.string()) << "keep"; }
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
    const char* why;
  };
  const Case cases[] = {
      {"symbolic link", [&](const fs::path& at) { fs::create_symlink(target, at); }, "cannot be opened"},
      {"hard link", [&](const fs::path& at) { fs::create_hard_link(target, at); }, "other names"},
      {"folder", [](const fs::path& at) { fs::create_directory(at); }, "cannot be opened"},
      {"FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "not a regular file"},
      {"file others may open",
       [](const fs::path& at) {
         { std::ofstream(at.string()) << ""; }
         fs::permissions(at, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
       },
       "other users"},
  };
  Mutexes mutexes(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("planted ") + c.what;
    c.plant(fs::path(dir_) / Mutexes::FileNameFor(name));
    EXPECT_EQ(mutexes.Create(name), nullptr);
    EXPECT_EQ(mutexes.Open(name), nullptr);
    EXPECT_NE(mutexes.LastFailure().find(c.why), std::string::npos) << mutexes.LastFailure();
  }
  EXPECT_EQ(fs::file_size(target), 4u);
}

TEST_F(LinuxMutexTest, AFolderOthersMayWriteOrALinkedFolderIsRefused) {
  const fs::path open_folder = fs::path(dir_) / "open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::all);  // 0777, as /tmp
  Mutexes in_open(open_folder.string());
  EXPECT_EQ(in_open.Create("m"), nullptr);
  EXPECT_NE(in_open.LastFailure().find("may be written by other users"), std::string::npos) << in_open.LastFailure();
  EXPECT_TRUE(fs::is_empty(open_folder));

  const fs::path linked = fs::path(dir_) / "linked";
  fs::create_directory_symlink(temp_.path(), linked);
  Mutexes in_linked(linked.string());
  EXPECT_EQ(in_linked.Create("m"), nullptr);
  EXPECT_NE(in_linked.LastFailure().find("not a folder"), std::string::npos) << in_linked.LastFailure();
}

}  // namespace
}  // namespace Tamber_Platform::Linux

// Named mutexes of the simulated machine: ownership, recursion, abandonment
// and waits under virtual time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sim/machine.h"

namespace Tamber_Sim {
namespace {

using Tamber_Platform::kInfinite;
using Tamber_Platform::WaitResult;

// Tests the machine's named mutexes through the platform mutex service, with each test getting a
// fresh machine and services from this fixture. Handles opened by one name share one mutex;
// ownership belongs to a thread, is recursive, and turns into abandonment when the owning thread
// ends. Another program's hold is simulated by the machine, and waits against it advance the
// machine's virtual clock instead of sleeping, so timeouts are exact and a wait that could never
// end returns an error. The last test checks that sleeps move the millisecond, performance and
// timestamp counters together.
class SimMutexTest : public ::testing::Test {
 protected:
  std::shared_ptr<Machine> m = std::make_shared<Machine>();
  std::unique_ptr<Tamber_Platform::Services> services = m->MakeServices();
  // The service under test; m->mutexes() is the machine-side state it is checked against.
  Tamber_Platform::IMutexes& mutexes() { return *services->mutexes; }
};

TEST_F(SimMutexTest, RecursiveForTheOwnerAndReleasedOnlyByIt) {
  auto a = mutexes().Create("bus");
  auto b = mutexes().Open("bus");  // a second handle is the same mutex
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Wait(0), WaitResult::Acquired);
  EXPECT_EQ(b->Wait(0), WaitResult::Acquired);
  // Each Wait by the owner, through either handle, adds to one recursion count.
  EXPECT_EQ(m->mutexes().RecursionCount("bus"), 2u);

  WaitResult other_wait{};
  bool other_release = true;
  std::thread other([&] {
    // This thread does not own the mutex, so it cannot release it, and its short wait times out.
    other_release = a->Release();
    other_wait = a->Wait(5);
  });
  other.join();
  EXPECT_FALSE(other_release);
  EXPECT_EQ(other_wait, WaitResult::Timeout);

  EXPECT_TRUE(a->Release());
  // One release of two leaves the mutex still owned.
  EXPECT_TRUE(m->mutexes().OwnedByThisProcess("bus"));
  EXPECT_TRUE(b->Release());
  EXPECT_FALSE(m->mutexes().OwnedByThisProcess("bus"));
  // A release with nothing held fails.
  EXPECT_FALSE(a->Release());
}

TEST_F(SimMutexTest, OpenFindsOnlyExistingMutexes) {
  EXPECT_EQ(mutexes().Open("nothing"), nullptr);
  // The next Create of x fails once; the one after succeeds and Open then finds it.
  m->mutexes().create_failures().Add("x", 1);
  EXPECT_EQ(mutexes().Create("x"), nullptr);
  EXPECT_NE(mutexes().Create("x"), nullptr);
  EXPECT_NE(mutexes().Open("x"), nullptr);
}

TEST_F(SimMutexTest, AnotherProgramsHoldTimesOutAfterExactlyTheTimeoutOfVirtualTime) {
  m->mutexes().HoldByOtherProgram("bus");
  auto mutex = mutexes().Open("bus");
  ASSERT_TRUE(mutex);
  const uint64_t t0 = m->clock().Milliseconds();
  EXPECT_EQ(mutex->Wait(100), WaitResult::Timeout);
  // The full 100 ms of virtual time pass, no more.
  EXPECT_EQ(m->clock().Milliseconds() - t0, 100u);
  // A zero timeout tests the mutex without moving the clock.
  EXPECT_EQ(mutex->Wait(0), WaitResult::Timeout);
  EXPECT_EQ(m->clock().Milliseconds() - t0, 100u);
  EXPECT_FALSE(mutex->Release());
  m->mutexes().ReleaseByOtherProgram("bus");
  EXPECT_EQ(mutex->Wait(0), WaitResult::Acquired);
}

TEST_F(SimMutexTest, WaitEndsWhenTheOtherProgramLetsGoWithinTheTimeout) {
  // The other program lets go 30 ms in.
  m->mutexes().HoldByOtherProgram("bus", 30);
  auto mutex = mutexes().Create("bus");
  const uint64_t t0 = m->clock().Milliseconds();
  EXPECT_EQ(mutex->Wait(10), WaitResult::Timeout);
  // The first wait used 10 ms; this one ends after 20 more, when the hold ends, not after its own
  // 100.
  EXPECT_EQ(mutex->Wait(100), WaitResult::Acquired);
  EXPECT_EQ(m->clock().Milliseconds() - t0, 30u);
}

TEST_F(SimMutexTest, InfiniteWaitOnAHoldThatNeverEndsIsAnErrorNotAHang) {
  m->mutexes().HoldByOtherProgram("bus");
  auto mutex = mutexes().Create("bus");
  // Nothing could ever release the hold, so the wait returns an error and counts a deadlock
  // instead of blocking.
  EXPECT_EQ(mutex->Wait(kInfinite), WaitResult::Error);
  EXPECT_EQ(m->mutexes().Deadlocks(), 1u);
}

TEST_F(SimMutexTest, AbandonedByAnotherProgramIsReportedOnceAndOwned) {
  m->mutexes().AbandonByOtherProgram("bus");
  auto mutex = mutexes().Open("bus");
  ASSERT_TRUE(mutex);
  // The first wait after abandonment reports it and grants ownership; once released, later waits
  // acquire normally.
  EXPECT_EQ(mutex->Wait(10), WaitResult::Abandoned);
  EXPECT_TRUE(m->mutexes().OwnedByThisProcess("bus"));
  EXPECT_TRUE(mutex->Release());
  EXPECT_EQ(mutex->Wait(10), WaitResult::Acquired);
  EXPECT_TRUE(mutex->Release());
}

TEST_F(SimMutexTest, ThreadThatEndsOwningTheMutexAbandonsIt) {
  auto mutex = mutexes().Create("bus");
  std::thread owner([&] { EXPECT_EQ(mutex->Wait(0), WaitResult::Acquired); });
  owner.join();
  // The main thread inherits the abandoned mutex and must release it.
  EXPECT_EQ(mutex->Wait(0), WaitResult::Abandoned);
  EXPECT_TRUE(mutex->Release());
}

// The thread ends owning two of the three it took (one of them twice); the
// one it released is no one's.
TEST_F(SimMutexTest, ThreadThatEndsOwningSeveralAbandonsEachItStillOwns) {
  struct Case {
    const char* name;
    WaitResult after;
  };
  // b was released inside the thread, so it is acquired plainly; a and c are abandoned.
  const Case cases[] = {{"a", WaitResult::Abandoned}, {"b", WaitResult::Acquired}, {"c", WaitResult::Abandoned}};
  std::unique_ptr<Tamber_Platform::INamedMutex> held[3];
  for (int i = 0; i < 3; ++i) held[i] = mutexes().Create(cases[i].name);
  std::thread owner([&] {
    for (auto& mutex : held) EXPECT_EQ(mutex->Wait(0), WaitResult::Acquired);
    // Takes a a second time, so a is held recursively when the thread ends.
    EXPECT_EQ(held[0]->Wait(0), WaitResult::Acquired);
    EXPECT_TRUE(held[1]->Release());
  });
  owner.join();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(held[i]->Wait(0), cases[i].after) << cases[i].name;
    EXPECT_TRUE(held[i]->Release()) << cases[i].name;
  }
}

TEST_F(SimMutexTest, ThreadsOfThisProcessContendForIt) {
  auto mutex = mutexes().Create("bus");
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(mutex->Wait(kInfinite), WaitResult::Acquired);
        int now = ++inside;
        // Runs while holding the mutex, so the highest count seen stays 1 as long as exclusion
        // holds.
        most = std::max(most.load(), now);
        --inside;
        ASSERT_TRUE(mutex->Release());
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(most.load(), 1);
}

TEST(SimTime, SleepsAdvanceVirtualTimeAndTheCountersFollowIt) {
  auto m = std::make_shared<Machine>();
  auto services = m->MakeServices();
  auto& time = *services->time;
  // At 4 GHz, 250 ms are 1,000,000,000 ticks.
  m->clock().SetTscFrequency(4'000'000'000ull);
  const uint64_t ms0 = time.MonotonicMilliseconds();
  const int64_t pc0 = time.PerformanceCounter();
  const uint64_t tsc0 = time.TimeStampCounter(0);
  time.Sleep(250);
  EXPECT_EQ(time.MonotonicMilliseconds() - ms0, 250u);
  EXPECT_EQ(time.PerformanceCounter() - pc0, time.PerformanceFrequency() / 4);
  // Processor 3 is read against processor 0's earlier reading, so the test expects the processors'
  // counters to run together.
  EXPECT_EQ(time.TimeStampCounter(3) - tsc0, 1'000'000'000u);
  EXPECT_EQ(m->clock().SleptMilliseconds(), 250u);
  EXPECT_NE(pc0, 0);  // time does not start at 0
}

}  // namespace
}  // namespace Tamber_Sim

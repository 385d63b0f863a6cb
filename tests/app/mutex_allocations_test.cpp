// Taking and releasing a named mutex is part of every refresh (the bus
// mutexes): once a thread has held its mutexes, doing it again allocates
// nothing, in the simulated machine and on Linux alike.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/linux/mutexes.h"
#include "sim/machine.h"
#include "tests/support/temp_dir.h"

// The allocation counter of this test program (simulate_test.cpp).
extern std::atomic<uint64_t> g_allocations;

namespace {

using Tamber_Platform::WaitResult;

// Two mutexes taken one inside the other, the outer one again recursively,
// and all released: the pattern of a bus access inside a chip update.
void Cycle(Tamber_Platform::INamedMutex& outer, Tamber_Platform::INamedMutex& inner) {
  EXPECT_EQ(outer.Wait(100), WaitResult::Acquired);
  EXPECT_EQ(inner.Wait(100), WaitResult::Acquired);
  EXPECT_EQ(outer.Wait(100), WaitResult::Acquired);
  EXPECT_TRUE(outer.Release());
  EXPECT_TRUE(inner.Release());
  EXPECT_TRUE(outer.Release());
}

TEST(NamedMutexAllocationTest, AnAcquireAndReleaseOnAUsedThreadAllocatesNothing) {
  Tamber::Testing::TempDir folder;
  auto machine = std::make_shared<Tamber_Sim::Machine>();
  std::unique_ptr<Tamber_Platform::Services> simulated = machine->MakeServices();
  Tamber_Platform::Linux::Mutexes linux_mutexes(folder.str());
  struct Case {
    const char* backend;
    Tamber_Platform::IMutexes& mutexes;
  };
  const Case cases[] = {{"simulated", *simulated->mutexes}, {"Linux", linux_mutexes}};
  for (const Case& c : cases) {
    auto outer = c.mutexes.Create("Global\\Access_ISABUS.HTP.Method");
    auto inner = c.mutexes.Create("Global\\Access_SMBUS.HTP.Method");
    ASSERT_TRUE(outer && inner) << c.backend;
    uint64_t allocations = 0;
    std::thread([&] {
      Cycle(*outer, *inner);  // the thread's first hold may make room
      const uint64_t before = g_allocations.load();
      for (int i = 0; i < 1000; ++i) Cycle(*outer, *inner);
      allocations = g_allocations.load() - before;
    }).join();
    EXPECT_EQ(allocations, 0u) << c.backend;
  }
}

}  // namespace

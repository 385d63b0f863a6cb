// Ring0 on this Linux machine, through the native services: where MSR access
// is not available (no root, no msr module) the open fails cleanly with the
// reason in the status log, and CPUID still works.
#include <unistd.h>

#include <gtest/gtest.h>

#include "hardware/driver/ring0.h"
#include "hardware/process_state.h"
#include "platform/linux/mutexes.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

class Ring0NativeTest : public ::testing::Test {
 protected:
  Tamber::Testing::TempDir locks_;
  void SetUp() override { std::unique_ptr<Tamber_Platform::Services> services = Tamber_Platform::MakeNativeServices();
    // This test's own lock folder: no test takes a lock of the machine's.
    services->mutexes = std::make_unique<Tamber_Platform::Linux::Mutexes>(locks_.str());
    Tamber_Platform::Install(std::move(services)); }
  void TearDown() override {
    Ring0::Close(false);
    Tamber_Hardware::ResetProcessWideState();
    Tamber_Platform::Uninstall();
  }
};

TEST_F(Ring0NativeTest, OpensWhenTheKernelInterfacesAreUsableAndSaysWhyNotOtherwise) {
  const bool msr_usable = access("/dev/cpu/0/msr", R_OK) == 0;
  EXPECT_EQ(Ring0::Open(), msr_usable);
  EXPECT_TRUE(Ring0::IsCpuid());
  EXPECT_TRUE(Ring0::IsNt());
  EXPECT_TRUE(Ring0::HasDriverRecord());
  // The status log says where CPUID came from.
  EXPECT_EQ(Ring0::GetStatusLog().rfind("CPUID: ", 0), 0u) << Ring0::GetStatusLog();
  if (msr_usable) {
    EXPECT_EQ(Ring0::GetStatus(), Ring0::kStatusOk);
    EXPECT_TRUE(Ring0::IsOpen());
  } else {
    EXPECT_EQ(Ring0::GetStatus(), Ring0::kStatusOpenFailed);
    EXPECT_FALSE(Ring0::IsOpen());
    const std::string& log = Ring0::GetStatusLog();
    EXPECT_NE(log.find("Status: no MSR access"), std::string::npos) << log;
    uint32_t lo = 0, hi = 0;
    EXPECT_FALSE(Ring0::ReadMsr(0x10, &lo, &hi));
    EXPECT_EQ(Ring0::ReadIoPortByteChecked(0x80), std::nullopt);
  }
  // The mutex is there either way (a lock file, here in the test's folder).
  EXPECT_NE(Ring0::GetIsaBusMutex(), nullptr);
  Ring0::IsaBusGuard guard(100);
  EXPECT_TRUE(guard.ok());
}

TEST_F(Ring0NativeTest, CpuidRunsOnTheRequestedProcessor) {
  Ring0::Open();
  auto& affinity = Tamber_Platform::Affinity();
  const uint64_t before = affinity.GetThreadAffinity();
  const uint64_t process = *affinity.GetProcessAffinity();
  for (unsigned cpu = 0; cpu < 64; ++cpu) {
    if (!(process >> cpu & 1)) continue;
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    ASSERT_TRUE(Ring0::CpuidTx(1, 0, &eax, &ebx, &ecx, &edx, uint64_t{1} << cpu));
    Tamber_Platform::CpuidRegisters direct;
    ASSERT_TRUE(Tamber_Platform::Hardware().Cpuid(cpu, 1, 0, direct));
    EXPECT_EQ(ebx >> 24, direct.ebx >> 24) << "APIC id of processor " << cpu;
  }
  EXPECT_EQ(affinity.GetThreadAffinity(), before);
}

}  // namespace

// Opening and closing the driver on the simulated Windows-like host: the
// install/open decision tree, its retries and status-log lines, and what
// stays installed afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/driver/ring0.h"
#include "tests/support/simulated_machine.h"

namespace {

using Tamber_Platform::DriverModel;
using Tamber_Platform::ServiceStartType;
using Tamber_Sim::HostOp;
using Tamber_Sim::Machine;
using Tamber_Sim::SimService;

// The service name that the simulated host keys its service records and call-log strings by; the
// tests build expected calls as an operation name, a space, then this name.
constexpr const char* kService = "WinRing0_1_2_0";

// Each test starts on a fresh simulated machine, and tests that loop over cases call TearDown then
// SetUp so every case begins with a blank host and a reset driver state.
class Ring0OpenTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  Tamber_Sim::DriverHostState& host() { return machine().driver_host(); }

  // Scans the host's recorded call log for an exact string match, so a call carrying other
  // arguments or other spacing does not count.
  bool CallsContain(const std::string& call) {
    for (const std::string& c : host().Calls())
      if (c == call) return true;
    return false;
  }

  // Builds the status log expected when the same line is appended once per try, e.g. Repeat("a\n",
  // 4) gives "a\na\na\na\n".
  static std::string Repeat(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
  }
};

// On a host with no service yet, one Open installs, starts and opens the driver on the first try:
// no log line and no retry sleep.
TEST_F(Ring0OpenTest, FirstRunInstallsTheServiceToStartWithTheSystemAndOpensTheDevice) {
  EXPECT_TRUE(Ring0::Open());
  EXPECT_EQ(Ring0::GetStatus(), Ring0::kStatusOk);
  EXPECT_TRUE(Ring0::IsOpen());
  EXPECT_TRUE(Ring0::IsInitialised());
  EXPECT_TRUE(Ring0::IsNt());
  EXPECT_TRUE(Ring0::IsCpuid());
  EXPECT_TRUE(Ring0::IsMsr());
  EXPECT_TRUE(Ring0::IsTsc());
  EXPECT_EQ(Ring0::GetDriverPath(), Machine::kDefaultDriverFile);
  EXPECT_TRUE(Ring0::HasDriverRecord());
  EXPECT_EQ(Ring0::GetStatusLog(), "");
  EXPECT_EQ(machine().clock().SleptMilliseconds(), 0u);

  // The installed service points at the default driver file, is running, and was set to start
  // automatically.
  auto service = host().Service(kService);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->start_type, ServiceStartType::kAutomatic);
  EXPECT_TRUE(service->running);
  EXPECT_EQ(service->image_path, Machine::kDefaultDriverFile);
  // The device was opened more than once on the way; only the kept handle
  // is still open.
  EXPECT_EQ(host().OpenDeviceCount(), 1u);

  // The ISA bus mutex is created under its global name and appears in the simulated machine's
  // mutex table too.
  ASSERT_NE(Ring0::GetIsaBusMutex(), nullptr);
  EXPECT_EQ(Ring0::GetIsaBusMutex()->Name(), "Global\\Access_ISABUS.HTP.Method");
  EXPECT_TRUE(machine().mutexes().Exists("Global\\Access_ISABUS.HTP.Method"));
}

TEST_F(Ring0OpenTest, DriverFileOrFolderProblemsFailWithoutTouchingTheServiceManager) {
  struct Case {
    const char* name;
    const char* executable;
    const char* driver_file;  // added to the file system when not null
    char remote_drive;        // 0: none
    int status;
    uint64_t slept_ms;
  };
  // The file is absent only in the first case; in the others it exists, so the remote location
  // alone gives the status, and the last case shows the drive letter matches whatever its case
  // ('z' against 'Z').
  const Case cases[] = {
      // Four tries, 0 + 100 + 200 + 300 ms apart.
      {"no driver file", "C:\\Tools\\Tamber.exe", nullptr, 0, Ring0::kStatusDriverFileMissing, 600},
      {"UNC path", "\\\\server\\share\\Tamber.exe", "\\\\server\\share\\WinRing0\\WinRing0x64.sys", 0,
       Ring0::kStatusRemoteDrive, 600},
      {"network drive", "Z:\\Tamber\\Tamber.exe", "Z:\\Tamber\\WinRing0\\WinRing0x64.sys", 'Z',
       Ring0::kStatusRemoteDrive, 600},
      {"network drive, other letter case", "z:\\Tamber\\Tamber.exe", "Z:\\TAMBER\\WinRing0\\WinRing0x64.sys", 'Z',
       Ring0::kStatusRemoteDrive, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown before SetUp discards the previous case's machine and driver state.
    TearDown();
    SetUp();
    host().SetExecutablePath(c.executable);
    if (c.driver_file) host().AddFile(c.driver_file);
    if (c.remote_drive) host().SetRemoteDrive(c.remote_drive, true);

    EXPECT_FALSE(Ring0::Open());
    EXPECT_EQ(Ring0::GetStatus(), c.status);
    EXPECT_FALSE(Ring0::IsOpen());
    EXPECT_FALSE(Ring0::HasDriverRecord());
    EXPECT_EQ(machine().clock().SleptMilliseconds(), c.slept_ms);
    // Printing the call log on failure shows which service-manager call slipped through.
    EXPECT_EQ(host().ServiceCallCount(), 0u) << ::testing::PrintToString(host().Calls());
    EXPECT_EQ(Ring0::GetStatusLog(), "");
    // The mutex is made whatever became of the driver.
    EXPECT_NE(Ring0::GetIsaBusMutex(), nullptr);
  }
}

// Platform id 2 is the only one that opens; every other id returns its nonzero status at once,
// with no sleep and no host call.
TEST_F(Ring0OpenTest, PlatformSelectsTheDriverFileOrFailsWithoutTrying) {
  struct Case {
    int platform_id;
    int status;
  };
  for (const Case& c : {Case{2, 0}, Case{0, 1}, Case{1, 1}, Case{3, 9}}) {
    SCOPED_TRACE(c.platform_id);
    TearDown();
    SetUp();
    host().SetPlatformId(c.platform_id);
    // Open's return value agrees with the status being zero.
    EXPECT_EQ(Ring0::Open(), c.status == 0);
    EXPECT_EQ(Ring0::GetStatus(), c.status);
    if (c.status != 0) {
      EXPECT_EQ(machine().clock().SleptMilliseconds(), 0u);
      EXPECT_TRUE(host().Calls().empty());
    }
  }
}

// The running service's device opens, so only its start type is changed; it is neither deleted nor
// created again.
TEST_F(Ring0OpenTest, RunningDemandStartServiceIsReconfiguredToStartAutomaticallyAndKept) {
  host().AddService({kService, kService, Machine::kDefaultDriverFile, ServiceStartType::kDemand, true});
  EXPECT_TRUE(Ring0::Open());
  auto service = host().Service(kService);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->start_type, ServiceStartType::kAutomatic);
  EXPECT_TRUE(service->running);
  EXPECT_FALSE(CallsContain(std::string("DeleteService ") + kService));
  EXPECT_FALSE(CallsContain(std::string("CreateService ") + kService));
  EXPECT_TRUE(CallsContain(std::string("ChangeServiceConfig ") + kService));
}

TEST_F(Ring0OpenTest, StoppedDemandStartServiceIsReinstalledToStartAutomatically) {
  // Stopped, so its device does not open: it is stopped, removed, installed
  // and started again before being set to start automatically.
  host().AddService({kService, kService, Machine::kDefaultDriverFile, ServiceStartType::kDemand, false});
  EXPECT_TRUE(Ring0::Open());
  auto service = host().Service(kService);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->start_type, ServiceStartType::kAutomatic);
  EXPECT_TRUE(service->running);
  EXPECT_TRUE(CallsContain(std::string("DeleteService ") + kService));
  EXPECT_TRUE(CallsContain(std::string("CreateService ") + kService));
}

// Every host call must begin with one of the five read-only prefixes; rfind(prefix, 0) == 0 is a
// prefix test.
TEST_F(Ring0OpenTest, AutomaticServiceIsLeftAloneAndItsDeviceOpened) {
  host().AddService({kService, kService, Machine::kDefaultDriverFile, ServiceStartType::kAutomatic, true});
  EXPECT_TRUE(Ring0::Open());
  for (const std::string& call : host().Calls()) {
    EXPECT_TRUE(call.rfind("OpenManager", 0) == 0 || call.rfind("CloseManager", 0) == 0 ||
                call.rfind("OpenService", 0) == 0 || call.rfind("QueryStartType", 0) == 0 ||
                call.rfind("OpenDevice", 0) == 0)
        << call;
  }
}

// Close(true) drops the open state, the driver record, the mutex and the device handle, but a
// service set to start automatically stays installed and running.
TEST_F(Ring0OpenTest, CloseWithRemovalLeavesAnAutomaticServiceInstalled) {
  ASSERT_TRUE(Ring0::Open());
  Ring0::Close(true);
  EXPECT_FALSE(Ring0::IsOpen());
  EXPECT_FALSE(Ring0::IsInitialised());
  EXPECT_FALSE(Ring0::HasDriverRecord());
  EXPECT_EQ(Ring0::GetIsaBusMutex(), nullptr);
  EXPECT_EQ(host().OpenDeviceCount(), 0u);
  auto service = host().Service(kService);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->start_type, ServiceStartType::kAutomatic);
  EXPECT_TRUE(service->running);
}

// kAlways makes every reconfiguration fail, not just the next one.
TEST_F(Ring0OpenTest, CloseWithRemovalRemovesAServiceThatDoesNotStartAutomatically) {
  // The reconfiguration fails, but the device opened: the driver works and
  // the service is still on demand start.
  host().FailNext(HostOp::kChangeServiceConfig, Tamber_Platform::kErrorAccessDenied, Tamber_Sim::kAlways);
  ASSERT_TRUE(Ring0::Open());
  // This precondition, a service still on demand start, is what makes Close(true) remove it below.
  ASSERT_EQ(host().Service(kService)->start_type, ServiceStartType::kDemand);
  Ring0::Close(true);
  EXPECT_FALSE(host().Service(kService));
  EXPECT_EQ(host().OpenDeviceCount(), 0u);
}

// Close(false) keeps even the demand-start service that Close(true) would remove.
TEST_F(Ring0OpenTest, CloseWithoutRemovalKeepsAnyService) {
  host().FailNext(HostOp::kChangeServiceConfig, Tamber_Platform::kErrorAccessDenied, Tamber_Sim::kAlways);
  ASSERT_TRUE(Ring0::Open());
  Ring0::Close(false);
  EXPECT_TRUE(host().Service(kService));
}

// Starting fails on each of the four tries, so each try logs the same line and the retry sleeps
// add up to 600 ms.
TEST_F(Ring0OpenTest, ServiceThatCannotStartFailsAfterInstallOnEveryTry) {
  host().FailNext(HostOp::kStartService, 1058, Tamber_Sim::kAlways);  // the service is disabled
  EXPECT_FALSE(Ring0::Open());
  EXPECT_EQ(Ring0::GetStatus(), Ring0::kStatusOpenFailed);
  EXPECT_EQ(Ring0::GetStatusLog(), Repeat("Status: Opening driver failed after install\n", 4));
  EXPECT_EQ(machine().clock().SleptMilliseconds(), 600u);
  EXPECT_EQ(host().OpenDeviceCount(), 0u);
  // The failure path still leaves the record for the start-up's Close(true).
  EXPECT_TRUE(Ring0::HasDriverRecord());
  Ring0::Close(true);
  EXPECT_FALSE(Ring0::HasDriverRecord());
}

// Each try reinstalls and still cannot open the device, giving one identical line per try; the
// service itself stays running because only the open fails.
TEST_F(Ring0OpenTest, DeviceThatNeverOpensFailsAfterReinstallOnEveryTry) {
  host().FailNext(HostOp::kOpenDevice, Tamber_Platform::kErrorAccessDenied, Tamber_Sim::kAlways);
  EXPECT_FALSE(Ring0::Open());
  EXPECT_EQ(Ring0::GetStatus(), Ring0::kStatusOpenFailed);
  EXPECT_EQ(Ring0::GetStatusLog(), Repeat("Status: Opening driver failed after reinstall\n", 4));
  auto service = host().Service(kService);
  ASSERT_TRUE(service);
  EXPECT_TRUE(service->running);
}

TEST_F(Ring0OpenTest, DeviceThatOpensOnlyAfterTheReinstallSucceedsWithoutALogLine) {
  // Four failed opens: two inside the install for every boot, then the two
  // that follow it; the reinstall's open succeeds.
  host().FailNext(HostOp::kOpenDevice, Tamber_Platform::kErrorAccessDenied, 4);
  EXPECT_TRUE(Ring0::Open());
  EXPECT_EQ(Ring0::GetStatusLog(), "");
  EXPECT_EQ(machine().clock().SleptMilliseconds(), 0u);
  EXPECT_EQ(host().OpenDeviceCount(), 1u);
}

// A second Open on an open driver makes no host call and opens no second device; only the mutex is
// taken again.
TEST_F(Ring0OpenTest, SecondOpenDoesNoDriverWorkAndReplacesTheMutexHandle) {
  ASSERT_TRUE(Ring0::Open());
  const size_t calls = host().Calls().size();
  // The weak_ptr watches the first mutex without keeping it alive, so expired() below shows it was
  // released.
  std::weak_ptr<Tamber_Platform::INamedMutex> first = Ring0::GetIsaBusMutexShared();
  EXPECT_TRUE(Ring0::Open());
  EXPECT_EQ(host().Calls().size(), calls);
  EXPECT_EQ(host().OpenDeviceCount(), 1u);
  // The old handle is closed, not leaked.
  EXPECT_TRUE(first.expired());
  EXPECT_NE(Ring0::GetIsaBusMutex(), nullptr);
}

// The mutex already exists, held by another program, and creating it fails; Open still ends up
// holding it by opening the existing one.
TEST_F(Ring0OpenTest, MutexFallsBackToOpeningWhenCreationFails) {
  machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName);  // exists already
  machine().mutexes().create_failures().Add(Ring0::kIsaBusMutexName);
  ASSERT_TRUE(Ring0::Open());
  EXPECT_NE(Ring0::GetIsaBusMutex(), nullptr);
}

// Each flag follows the simulated processor: clearing the MSR feature bit drops only IsMsr, while
// a CPUID fault clears all three flags yet Open still succeeds.
TEST_F(Ring0OpenTest, ProcessorFeaturesDecideTheCpuidMsrAndTscFlags) {
  machine().processors().cpuid_table().SetBits(1, 0, 3, 1u << 5, false);  // no MSRs
  ASSERT_TRUE(Ring0::Open());
  EXPECT_TRUE(Ring0::IsCpuid());
  EXPECT_FALSE(Ring0::IsMsr());
  EXPECT_TRUE(Ring0::IsTsc());

  // The second half starts from a reset machine so the cleared bit does not carry over.
  TearDown();
  SetUp();
  machine().faults().FailCpuid();
  ASSERT_TRUE(Ring0::Open());
  EXPECT_FALSE(Ring0::IsCpuid());
  EXPECT_FALSE(Ring0::IsMsr());
  EXPECT_FALSE(Ring0::IsTsc());
}

// The Linux host: the kernel's own interfaces stand in for the driver.
TEST_F(Ring0OpenTest, KernelInterfacesOpenDirectlyWithoutServiceWork) {
  // In kernel-interface mode Open uses no service manager, yet it sets the driver record because
  // chip detection depends on it.
  host().SetModel(DriverModel::kKernelInterfaces);
  EXPECT_TRUE(Ring0::Open());
  EXPECT_TRUE(Ring0::IsOpen());
  EXPECT_TRUE(Ring0::HasDriverRecord());  // the chip detection keys on it
  // Closing with removal in this mode makes no service call either and leaves no device open.
  Ring0::Close(true);
  EXPECT_EQ(host().ServiceCallCount(), 0u) << ::testing::PrintToString(host().Calls());
  EXPECT_EQ(host().OpenDeviceCount(), 0u);
}

// The host's failure text is logged after "Status: " once per try, four times, and the CPUID flag
// is still set since it does not depend on the open.
TEST_F(Ring0OpenTest, KernelInterfacesThatCannotBeUsedLeaveTheReasonInTheStatusLog) {
  host().SetModel(DriverModel::kKernelInterfaces);
  host().SetDeviceFailure("no MSR access: /dev/cpu/0/msr is missing");
  EXPECT_FALSE(Ring0::Open());
  EXPECT_EQ(Ring0::GetStatus(), Ring0::kStatusOpenFailed);
  EXPECT_EQ(Ring0::GetStatusLog(), Repeat("Status: no MSR access: /dev/cpu/0/msr is missing\n", 4));
  EXPECT_EQ(host().ServiceCallCount(), 0u);
  EXPECT_TRUE(Ring0::IsCpuid());  // CPUID needs no driver
}

// ResetForTesting clears the log, the status, the driver record, the mutex and the CPUID flag in
// one call.
TEST_F(Ring0OpenTest, ResetReturnsToTheStartState) {
  host().FailNext(HostOp::kStartService, 1058, Tamber_Sim::kAlways);
  ASSERT_FALSE(Ring0::Open());
  // Checking that the log is non-empty first makes sure the reset has something to clear.
  ASSERT_NE(Ring0::GetStatusLog(), "");
  Ring0::ResetForTesting();
  EXPECT_EQ(Ring0::GetStatusLog(), "");
  EXPECT_EQ(Ring0::GetStatus(), 0);
  EXPECT_FALSE(Ring0::HasDriverRecord());
  EXPECT_EQ(Ring0::GetIsaBusMutex(), nullptr);
  EXPECT_FALSE(Ring0::IsCpuid());
}

}  // namespace

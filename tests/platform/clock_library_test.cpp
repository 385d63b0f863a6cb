// The clock-control library host: absent on Linux; on the simulated
// machine, present or not, with or without its installer.
#include <gtest/gtest.h>

#include <memory>

#include "platform/linux/clock_library.h"
#include "platform/platform.h"
#include "sim/machine.h"

namespace Tamber_Platform {
namespace {

// The Linux host has no clock library: IsSupported is false, Create gives no connection, and the
// installer is neither found nor started.
TEST(ClockLibraryHost, LinuxHasNoLibraryAndNoInstaller) {
  Linux::ClockLibraryHost host;
  EXPECT_FALSE(host.IsSupported());
  EXPECT_EQ(host.Create(), nullptr);
  EXPECT_FALSE(host.InstallerExists("ICC_PROXY"));
  EXPECT_EQ(host.RunInstaller("ICC_PROXY"), InstallerLaunch::kNotFound);
}

// Each test gets a fresh simulated machine whose services are installed before the test and
// removed after it, so every ClockLibrary() call in a test reaches that machine's clock library.
class SimClockLibraryHostTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(machine_->MakeServices()); }
  void TearDown() override { Uninstall(); }
  // The machine is held by a shared_ptr because MakeServices needs a shared owner; a machine that
  // no shared_ptr owns makes it throw.
  std::shared_ptr<Tamber_Sim::Machine> machine_ = std::make_shared<Tamber_Sim::Machine>();
};

TEST_F(SimClockLibraryHostTest, ConnectsOnlyWhileTheLibraryIsInstalled) {
  EXPECT_TRUE(ClockLibrary().IsSupported());
  // Support alone is not enough: while no library is installed on the machine, Create returns
  // null.
  EXPECT_EQ(ClockLibrary().Create(), nullptr);
  Tamber_Sim::InstallTypicalClockLibrary(machine_->clock_library());
  std::unique_ptr<IClockLibrary> connection = ClockLibrary().Create();
  ASSERT_NE(connection, nullptr);
  ClockLibraryVersion version;
  uint8_t count = 0;
  // Status starts at 1 so that the later check proves GetInformation wrote 0 rather than leaving
  // the value alone.
  uint32_t status = 1;
  EXPECT_EQ(connection->GetInformation(version, count, status), CallResult::kOk);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(version.major, 11);
  EXPECT_EQ(count, 2);
  // The 16-byte calls are not in a version-11 library.
  ClockLibrarySettings old_record;
  EXPECT_EQ(connection->GetClockSettings(0, old_record, status), CallResult::kError);

  // FailCreate(1) makes only the next Create fail; the one after connects again, which shows that
  // the failure count is used up.
  machine_->clock_library().FailCreate(1);
  EXPECT_EQ(ClockLibrary().Create(), nullptr);
  EXPECT_NE(ClockLibrary().Create(), nullptr);
  // Once support is switched off, Create returns null even though the library is still installed.
  machine_->clock_library().SetSupported(false);
  EXPECT_FALSE(ClockLibrary().IsSupported());
  EXPECT_EQ(ClockLibrary().Create(), nullptr);
}

TEST_F(SimClockLibraryHostTest, TheInstallerRunsWhereItIsPresent) {
  // The installer is absent until the machine is told otherwise; the doubled backslash is a single
  // backslash in the path.
  EXPECT_FALSE(ClockLibrary().InstallerExists("ICC_PROXY\\v11.6.0"));
  EXPECT_EQ(ClockLibrary().RunInstaller("ICC_PROXY\\v11.6.0"), InstallerLaunch::kNotFound);
  machine_->clock_library().SetInstallerPresent(true);
  EXPECT_TRUE(ClockLibrary().InstallerExists("ICC_PROXY\\v11.6.0"));
  EXPECT_EQ(ClockLibrary().RunInstaller("ICC_PROXY\\v11.6.0"), InstallerLaunch::kStarted);
  // Each started run is recorded on the machine, so this exact list proves that the earlier
  // kNotFound call recorded nothing.
  EXPECT_EQ(machine_->clock_library().installer_runs(), std::vector<std::string>{"ICC_PROXY\\v11.6.0"});
}

}  // namespace
}  // namespace Tamber_Platform

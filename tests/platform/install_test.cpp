// Installing the services for the process.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "sim/machine.h"

namespace Tamber_Platform {
namespace {

TEST(PlatformInstall, InstalledServicesAreServedUntilRemoved) {
  // Services are removed first so that state left by an earlier test cannot make IsInstalled true.
  Uninstall();
  EXPECT_FALSE(IsInstalled());
  auto machine = std::make_shared<Tamber_Sim::Machine>();
  Install(machine->MakeServices());
  EXPECT_TRUE(IsInstalled());
  Time().Sleep(40);
  // The sleep is routed to the installed machine's clock, which records the 40 milliseconds asked
  // for.
  EXPECT_EQ(machine->clock().SleptMilliseconds(), 40u);
  Uninstall();
  EXPECT_FALSE(IsInstalled());
  // Nothing installed: the native backend comes on first use.
  EXPECT_GE(Affinity().ProcessorCount(), 1u);
  EXPECT_TRUE(IsInstalled());
  // The native backend is removed again so that later tests do not start with it installed.
  Uninstall();
}

TEST(PlatformInstall, ServicesKeepTheMachineAlive) {
  std::weak_ptr<Tamber_Sim::Machine> weak;
  {
    auto machine = std::make_shared<Tamber_Sim::Machine>();
    weak = machine;
    Install(machine->MakeServices());
  }
  // The machine's last local owner is gone, but the installed services still keep it alive until
  // Uninstall releases them.
  EXPECT_FALSE(weak.expired());
  Uninstall();
  EXPECT_TRUE(weak.expired());
  Tamber_Sim::Machine on_stack;
  EXPECT_THROW(on_stack.MakeServices(), std::bad_weak_ptr);
}

}  // namespace
}  // namespace Tamber_Platform

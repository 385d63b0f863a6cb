/*
 * Checks how Computer owns its groups, raises HardwareAdded and HardwareRemoved, builds enabled
 * groups through their factories on Open or on enabling, tears down on Close and on destruction,
 * and walks its hardware with a visitor. The fixture logs both events into log_, and FakeGroup
 * writes its own close and delete into that same list, so each test reads the order of steps from
 * one log. Factories also log their call and record the SMBIOS and settings they are given.
 */
#include "hardware/model/computer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text.h"
#include "hardware/clock/icc_lib.h"
#include "hardware/clock/zq16_clock_generator.h"
#include "hardware/driver/ring0.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "hardware/smbus/smbus.h"
#include "sim/smbus/host_controller.h"
#include "tests/hardware/model/model_fakes.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Hardware {
namespace {

using Log = std::vector<std::string>;
using Testing::FakeGroup;
using Testing::RecordingVisitor;

// A store that logs its own deletion.
class LoggingSettings : public Tamber::PersistentSettings {
 public:
  // Holds a reference, so the log must outlive the store.
  explicit LoggingSettings(Log& log) : log_(log) {}
  ~LoggingSettings() override { log_.push_back("settings deleted"); }

 private:
  Log& log_;
};

// Open and Close reach the driver and the SMBIOS reader: they run on a
// simulated machine.
class ComputerTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  ComputerTest() {
    // An identifier is the hardware's path, such as /g/0 for the first hardware of group g.
    computer_.HardwareAdded().Subscribe([this](IHardware* h) { log_.push_back("added " + Id(h)); });
    computer_.HardwareRemoved().Subscribe([this](IHardware* h) { log_.push_back("removed " + Id(h)); });
  }

  static std::string Id(IHardware* hardware) { return hardware->GetIdentifier().ToString(); }

  // Each hardware gets the same settings store.
  std::unique_ptr<FakeGroup> MakeGroup(const std::string& name, int hardware, ISettings* settings) {
    auto group = std::make_unique<FakeGroup>(name, log_);
    for (int i = 0; i < hardware; ++i) group->AddHardware(settings);
    return group;
  }

  // A factory that logs each call and makes a group with `hardware` entries.
  Computer::GroupFactory Factory(const std::string& name, int hardware) {
    // Captures this, so the factory must not outlive the fixture; it records its arguments for the
    // checks after Open.
    return [this, name, hardware](SMBIOS* smbios, ISettings* settings) {
      log_.push_back("make " + name);
      seen_smbios_ = smbios;
      seen_settings_ = settings;
      return MakeGroup(name, hardware, settings);
    };
  }

  Log log_;
  // Members initialise in declaration order, so store_ exists before computer_ takes ownership of
  // it; the fixture keeps only the raw pointer.
  Tamber::PersistentSettings* store_ = new Tamber::PersistentSettings();
  Computer computer_{std::unique_ptr<ISettings>(store_)};
  // Starting non-null, it cannot match a null SMBIOS::GetInstance() without a factory having
  // written it.
  SMBIOS* seen_smbios_ = reinterpret_cast<SMBIOS*>(1);
  ISettings* seen_settings_ = nullptr;
};

TEST_F(ComputerTest, AddRaisesHardwareAddedForEachHardwareOnlyTheFirstTime) {
  auto owned = MakeGroup("g", 2, store_);
  FakeGroup* group = owned.get();
  computer_.Add(std::move(owned));
  // Neither this Add nor the null Add raises anything: the log holds only the first two events.
  computer_.Add(std::unique_ptr<IGroup>(group));  // the computer owns it already
  computer_.Add(nullptr);

  EXPECT_EQ(log_, (Log{"added /g/0", "added /g/1"}));
  Log walk;
  RecordingVisitor visitor(walk);
  computer_.Traverse(&visitor);
  // Traverse lists the group once despite the repeated Add.
  EXPECT_EQ(walk, (Log{"/g/0", "/g/1"}));
}

TEST_F(ComputerTest, HandlersRunNewestFirst) {
  Log order;
  Computer computer(nullptr);
  computer.HardwareAdded().Subscribe([&](IHardware*) { order.push_back("A"); });
  computer.HardwareAdded().Subscribe([&](IHardware*) { order.push_back("B"); });
  computer.Add(MakeGroup("g", 1, store_));
  // B, subscribed last, runs first.
  EXPECT_EQ(order, (Log{"B", "A"}));
}

TEST_F(ComputerTest, RemoveRaisesHardwareRemovedWhileIntactThenClosesAndDeletes) {
  auto owned = MakeGroup("g", 2, store_);
  FakeGroup* group = owned.get();
  computer_.Add(std::move(owned));
  log_.clear();

  computer_.Remove(group);
  // Events for both hardware come while the group is intact, then it is closed, then deleted.
  EXPECT_EQ(log_, (Log{"removed /g/0", "removed /g/1", "g closed", "g deleted"}));

  log_.clear();
  FakeGroup stranger("stranger", log_);
  // A group the computer does not own, and null, cause no events, no close and no delete.
  computer_.Remove(&stranger);
  computer_.Remove(nullptr);
  EXPECT_TRUE(log_.empty());
}

TEST_F(ComputerTest, OpenMakesTheEnabledGroupsProcessorFirst) {
  computer_.SetMainboardGroupFactory(Factory("mainboard", 1));
  computer_.SetCPUGroupFactory(Factory("cpu", 2));
  computer_.SetMainboardEnabled(true);
  computer_.SetCPUEnabled(true);
  EXPECT_TRUE(log_.empty()) << "nothing is made before Open";

  computer_.Open();
  computer_.Open();
  // A second Open makes nothing; the CPU group is made before the mainboard group although the
  // mainboard factory was set and enabled first.
  EXPECT_EQ(log_, (Log{"make cpu", "added /cpu/0", "added /cpu/1", "make mainboard", "added /mainboard/0"}));
  // Factories receive the computer's own store and the SMBIOS singleton.
  EXPECT_EQ(seen_settings_, store_);
  EXPECT_EQ(seen_smbios_, SMBIOS::GetInstance());
  EXPECT_TRUE(computer_.GetCPUEnabled());
  EXPECT_TRUE(computer_.GetMainboardEnabled());
}

TEST_F(ComputerTest, EnablingAnOpenComputerMakesTheGroupAtOnceAndOnlyOnce) {
  computer_.SetCPUGroupFactory(Factory("cpu", 1));
  computer_.SetMainboardGroupFactory(Factory("mainboard", 1));
  computer_.Open();
  EXPECT_TRUE(log_.empty());

  computer_.SetCPUEnabled(true);
  // The repeated enable makes no second group.
  computer_.SetCPUEnabled(true);
  computer_.SetMainboardEnabled(true);
  EXPECT_EQ(log_, (Log{"make cpu", "added /cpu/0", "make mainboard", "added /mainboard/0"}));

  // Disabling only clears the flag; enabling again does not make a second group.
  log_.clear();
  // Disabling leaves the group in place.
  computer_.SetCPUEnabled(false);
  EXPECT_FALSE(computer_.GetCPUEnabled());
  computer_.SetCPUEnabled(true);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(computer_.GetCPUEnabled());
}

TEST_F(ComputerTest, AGroupIsMadeAgainAfterCloseAndOpen) {
  computer_.SetCPUGroupFactory(Factory("cpu", 1));
  computer_.SetCPUEnabled(true);
  computer_.Open();
  // Close drops the groups, so the next Open makes them again.
  computer_.Close(false);
  log_.clear();

  computer_.Open();
  EXPECT_EQ(log_, (Log{"make cpu", "added /cpu/0"}));
}

TEST_F(ComputerTest, NoFactoryOrANullGroupMakesNothing) {
  computer_.SetCPUEnabled(true);
  // A factory returning null adds nothing, and the CPU has no factory at all yet stays enabled.
  computer_.SetMainboardGroupFactory([](SMBIOS*, ISettings*) { return std::unique_ptr<IGroup>(); });
  computer_.SetMainboardEnabled(true);
  computer_.Open();
  EXPECT_TRUE(computer_.GetCPUEnabled());
  Log walk;
  RecordingVisitor visitor(walk);
  computer_.Traverse(&visitor);
  EXPECT_TRUE(walk.empty());
}

TEST_F(ComputerTest, CloseRemovesTheNewestGroupFirst) {
  computer_.SetCPUGroupFactory(Factory("cpu", 1));
  computer_.SetMainboardGroupFactory(Factory("mainboard", 1));
  computer_.SetCPUEnabled(true);
  computer_.SetMainboardEnabled(true);
  computer_.Open();
  log_.clear();

  computer_.Close(true);
  computer_.Close(true);
  // The mainboard group, made last, goes first; each group's events, close and delete finish
  // before the next starts, and the second Close finds nothing.
  EXPECT_EQ(log_, (Log{"removed /mainboard/0", "mainboard closed", "mainboard deleted", "removed /cpu/0",
                       "cpu closed", "cpu deleted"}));
}

// Close's steps in their order: the groups go while the driver, the SMBIOS
// reader, the SMBus object and the clocks are there; then the driver closes
// while the others are still there; then those are released, the clock
// library last.
TEST_F(ComputerTest, CloseRemovesTheGroupsThenClosesTheDriverThenReleasesTheRest) {
  Tamber_Sim::AttachSmbusController(machine());
  machine().clock_library().Install(11);
  computer_.SetCPUGroupFactory(Factory("cpu", 1));
  computer_.SetCPUEnabled(true);
  computer_.Open();
  ASSERT_TRUE(SMBus::GetInstance()->IsPresent());
  ASSERT_NE(Tamber_ICCS::IccLib::GetInstance(), nullptr);
  ASSERT_NE(Tamber_ICCS::Zq16ClockGenerator::GetInstance(), nullptr);

  Log steps;
  // Records, at the moment a step happens, whether the driver, the SMBIOS reader and the SMBus
  // object still exist.
  auto note = [&steps](const char* step) {
    steps.push_back(Tamber::Text::Format("%s: driver %d, smbios %d, smbus %d", step, Ring0::IsInitialised() ? 1 : 0,
                                         SMBIOS::HasInstance() ? 1 : 0, SMBus::ExistingInstance() ? 1 : 0));
  };
  computer_.HardwareRemoved().Subscribe([&](IHardware*) { note("group removed"); });
  machine().driver_host().SetCloseDeviceObserver([&] { note("driver closed"); });
  machine().clock_library().SetReleaseObserver([&] { note("clock library released"); });
  computer_.Close(false);
  // The observers capture the local steps by reference, so they are removed before it goes out of
  // scope.
  machine().driver_host().SetCloseDeviceObserver(nullptr);
  machine().clock_library().SetReleaseObserver(nullptr);

  // The driver still reports itself initialised while its device closes; by the time the clock
  // library is released all three are gone.
  EXPECT_EQ(steps, (Log{"group removed: driver 1, smbios 1, smbus 1", "driver closed: driver 1, smbios 1, smbus 1",
                        "clock library released: driver 0, smbios 0, smbus 0"}));
  EXPECT_FALSE(Ring0::IsInitialised());
  EXPECT_FALSE(SMBIOS::HasInstance());
  EXPECT_EQ(SMBus::ExistingInstance(), nullptr);
  EXPECT_FALSE(Tamber_ICCS::IccLib::HasInstance());
  EXPECT_FALSE(Tamber_ICCS::Zq16ClockGenerator::HasInstance());
}

TEST_F(ComputerTest, CloseOnAComputerNeverOpenedDoesNothing) {
  computer_.Add(MakeGroup("g", 1, store_));
  log_.clear();
  // Close before Open leaves even an added group alone: no events, no close.
  computer_.Close(false);
  EXPECT_TRUE(log_.empty());
}

TEST_F(ComputerTest, AWalkVisitsTheComputerThenEveryHardwareInGroupOrder) {
  computer_.Add(MakeGroup("cpu", 2, store_));
  computer_.Add(MakeGroup("empty", 0, store_));
  computer_.Add(MakeGroup("mainboard", 1, store_));
  Log walk;
  RecordingVisitor visitor(walk);
  // Accept visits only the computer; Traverse visits the hardware, and the empty group adds
  // nothing between cpu and mainboard.
  computer_.Accept(&visitor);
  computer_.Traverse(&visitor);
  EXPECT_EQ(walk, (Log{"computer", "/cpu/0", "/cpu/1", "/mainboard/0"}));

  // A null visitor throws rather than being ignored.
  EXPECT_THROW(computer_.Accept(nullptr), std::invalid_argument);
  EXPECT_THROW(computer_.Traverse(nullptr), std::invalid_argument);
}

TEST_F(ComputerTest, AWalkOfAComputerWithoutHardwareVisitsOnlyTheComputer) {
  computer_.Add(MakeGroup("empty", 0, store_));
  Log walk;
  RecordingVisitor visitor(walk);
  computer_.Accept(&visitor);
  computer_.Traverse(&visitor);
  EXPECT_EQ(walk, Log{"computer"});
}

TEST_F(ComputerTest, WithoutAStoreItUsesTheNullStore) {
  Computer computer(nullptr);
  ISettings* settings = nullptr;
  computer.SetCPUGroupFactory([&](SMBIOS*, ISettings* given) {
    settings = given;
    // The null group means only the settings argument is captured.
    return std::unique_ptr<IGroup>();
  });
  computer.SetCPUEnabled(true);
  computer.Open();
  ASSERT_NE(settings, nullptr);

  // The null store ignores these writes, so the reads below return their defaults.
  settings->SetString("k", "v");
  settings->SetInt("k", 1);
  settings->SetFloat("k", 1.0f);
  settings->SetIntRadix("k", 1, 16);
  EXPECT_FALSE(settings->Contains("k"));
  EXPECT_FALSE(settings->Remove("k"));
  EXPECT_EQ(settings->GetString("k", "default"), "default");
  EXPECT_EQ(settings->GetInt("k", -5), -5);
  EXPECT_EQ(settings->GetFloat("k", 2.5f), 2.5f);
  EXPECT_EQ(settings->GetIntRadix("k", 0xABu, 16), 0xABu);
}

// Destroying a computer deletes its groups without closing them or raising HardwareRemoved, and
// only then deletes the store.
TEST(ComputerLifetimeTest, DeletesItsGroupsWithoutClosingThemBeforeTheStore) {
  Log log;
  {
    auto settings = std::make_unique<LoggingSettings>(log);
    ISettings* store = settings.get();
    Computer computer(std::move(settings));
    computer.HardwareRemoved().Subscribe([&](IHardware*) { log.push_back("removed"); });
    auto group = std::make_unique<FakeGroup>("g", log);
    // The hardware was given the store, so the group must go before it.
    group->AddHardware(store);
    computer.Add(std::move(group));
  }
  EXPECT_EQ(log, (Log{"g deleted", "settings deleted"}));
}

}  // namespace
}  // namespace Tamber_Hardware

/*
 * Tests the Hardware base through TestHardware. A hardware's name is read from and saved to the
 * settings store under its identifier text plus /name, and an empty name falls back to the
 * constructor's default. Construction refuses an identifier part with a space and a missing store.
 * ActivateSensor keeps a sensor list without duplicates and raises SensorAdded once per new
 * sensor. Accept visits only the hardware itself, and Traverse visits nothing.
 */
#include "hardware/model/hardware.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hardware/model/sensor.h"
#include "hardware/settings/persistent_settings.h"
#include "tests/hardware/model/model_fakes.h"

namespace Tamber_Hardware {
namespace {

using Testing::RecordingVisitor;
using Testing::TestHardware;

// gtest builds a new fixture for each test, so every test starts with its own store and names
// saved in one test are not seen by another.
class HardwareTest : public ::testing::Test {
 protected:
  Tamber::PersistentSettings settings_;
};

TEST_F(HardwareTest, StartsWithTheNameSavedUnderItsIdentifier) {
  // Nothing is saved under /lpc/chip/name yet, so the constructor's name is used.
  EXPECT_EQ(TestHardware("Default", Identifier({"lpc", "chip"}), &settings_).GetName(), "Default");

  // A value saved under the identifier's name key wins over the constructor's name.
  settings_.SetString("/lpc/chip/name", "Saved");
  EXPECT_EQ(TestHardware("Default", Identifier({"lpc", "chip"}), &settings_).GetName(), "Saved");
}

TEST_F(HardwareTest, RenamingSavesTheNameAndTheEmptyTextRestoresTheDefault) {
  TestHardware hardware("Default", Identifier({"lpc", "chip"}), &settings_);
  hardware.SetName("Mine");
  EXPECT_EQ(hardware.GetName(), "Mine");
  EXPECT_EQ(settings_.GetString("/lpc/chip/name", "-"), "Mine");

  // An empty name restores the default and writes the default back under the key, instead of
  // removing the key.
  hardware.SetName("");
  EXPECT_EQ(hardware.GetName(), "Default");
  EXPECT_EQ(settings_.GetString("/lpc/chip/name", "-"), "Default");
}

TEST_F(HardwareTest, RefusesABadIdentifierOrNoStore) {
  // The space in the part makes the Identifier constructor throw, before TestHardware is built.
  EXPECT_THROW(TestHardware("x", Identifier({"lpc", "F71889 AD"}), &settings_), std::invalid_argument);
  EXPECT_THROW(TestHardware("x", Identifier({"lpc"}), nullptr), std::invalid_argument);
}

TEST_F(HardwareTest, ActivatesASensorOnceAndRaisesSensorAddedOnce) {
  TestHardware hardware("Chip", Identifier({"lpc", "chip"}), &settings_);
  Sensor fan("Fan #1", 0, SensorType::Fan, &hardware, &settings_);
  Sensor temperature("Temp", 0, SensorType::Temperature, &hardware, &settings_);
  std::vector<ISensor*> added;
  hardware.SensorAdded().Subscribe([&](ISensor* sensor) { added.push_back(sensor); });

  hardware.ActivateSensor(&fan);
  hardware.ActivateSensor(&temperature);
  // Activating fan a second time neither lists it twice nor raises SensorAdded again.
  hardware.ActivateSensor(&fan);

  EXPECT_EQ(hardware.GetSensors(), (std::vector<ISensor*>{&fan, &temperature}));
  EXPECT_EQ(added, (std::vector<ISensor*>{&fan, &temperature}));
  EXPECT_THROW(hardware.ActivateSensor(nullptr), std::invalid_argument);
}

TEST_F(HardwareTest, AcceptsAVisitorButTraversesNothing) {
  TestHardware hardware("Chip", Identifier({"lpc", "chip"}), &settings_);
  TestHardware sub("Sub", Identifier({"lpc", "sub"}), &settings_);
  // SubHardwareList is reachable through TestHardware's using-declaration; the sub-hardware then
  // shows in GetSubHardware but is not visited by Traverse.
  hardware.SubHardwareList().push_back(&sub);
  std::vector<std::string> log;
  RecordingVisitor visitor(log);

  hardware.Accept(&visitor);
  hardware.Traverse(&visitor);

  // Only Accept's VisitHardware call wrote to the log.
  EXPECT_EQ(log, std::vector<std::string>{"/lpc/chip"});
  EXPECT_EQ(hardware.GetSubHardware(), std::vector<IHardware*>{&sub});
  EXPECT_THROW(hardware.Accept(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace Tamber_Hardware

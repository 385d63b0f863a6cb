/*
 * Tests Sensor and the parameters it creates, on a CPU TestHardware identified /intelcpu/0. A
 * sensor's identifier is the hardware's, followed by the lower-case type name and the index. Its
 * name, and each parameter's value, are kept in the settings store under keys built from those
 * identifiers. The tests cover the tracking of value, minimum and maximum, including NaN;
 * ownership of a control; how parameter keys are derived from names; which saved texts are
 * believed; and how SetValue and SetIsDefault write or remove the stored key.
 */
#include "hardware/model/sensor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "hardware/model/parameter.h"
#include "hardware/settings/persistent_settings.h"
#include "tests/hardware/model/model_fakes.h"

namespace Tamber_Hardware {
namespace {

using Testing::FakeControl;
using Testing::RecordingVisitor;
using Testing::TestHardware;

class SensorTest : public ::testing::Test {
 protected:
  // Two descriptions, with defaults 100 and 1. Their names hold a space and a bracketed unit,
  // which the parameter keys strip and lower-case.
  std::vector<ParameterDescription> TjMax() {
    return {ParameterDescription("TjMax [°C]", "TjMax temperature of the core sensor.", 100.0f),
            ParameterDescription("TSlope [°C]", "Slope.", 1.0f)};
  }

  Tamber::PersistentSettings settings_;
  // Declared after settings_, so the store is built before cpu_ and destroyed after it.
  TestHardware cpu_{"CPU", Identifier({"intelcpu", "0"}), &settings_, HardwareType::CPU};
};

TEST_F(SensorTest, IdentifierIsTheHardwaresPlusTypeAndIndex) {
  EXPECT_EQ(Sensor("Core", 1, SensorType::Temperature, &cpu_, &settings_).GetIdentifier().ToString(),
            "/intelcpu/0/temperature/1");
  // Code 11 gives the type part unknown, and the negative index is written as it is.
  EXPECT_EQ(Sensor("Odd", -3, static_cast<SensorType>(11), &cpu_, &settings_).GetIdentifier().ToString(),
            "/intelcpu/0/unknown/-3");
  EXPECT_THROW(Sensor("x", 0, SensorType::Fan, nullptr, &settings_), std::invalid_argument);
  EXPECT_THROW(Sensor("x", 0, SensorType::Fan, &cpu_, nullptr), std::invalid_argument);
}

TEST_F(SensorTest, KeepsItsFieldsAndTheNameSavedUnderItsIdentifier) {
  settings_.SetString("/intelcpu/0/clock/2/name", "Saved");
  // This overload takes a default-hidden flag and a description list.
  Sensor sensor("Bus", 2, true, SensorType::Clock, &cpu_, {}, &settings_);
  EXPECT_EQ(sensor.GetName(), "Saved");
  EXPECT_EQ(sensor.GetIndex(), 2);
  EXPECT_EQ(sensor.GetSensorType(), SensorType::Clock);
  EXPECT_EQ(sensor.GetHardware(), &cpu_);
  EXPECT_TRUE(sensor.GetDefaultHidden());
  EXPECT_EQ(sensor.GetControl(), nullptr);

  // As for Hardware, an empty name restores the constructor's name and saves it.
  sensor.SetName("");
  EXPECT_EQ(sensor.GetName(), "Bus");
  EXPECT_EQ(settings_.GetString("/intelcpu/0/clock/2/name", "-"), "Bus");
}

TEST_F(SensorTest, StartsAtZeroWithTheNearestFloatsTo3_4e38AsMinimumAndMaximum) {
  Sensor sensor("Core", 0, SensorType::Temperature, &cpu_, &settings_);
  EXPECT_EQ(sensor.GetValue(), 0.0f);
  // The minimum starts at +3.4e38 and the maximum at -3.4e38, so the first real reading replaces
  // both. The exact bits are compared because these floats are not the type's largest.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(sensor.GetMin()), 0x7F7FC99Eu);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(sensor.GetMax()), 0xFF7FC99Eu);
  EXPECT_EQ(sensor.GetMin(), 3.4e38f);
  // 3.4e38f equals the starting minimum, yet it differs from numeric_limits max.
  EXPECT_NE(sensor.GetMin(), std::numeric_limits<float>::max());
}

TEST_F(SensorTest, SetValueTracksMinimumAndMaximum) {
  Sensor sensor("Core", 0, SensorType::Temperature, &cpu_, &settings_);
  // After 1, 0.5 and 2, the value is the last reading and the minimum and maximum are the
  // extremes.
  for (float reading : {1.0f, 0.5f, 2.0f}) sensor.SetValue(reading);
  EXPECT_EQ(sensor.GetValue(), 2.0f);
  EXPECT_EQ(sensor.GetMin(), 0.5f);
  EXPECT_EQ(sensor.GetMax(), 2.0f);
}

TEST_F(SensorTest, ANaNReadingChangesTheValueButNotMinimumOrMaximum) {
  Sensor sensor("Core", 0, SensorType::Temperature, &cpu_, &settings_);
  // The value takes the NaN, while the minimum and maximum keep their starting bits.
  sensor.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(sensor.GetValue()));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(sensor.GetMin()), 0x7F7FC99Eu);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(sensor.GetMax()), 0xFF7FC99Eu);

  sensor.SetValue(40.0f);
  // After a real reading of 40, a NaN leaves the minimum and maximum at 40.
  sensor.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(sensor.GetMin(), 40.0f);
  EXPECT_EQ(sensor.GetMax(), 40.0f);
}

TEST_F(SensorTest, HasNoParameterArrayWithoutDescriptionsAndAnEmptyOneForNone) {
  // Without a descriptions argument GetParameters is null, while an empty list gives a non-null
  // empty array, so callers must check for null.
  EXPECT_EQ(Sensor("A", 0, SensorType::Load, &cpu_, &settings_).GetParameters(), nullptr);
  Sensor empty("B", 0, SensorType::Load, &cpu_, std::vector<ParameterDescription>{}, &settings_);
  ASSERT_NE(empty.GetParameters(), nullptr);
  EXPECT_TRUE(empty.GetParameters()->empty());
}

TEST_F(SensorTest, AcceptsNoVisitor) {
  Sensor sensor("Core", 0, SensorType::Temperature, &cpu_, TjMax(), &settings_);
  std::vector<std::string> log;
  RecordingVisitor visitor(log);
  sensor.Accept(&visitor);
  sensor.Traverse(&visitor);
  // Neither the sensor nor its parameters call the visitor, and a null visitor does not throw.
  sensor.Accept(nullptr);
  (*sensor.GetParameters())[0]->Accept(&visitor);
  (*sensor.GetParameters())[0]->Traverse(nullptr);
  EXPECT_TRUE(log.empty());
}

TEST_F(SensorTest, OwnsItsControl) {
  int deleted = 0;
  {
    Sensor sensor("VCore", 0, SensorType::Voltage, &cpu_, &settings_);
    auto control = std::make_unique<FakeControl>(sensor.GetIdentifier(), [&] { ++deleted; });
    IControl* attached = control.get();
    // Ownership moves to the sensor; attached stays a non-owning pointer, valid only while the
    // sensor lives.
    sensor.SetControl(std::move(control));
    EXPECT_EQ(sensor.GetControl(), attached);
    EXPECT_EQ(attached->GetIdentifier().ToString(), "/intelcpu/0/voltage/0/control/Fake");
    EXPECT_EQ(deleted, 0);
  }
  // Leaving the scope destroyed the sensor, which destroyed its control exactly once.
  EXPECT_EQ(deleted, 1);
}

TEST_F(SensorTest, ParametersAreKeyedByTheirNameWithoutSpacesLowerCased) {
  Sensor sensor("Core", 1, SensorType::Temperature, &cpu_, TjMax(), &settings_);
  const ParameterArray& parameters = *sensor.GetParameters();
  ASSERT_EQ(parameters.size(), 2u);
  // The name TjMax [°C] loses its space and is lower-cased to tjmax[°c], and is appended after
  // parameter under the sensor's identifier.
  EXPECT_EQ(parameters[0]->GetIdentifier().ToString(), "/intelcpu/0/temperature/1/parameter/tjmax[°c]");
  EXPECT_EQ(parameters[1]->GetIdentifier().ToString(), "/intelcpu/0/temperature/1/parameter/tslope[°c]");
  EXPECT_EQ(parameters[0]->GetName(), "TjMax [°C]");
  EXPECT_EQ(parameters[0]->GetDescription(), "TjMax temperature of the core sensor.");
  EXPECT_EQ(parameters[0]->GetSensor(), &sensor);
  EXPECT_EQ(parameters[0]->GetDefaultValue(), 100.0f);
  EXPECT_EQ(parameters[0]->GetValue(), 100.0f);
  // With nothing saved, the value is the default and the parameter counts as default.
  EXPECT_TRUE(parameters[0]->GetIsDefault());
}

TEST_F(SensorTest, AParameterNameHoldingASlashIsRefused) {
  // The slash survives the key derivation, so the identifier part is refused and the Sensor
  // constructor throws.
  std::vector<ParameterDescription> descriptions{ParameterDescription("Ri [kΩ/V]", "", 1.0f)};
  EXPECT_THROW(Sensor("V", 0, SensorType::Voltage, &cpu_, descriptions, &settings_), std::invalid_argument);
}

TEST_F(SensorTest, AParameterReadsItsSavedValueAndATextWithoutANumberAsZero) {
  // Saved texts are read as numbers. abc gives 0, which still counts as a saved value, not the
  // default.
  settings_.SetString("/intelcpu/0/temperature/1/parameter/tjmax[°c]", "95.5");
  settings_.SetString("/intelcpu/0/temperature/1/parameter/tslope[°c]", "abc");
  Sensor sensor("Core", 1, SensorType::Temperature, &cpu_, TjMax(), &settings_);
  const ParameterArray& parameters = *sensor.GetParameters();
  EXPECT_EQ(parameters[0]->GetValue(), 95.5f);
  EXPECT_FALSE(parameters[0]->GetIsDefault());
  EXPECT_EQ(parameters[1]->GetValue(), 0.0f);
  EXPECT_FALSE(parameters[1]->GetIsDefault());
}

TEST_F(SensorTest, ASavedParameterThatIsNotFiniteOrOutOfItsRangeCountsAsAbsent) {
  struct Case {
    const char* saved;
    float value;
    bool is_default;
  };
  // Each case saves its text and builds a fresh sensor whose parameter has range 0 to 255. A saved
  // value that is not believed falls back to the default 100 and counts as default.
  const Case cases[] = {
      {"1e999", 100.0f, true},    // infinite as a float
      {"-1e999", 100.0f, true},
      {"1e300", 100.0f, true},    // finite as a double, infinite as a float
      {"255.5", 100.0f, true},    // beyond the range
      {"-0.5", 100.0f, true},
      {"255", 255.0f, false},     // the range's ends are believed
      {"0", 0.0f, false},
      {"95.5", 95.5f, false},
  };
  const std::string key = "/intelcpu/0/temperature/1/parameter/tjmax[°c]";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    settings_.SetString(key, c.saved);
    std::vector<ParameterDescription> descriptions{ParameterDescription("TjMax [°C]", "", 100.0f, 0.0f, 255.0f)};
    Sensor sensor("Core", 1, SensorType::Temperature, &cpu_, descriptions, &settings_);
    const IParameter& tjmax = *(*sensor.GetParameters())[0];
    EXPECT_EQ(tjmax.GetValue(), c.value);
    EXPECT_EQ(tjmax.GetIsDefault(), c.is_default);
  }
  // Without a range every finite value is believed, and no infinite one.
  settings_.SetString(key, "1e999");
  // TjMax() gives no range, so only finiteness is checked, and 1e999 falls back to 100.
  Sensor unbounded("Core", 1, SensorType::Temperature, &cpu_, TjMax(), &settings_);
  EXPECT_EQ((*unbounded.GetParameters())[0]->GetValue(), 100.0f);
  settings_.SetString(key, "-3e38");
  Sensor finite("Core", 1, SensorType::Temperature, &cpu_, TjMax(), &settings_);
  // -3e38 is finite as a float, and is kept.
  EXPECT_EQ((*finite.GetParameters())[0]->GetValue(), -3e38f);
}

TEST_F(SensorTest, SettingAParameterSavesItAndResettingRemovesTheKey) {
  const std::string key = "/intelcpu/0/temperature/1/parameter/tjmax[°c]";
  Sensor sensor("Core", 1, SensorType::Temperature, &cpu_, TjMax(), &settings_);
  IParameter& tjmax = *(*sensor.GetParameters())[0];

  tjmax.SetValue(1.25f);
  EXPECT_EQ(tjmax.GetValue(), 1.25f);
  EXPECT_FALSE(tjmax.GetIsDefault());
  // The value is saved as text with six decimals, so 1.25 becomes 1.250000.
  EXPECT_EQ(settings_.GetString(key, "-"), "1.250000");

  // Clearing the default flag on a saved value changes nothing: the value and the key both stay.
  tjmax.SetIsDefault(false);
  EXPECT_EQ(tjmax.GetValue(), 1.25f);
  EXPECT_TRUE(settings_.Contains(key));

  // Setting the default flag restores 100 and removes the key from the store.
  tjmax.SetIsDefault(true);
  EXPECT_TRUE(tjmax.GetIsDefault());
  EXPECT_EQ(tjmax.GetValue(), 100.0f);
  EXPECT_FALSE(settings_.Contains(key));

  // The next start uses the default again.
  Sensor restarted("Core", 1, SensorType::Temperature, &cpu_, TjMax(), &settings_);
  // With the key gone, a new sensor on the same identifier starts from the default.
  EXPECT_EQ((*restarted.GetParameters())[0]->GetValue(), 100.0f);
}

}  // namespace
}  // namespace Tamber_Hardware

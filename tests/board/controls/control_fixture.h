#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/hardware.h"
#include "hardware/model/sensor.h"
#include "hardware/settings/persistent_settings.h"
#include "sim/regulators/regulator_slave.h"
#include "sim/smbus/host_controller.h"
#include "tests/support/simulated_machine.h"

namespace Tamber::Testing {

// The hardware the test sensors belong to.
class ControlTestHardware final : public Tamber_Hardware::Hardware {
 public:
  explicit ControlTestHardware(Tamber_Hardware::ISettings* settings)
      : Hardware("Board", Tamber_Hardware::Identifier({"lpc", "board"}), settings) {}
  Tamber_Hardware::HardwareType GetHardwareType() const override { return Tamber_Hardware::HardwareType::SuperIO; }
  void Update() override {}
};

// A simulated machine with an SMBus host controller, the driver open, a
// settings store and one voltage sensor to hang controls on; each test
// attaches the regulator it drives.
class ControlTest : public SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    host_ = &Tamber_Sim::AttachSmbusController(machine());
    host_->SetRecording(true);
    PrepareMachine();
    ASSERT_TRUE(Ring0::Open());
    hardware_ = std::make_unique<ControlTestHardware>(&settings_);
    sensor_ = std::make_unique<Tamber_Hardware::Sensor>("Vcore", 0, Tamber_Hardware::SensorType::Voltage,
                                                        hardware_.get(), &settings_);
  }
  void TearDown() override {
    sensor_.reset();
    hardware_.reset();
    SimulatedMachineTest::TearDown();
  }

  Tamber_Sim::SmbusHostController& host() { return *host_; }
  const Tamber_Hardware::Sensor& sensor() const { return *sensor_; }

  // The acknowledged writes a slave took, as "reg=value" in hex ("D1=FB",
  // words "21=0099"), joined by spaces.
 public:
  static std::string Writes(const Tamber_Sim::RegisterMapSlave& slave) {
    std::string text;
    for (const auto& w : slave.writes()) {
      if (!text.empty()) text += ' ';
      if (w.protocol == Tamber_Sim::SmbusProtocol::kWordData)
        Text::AppendFormat(text, "%02X=%04X", w.command, w.data[0] | w.data[1] << 8);
      else
        Text::AppendFormat(text, "%02X=%02X", w.command, w.data.empty() ? 0 : w.data[0]);
    }
    return text;
  }

 protected:
  std::string Saved(const Tamber_Hardware::IControl& control, std::string_view part) {
    return settings_.GetString(Tamber_Hardware::Identifier(control.GetIdentifier(), {part}).ToString(), "(none)");
  }

 protected:
  // Devices a fixture adds before the driver opens (a processor).
  virtual void PrepareMachine() {}

 public:
  static int Millivolts(double volts) { return static_cast<int>(std::lround(volts * 1000.0)); }

 protected:
  PersistentSettings settings_;

 private:
  Tamber_Sim::SmbusHostController* host_ = nullptr;
  std::unique_ptr<ControlTestHardware> hardware_;
  std::unique_ptr<Tamber_Hardware::Sensor> sensor_;
};

}  // namespace Tamber::Testing

namespace Tamber::Testing {

// One request to a control: what reaches the chip, where the rail ends
// (-1: where it was) and what the call says.
struct WriteCase {
  float volts;
  const char* writes;
  int rail_mv;
  bool result;
};

// Runs the cases in order on one control, clearing the chip's write log
// before each.
template <class Rail>
void RunWriteCases(Tamber_Hardware::IControl& control, Tamber_Sim::RegisterMapSlave& chip, Rail rail,
                   std::initializer_list<WriteCase> cases) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(Text::Format("request %.4f V", c.volts));
    chip.ClearWrites();
    const int before = ControlTest::Millivolts(rail());
    EXPECT_EQ(control.SetSoftwareValue(c.volts), c.result);
    EXPECT_EQ(ControlTest::Writes(chip), c.writes);
    EXPECT_EQ(ControlTest::Millivolts(rail()), c.rail_mv < 0 ? before : c.rail_mv);
  }
}

}  // namespace Tamber::Testing

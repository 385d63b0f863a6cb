/*
 * Tests SuperIOHardware, which turns a Super I/O chip's raw voltage, temperature and fan arrays
 * into sensors, using a sensor layout and control tables supplied as callbacks. The fixture builds
 * the hardware on a TestChip whose arrays a test writes directly. It records every layout query
 * and control request the tables receive, so tests can check their order and contents. Settings
 * live in the fixture, so a second Make in the same test sees the names and parameters saved by
 * the first. Later tests cover the chip identifier rules and a simulated Fintek chip read through
 * a board divider.
 */
#include "board/mainboard/superio_hardware.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/lpc/chip_ids.h"
#include "board/lpc/f718xx.h"
#include "board/lpc/smbus_monitors.h"
#include "hardware/settings/persistent_settings.h"
#include "sim/cpu/presets.h"
#include "sim/superio/superio_chip.h"
#include "tests/board/lpc/chip_fixture.h"
#include "tests/hardware/model/model_fakes.h"

namespace Tamber_Hardware_Mainboard {
namespace {

using Tamber_Hardware::ISensor;
using Tamber_Hardware::kManufacturerIntel;
using Tamber_Hardware::kManufacturerOrlo;
using Tamber_Hardware::kManufacturerVos;
using Tamber_Hardware::Manufacturer;

// A chip whose readings a test sets directly.
class TestChip final : public Tamber_Hardware_LPC::ISuperIO {
 public:
  // The counts size the base class's voltage, temperature and fan arrays, so a descriptor whose
  // index is at or past a count lies outside the chip. The default gives nine voltages and three
  // each of temperatures and fans.
  TestChip(uint16_t chip = Tamber_Hardware_LPC::kChipF71889AD, size_t voltages = 9, size_t temperatures = 3,
           size_t fans = 3)
      : ISuperIO(chip, voltages, temperatures, fans) {}
  // Only counts calls and leaves the arrays as the test set them, so tests can see how often the
  // hardware reads the chip.
  void Update() override { ++updates; }
  void GetReport(std::string& report) override { report += "chip report\n"; }

  // Writable views of the base class's arrays; a value written here is what the hardware reads on
  // its next Update.
  std::vector<float>& voltages() { return voltages_; }
  std::vector<float>& temperatures() { return temperatures_; }
  std::vector<float>& fans() { return fans_; }
  int updates = 0;
};

// Builds SuperIOHardware over the chip in target and records what it asks of its tables.
class SuperIOHardwareTest : public Tamber::Testing::SensorChipTest {
 protected:
  // Each call builds new hardware on the same chip and settings. A test can therefore end one
  // instance and start another to see what persists.
  std::unique_ptr<SuperIOHardware> Make(SensorLayout layout, Manufacturer manufacturer = kManufacturerOrlo,
                                        int board = 5) {
    BoardTables tables;
    // Every query is kept, and the same layout is returned whatever the query holds.
    tables.layout = [this, layout](const SensorLayoutQuery& query) {
      queries.push_back(query);
      return layout;
    };
    tables.channels = channels;
    // Each request is kept even when control_for refuses it, so tests see both answered and
    // refused requests. A granted control takes the requesting sensor's identifier.
    tables.controls = [this](const ControlRequest& request) -> std::unique_ptr<Tamber_Hardware::IControl> {
      requests.push_back(request);
      if (!control_for(request)) return nullptr;
      return std::make_unique<Tamber_Hardware::Testing::FakeControl>(request.sensor->GetIdentifier(), [] {});
    };
    // The settings pointer is what lets a renamed sensor or a changed parameter outlive this
    // instance.
    return std::make_unique<SuperIOHardware>(nullptr, nullptr, target, manufacturer, board, &settings, tables);
  }

  // Returns the first sensor with that name, or null; tests then dereference the result without
  // checking it.
  static const ISensor* Find(const SuperIOHardware::SensorList& list, const std::string& name) {
    for (const auto& sensor : list)
      if (sensor->GetName() == name) return sensor.get();
    return nullptr;
  }
  // Tells whether the sensor is in the list the hardware currently exposes, which is narrower than
  // its typed lists.
  bool Active(const SuperIOHardware& hardware, const ISensor* sensor) {
    for (const ISensor* active : hardware.GetSensors())
      if (active == sensor) return true;
    return false;
  }

  TestChip chip;
  TestChip* target = &chip;  // the chip Make builds on
  // Shared by every Make in a test, so values stored by one instance are read back by the next.
  Tamber::PersistentSettings settings;
  std::vector<ChannelDescriptor> channels;
  // By default every request gets a control; a test replaces this to refuse chosen channels.
  std::function<bool(const ControlRequest&)> control_for = [](const ControlRequest&) { return true; };
  std::vector<SensorLayoutQuery> queries;
  std::vector<ControlRequest> requests;
};

TEST_F(SuperIOHardwareTest, VoltageFormsConvertTheRawReading) {
  struct Case {
    VoltageDescriptor descriptor;
    float raw;
    float value;
  };
  const Case cases[] = {
      {VoltageDescriptor::Gain("gain 1", 0, 1.0f), 1.2f, 1.2f},
      {VoltageDescriptor::Gain("gain 2", 0, 2.0f), 1.2f, 2.4f},
      // 200000 over 47000: the reading times 247000 / 47000.
      {VoltageDescriptor::Divider("divider", 0, 200000.0f, 47000.0f), 1.0f, (((1.0f - 0.0f) * 200000.0f) / 47000.0f) + 1.0f},
      // Explicit Ri 1100, Rf 2000, Vf -0.073: 1.0 + 1.073 * 1100 / 2000.
      {VoltageDescriptor::Explicit("explicit", 0, 1100.0f, 2000.0f, -0.073f), 1.0f, 1.59015f},
      // Ri = (10000 + 7500) * 1.008783 - 7500: about 2.354 V from 1.0 V.
      {VoltageDescriptor::Divider("vin", 0, 10000.0f, 7500.0f, 1.008783f), 1.0f, 2.353827f},
  };
  for (const Case& c : cases) {
    chip.voltages()[0] = c.raw;
    // Each case builds fresh hardware, whose construction reads the chip once, so the value is
    // checked without calling Update.
    auto hardware = Make({{c.descriptor}, {}, {}, {}});
    const auto& sensor = *hardware->GetVoltageSensors().at(0);
    EXPECT_NEAR(sensor.GetValue(), c.value, 2e-6f) << c.descriptor.name;
    // Only the explicit form is hidden by default; the gain and divider forms are shown.
    EXPECT_EQ(sensor.GetDefaultHidden(), c.descriptor.name == "explicit") << c.descriptor.name;
  }
}

TEST_F(SuperIOHardwareTest, RefreshComputesInTheStatedSinglePrecisionOrder) {
  // ((raw - Vf) * Ri) / Rf + raw, each step rounded to float: for these
  // readings raw + (raw - Vf) * (Ri / Rf) differs in the last place.
  struct Case { float raw; float value; };
  // For 27 * 0.008 = 0.216, 0.216 * 200000 / 47000 is about 0.91915, and adding 0.216 gives about
  // 1.13515.
  for (const Case& c : {Case{27 * 0.008f, 1.13514888f}, Case{9 * 0.008f, 0.378383011f}}) {
    chip.voltages()[3] = c.raw;
    auto hardware = Make({{VoltageDescriptor::Divider("VCC", 3, 200000.0f, 47000.0f)}, {}, {}, {}});
    // Exact equality: the value must match bit for bit, not just within a tolerance.
    EXPECT_EQ(hardware->GetVoltageSensors().at(0)->GetValue(), c.value) << c.raw;
  }
}

TEST_F(SuperIOHardwareTest, ParametersCarryTheirTexts) {
  // Only the explicit form carries resistor parameters, so the voltage gets Ri, Rf and Vf, with
  // the descriptor's numbers as defaults.
  auto hardware = Make({{VoltageDescriptor::Explicit("V", 0, 1.0f, 2.0f, 3.0f)}, {{"T", 0}}, {{"F", 0}}, {}});

  const auto& voltage = *hardware->GetVoltageSensors().at(0)->GetParameters();
  ASSERT_EQ(voltage.size(), 3u);
  EXPECT_EQ(voltage[0]->GetName(), "Ri [kΩ]");
  EXPECT_EQ(voltage[0]->GetDescription(), "Input resistance.\nVoltage = value + (value - Vf) * Ri / Rf.");
  EXPECT_EQ(voltage[0]->GetDefaultValue(), 1.0f);
  EXPECT_EQ(voltage[1]->GetName(), "Rf [kΩ]");
  EXPECT_EQ(voltage[1]->GetDescription(), "Reference resistance.\nVoltage = value + (value - Vf) * Ri / Rf.");
  EXPECT_EQ(voltage[1]->GetDefaultValue(), 2.0f);
  EXPECT_EQ(voltage[2]->GetName(), "Vf [V]");
  EXPECT_EQ(voltage[2]->GetDescription(), "Reference voltage.\nVoltage = value + (value - Vf) * Ri / Rf.");
  EXPECT_EQ(voltage[2]->GetDefaultValue(), 3.0f);
  const auto& temperature = *hardware->GetTemperatureSensors().at(0)->GetParameters();
  ASSERT_EQ(temperature.size(), 1u);
  EXPECT_EQ(temperature[0]->GetName(), "Offset [°C]");
  EXPECT_EQ(temperature[0]->GetDescription(), "Temperature offset.");
  EXPECT_EQ(temperature[0]->GetDefaultValue(), 0.0f);
  // Fans take no parameters, and their list is null rather than empty.
  EXPECT_EQ(hardware->GetFanSensors().at(0)->GetParameters(), nullptr);
}

TEST_F(SuperIOHardwareTest, TemperatureOffsetAppliesUntilReset) {
  chip.temperatures()[1] = 50.0f;
  auto hardware = Make({{}, {{"SYS Temperature", 1}}, {}, {}});
  // The offset is the temperature sensor's only parameter.
  auto& parameter = *(*hardware->GetTemperatureSensors().at(0)->GetParameters())[0];

  // The offset applies on the next Update: 50 + (-5) = 45. The changed value is also saved in
  // settings under the parameter's identifier.
  parameter.SetValue(-5.0f);
  hardware->Update();
  EXPECT_EQ(hardware->GetTemperatureSensors()[0]->GetValue(), 45.0f);
  EXPECT_TRUE(settings.Contains(parameter.GetIdentifier().ToString()));

  // Going back to default removes the stored entry and returns the reading to the raw 50.
  parameter.SetIsDefault(true);
  hardware->Update();
  EXPECT_EQ(hardware->GetTemperatureSensors()[0]->GetValue(), 50.0f);
  EXPECT_FALSE(settings.Contains(parameter.GetIdentifier().ToString()));
}

TEST_F(SuperIOHardwareTest, DropsDescriptorsBeyondTheChipsArrays) {
  // Nine voltages, two temperatures and three fans. Valid indexes are 0 to 8, 0 to 1 and 0 to 2.
  TestChip small(Tamber_Hardware_LPC::kChipF71808E, 9, 2, 3);
  target = &small;
  // Voltage 9, temperature 2 and fan 3 each lie one past the chip's arrays and are dropped without
  // error; the others remain.
  auto hardware = Make({{VoltageDescriptor::Gain("in", 8, 1.0f), VoltageDescriptor::Gain("out", 9, 1.0f)},
                        {{"t0", 0}, {"t2", 2}},
                        {{"f2", 2}, {"f3", 3}},
                        {}});
  ASSERT_EQ(hardware->GetVoltageSensors().size(), 1u);
  EXPECT_EQ(hardware->GetVoltageSensors()[0]->GetName(), "in");
  ASSERT_EQ(hardware->GetTemperatureSensors().size(), 1u);
  ASSERT_EQ(hardware->GetFanSensors().size(), 1u);
  EXPECT_EQ(hardware->GetFanSensors()[0]->GetName(), "f2");
}

TEST_F(SuperIOHardwareTest, ReadsOnceWhenBuiltAndTracksMinimumAndMaximum) {
  chip.voltages()[1] = 1.2f;
  chip.fans()[0] = 1000.0f;
  auto hardware = Make({{VoltageDescriptor::Gain("CPU Vcore", 1, 1.0f)}, {}, {{"CPU1 Fan", 0}}, {}});
  // Construction reads the chip once, so sensors hold values before the first Update.
  EXPECT_EQ(chip.updates, 1);
  const auto& vcore = *hardware->GetVoltageSensors()[0];
  EXPECT_TRUE(Active(*hardware, &vcore));
  EXPECT_TRUE(Active(*hardware, hardware->GetFanSensors()[0].get()));

  chip.voltages()[1] = 1.0f;
  hardware->Update();
  chip.voltages()[1] = 1.4f;
  hardware->Update();
  EXPECT_EQ(vcore.GetValue(), 1.4f);
  // The minimum and maximum cover every reading since the start (1.2, 1.0 and 1.4), not just the
  // last two.
  EXPECT_EQ(vcore.GetMin(), 1.0f);
  EXPECT_EQ(vcore.GetMax(), 1.4f);
  EXPECT_EQ(chip.updates, 3);
}

TEST_F(SuperIOHardwareTest, ControlsAttachToSensorsNamedLikeTheirChannels) {
  // The board's channel numbers are separate from the sensors' reading indexes: DIMM Voltage reads
  // index 2 but is controlled through channel 1.
  channels = {{"DIMM Voltage", 1}, {"VCCIO", 2}, {"Vcore Offset Voltage", 8}};
  // Refusing channel 8 shows that a control sensor stays listed even when it gets no control.
  control_for = [](const ControlRequest& request) { return request.channel != 8; };
  auto hardware = Make({{VoltageDescriptor::Gain("DIMM Voltage", 2, 1.0f), VoltageDescriptor::Gain("VSA", 3, 1.0f)},
                        {},
                        {},
                        {{"Vcore Target Voltage", 7}, {"Vcore Offset Voltage", 8}}},
                       kManufacturerVos, 3);

  EXPECT_NE(Find(hardware->GetVoltageSensors(), "DIMM Voltage")->GetControl(), nullptr);
  EXPECT_EQ(Find(hardware->GetVoltageSensors(), "VSA")->GetControl(), nullptr);
  const ISensor* target = Find(hardware->GetControlSensors(), "Vcore Target Voltage");
  const ISensor* offset = Find(hardware->GetControlSensors(), "Vcore Offset Voltage");
  EXPECT_NE(target->GetControl(), nullptr);
  EXPECT_EQ(target->GetIndex(), 7);
  EXPECT_EQ(target->GetSensorType(), Tamber_Hardware::SensorType::Control);
  // No control for channel 8, and yet the control sensor is shown.
  EXPECT_EQ(offset->GetControl(), nullptr);
  EXPECT_TRUE(Active(*hardware, target));
  EXPECT_TRUE(Active(*hardware, offset));

  // The control sensors' own channels first, then the board's; a channel
  // named twice asks twice.
  std::vector<std::pair<uint32_t, bool>> asked;
  for (const ControlRequest& request : requests) {
    asked.emplace_back(request.channel, request.on_control_sensor);
    EXPECT_EQ(request.board_model, 3);
    EXPECT_EQ(request.settings, &settings);
  }
  // VCCIO's channel is never asked because no sensor bears that name. Channel 8 is asked a second
  // time as a board channel, because the Vcore Offset Voltage control sensor matches it by name.
  EXPECT_EQ(asked, (std::vector<std::pair<uint32_t, bool>>{{7, true}, {8, true}, {1, false}, {8, true}}));
}

TEST_F(SuperIOHardwareTest, OtherMakersBoardsGetNoBoardChannelsAndNoVoltageControls) {
  channels = {{"DIMM Voltage", 1}};
  auto hardware = Make({{VoltageDescriptor::Gain("DIMM Voltage", 2, 1.0f), VoltageDescriptor::Gain("VCCPLL", 3, 1.0f)},
                        {},
                        {},
                        {{"VCCPLL", 5}}},
                       kManufacturerIntel, 35);
  // With this maker and board, the board's channel list is not consulted, so a voltage sensor
  // named like a board channel gets nothing.
  EXPECT_EQ(Find(hardware->GetVoltageSensors(), "DIMM Voltage")->GetControl(), nullptr);
  // The control sensor's own channel still asks the tables, for the control
  // sensor only.
  EXPECT_EQ(Find(hardware->GetVoltageSensors(), "VCCPLL")->GetControl(), nullptr);
  EXPECT_NE(Find(hardware->GetControlSensors(), "VCCPLL")->GetControl(), nullptr);
  // The only request is for the control sensor's own channel; the same-named voltage sensor asks
  // for nothing.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].on_control_sensor);
}

TEST_F(SuperIOHardwareTest, ARenamedSensorLosesItsControlAtTheNextStart) {
  channels = {{"DIMM Voltage", 1}};
  const SensorLayout layout{{VoltageDescriptor::Gain("DIMM Voltage", 2, 1.0f)}, {}, {}, {}};
  {
    auto hardware = Make(layout);
    auto& sensor = *hardware->GetVoltageSensors()[0];
    ASSERT_NE(sensor.GetControl(), nullptr);
    // The new name is stored in settings, so the next Make restores it, and controls are matched
    // against the restored name.
    sensor.SetName("Memory");
    EXPECT_NE(sensor.GetControl(), nullptr);  // kept for this run
  }
  // Same settings, new instance: no sensor is named DIMM Voltage any more, so channel 1 finds no
  // sensor.
  auto hardware = Make(layout);
  EXPECT_EQ(hardware->GetVoltageSensors()[0]->GetName(), "Memory");
  EXPECT_EQ(hardware->GetVoltageSensors()[0]->GetControl(), nullptr);
}

TEST_F(SuperIOHardwareTest, AControlGoesToOneSensorAndItsOwnerKeepsIt) {
  channels = {{"DIMM Voltage", 1}, {"Spare", 2}};
  const SensorLayout layout{{VoltageDescriptor::Gain("DIMM Voltage", 2, 1.0f), VoltageDescriptor::Gain("VSA", 3, 1.0f),
                             VoltageDescriptor::Gain("VCCIO", 4, 1.0f)},
                            {},
                            {},
                            {}};
  {
    auto hardware = Make(layout);
    // VSA takes the DIMM rail's name; VCCIO the spare channel's.
    hardware->GetVoltageSensors()[1]->SetName("DIMM Voltage");
    hardware->GetVoltageSensors()[2]->SetName("Spare");
  }
  // Clearing drops the first run's requests, so the counts below cover only the second start.
  requests.clear();
  auto hardware = Make(layout);
  const auto& sensors = hardware->GetVoltageSensors();
  ASSERT_EQ(sensors[1]->GetName(), "DIMM Voltage");
  // The DIMM rail's control stays with the DIMM rail.
  EXPECT_NE(sensors[0]->GetControl(), nullptr);
  // Sensors 0 and 1 now share the name DIMM Voltage, and only sensor 0, whose layout name it is,
  // is asked about it.
  EXPECT_EQ(sensors[1]->GetControl(), nullptr);
  // A sensor renamed to a channel no sensor owns gets that channel.
  EXPECT_NE(sensors[2]->GetControl(), nullptr);
  // Two requests, not three: the duplicate name does not ask the tables a second time.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].sensor, sensors[0].get());
  EXPECT_EQ(requests[1].sensor, sensors[2].get());
}

TEST_F(SuperIOHardwareTest, TablesAreAskedWithTheProcessorsDisplayModel) {
  Tamber_Sim::InstallCpuPreset(machine(), Tamber_Sim::CpuPreset::kCoffeeLake);
  // Clearing the log leaves only the accesses made while building the hardware.
  machine().log().Clear();
  auto hardware = Make({}, kManufacturerOrlo, 7);

  ASSERT_EQ(queries.size(), 1u);
  // The query carries the model read from the processor, alongside the board, maker and chip
  // passed to Make.
  EXPECT_EQ(queries[0].cpu_model, 0x9Eu);
  EXPECT_EQ(queries[0].board_model, 7);
  EXPECT_EQ(queries[0].manufacturer, kManufacturerOrlo);
  EXPECT_EQ(queries[0].chip, target);
  // Building the hardware issues exactly one CPUID access, on processor 0, with 1 as the target.
  const auto cpuid = machine().log().Entries({Tamber_Sim::AccessKind::kCpuid});
  ASSERT_EQ(cpuid.size(), 1u);
  EXPECT_EQ(cpuid[0].cpu, 0u);
  EXPECT_EQ(cpuid[0].target, 1u);
}

TEST_F(SuperIOHardwareTest, NameAndReportComeFromTheChip) {
  auto hardware = Make({});
  // The name and the identifier path come from the chip's id; the identifier is in lower case.
  EXPECT_EQ(hardware->GetName(), "F71889AD");
  EXPECT_EQ(hardware->GetIdentifier().ToString(), "/lpc/f71889ad");
  EXPECT_EQ(hardware->GetHardwareType(), Tamber_Hardware::HardwareType::SuperIO);
  EXPECT_TRUE(hardware->GetSubHardware().empty());
  std::string report;
  hardware->GetReport(report);
  // The hardware's report is just the chip's own report text.
  EXPECT_EQ(report, "chip report\n");
}

// One identifier case: a factory for the chip, the board number, and the expected identifier
// string.
struct IdentifierCase {
  const char* what;
  std::function<std::unique_ptr<Tamber_Hardware_LPC::ISuperIO>()> chip;
  int board;
  const char* identifier;
};

TEST(ChipHardwareIdentifier, DependsOnTheBoardAndTheChipsOwnLocation) {
  using namespace Tamber_Hardware_LPC;
  // Builds a Fintek chip with its hardware monitor at 0x290 and its data port one above the given
  // index port.
  const auto fintek = [](uint16_t id, uint16_t index) {
    return [=] { return std::unique_ptr<ISuperIO>(new F718XX(id, 0x290, index, static_cast<uint16_t>(index + 1))); };
  };
  const auto nct = [](uint8_t address) { return [=] { return std::unique_ptr<ISuperIO>(new NCT7802Y(address)); }; };
  const auto test_chip = [](uint16_t id) { return [=] { return std::unique_ptr<ISuperIO>(new TestChip(id)); }; };
  const IdentifierCase cases[] = {
      {"one Fintek chip", fintek(kChipF71889AD, 0x2E), 5, "/lpc/f71889ad"},
      {"one Fintek chip at 0x4E", fintek(kChipF71889AD, 0x4E), 5, "/lpc/f71889ad"},
      {"one NCT7802Y", nct(0x5A), 1, "/lpc/nct7802y"},
      {"the first of two NCT7802Y", nct(0x58), 7, "/lpc/nct7802y/58"},
      {"the first of two, moved", nct(0x5C), 7, "/lpc/nct7802y/58"},
      {"the second of two NCT7802Y", nct(0x5E), 7, "/lpc/nct7802y/5a"},
      {"the LPC1224", test_chip(kChipLpc1224), 25, "/lpc/lpc1224"},
      {"a revision-1 Fintek chip alone", fintek(kChipFintekRevision1, 0x2E), 5, "/lpc/unknown"},
      {"the board monitor beside a Fintek chip", test_chip(kChipBoardMonitor), 1, "/lpc/unknown/1"},
      {"a revision-1 Fintek beside the board monitor", fintek(kChipFintekRevision1, 0x2E), 3, "/lpc/unknown/2e"},
      {"the embedded controller", test_chip(kChipEmbeddedController), 0, "/lpc/unknown/2"},
      {"a revision-1 Fintek beside the embedded controller", fintek(kChipFintekRevision1, 0x4E), 0, "/lpc/unknown/4e"},
      {"a Fintek chip beside the embedded controller", fintek(kChipF71889AD, 0x4E), 0, "/lpc/f71889ad"},
      {"a board not recognised", fintek(kChipF71889AD, 0x4E), 36, "/lpc/f71889ad/4e"},
  };
  // Each case creates its own chip, so no state carries over between cases.
  for (const IdentifierCase& c : cases) {
    const auto chip = c.chip();
    EXPECT_EQ(ChipHardwareIdentifier(*chip, c.board).ToString(), c.identifier) << c.what;
  }
}

TEST_F(SuperIOHardwareTest, SimulatedFintekRailThroughTheBoardsDivider) {
  // +12 V through 200000 over 24300 reaches the pin at about 1.31 V.
  Tamber_Sim::FintekChip sim = Tamber_Sim::AttachFintekChip(machine(), 0x2E, 0x0290);
  // 12 * 24300 / 224300 is about 1.30 V at pin 6; the divider then scales it by 224300 / 24300
  // back to about 12 V.
  sim.monitor.SetVoltage(6, 12.0 * 24300.0 / 224300.0);
  sim.monitor.SetTemperature(0, 42.0);
  // This real driver talks to the simulated chip through the same index port and monitor base used
  // to attach it.
  Tamber_Hardware_LPC::F718XX fintek(Tamber_Hardware_LPC::kChipF71889AD, 0x0290, 0x2E, 0x2F);
  BoardTables tables;
  tables.layout = [](const SensorLayoutQuery&) {
    return SensorLayout{{VoltageDescriptor::Divider("+12V", 6, 200000.0f, 24300.0f)}, {{"CPU Temperature", 0}}, {}, {}};
  };
  // Here the hardware is built directly rather than through Make, so the fixture's query and
  // request records stay empty.
  SuperIOHardware hardware(nullptr, nullptr, &fintek, kManufacturerOrlo, 1, &settings, tables);

  // One count of 8 mV at the pin is about 74 mV at the rail.
  EXPECT_NEAR(hardware.GetVoltageSensors()[0]->GetValue(), 12.0f, 0.008f * 224300.0f / 24300.0f / 2);
  // The simulated 42 degrees comes back unchanged, since no offset is set.
  EXPECT_EQ(hardware.GetTemperatureSensors()[0]->GetValue(), 42.0f);
}

}  // namespace
}  // namespace Tamber_Hardware_Mainboard

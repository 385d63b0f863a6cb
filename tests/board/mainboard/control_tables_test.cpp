// The per-board control tables on the simulated boards: which control each
// sensor gets, by board, processor, OEM digit, strap and maker, checked
// against layouts written out by hand; over every board, settings keys and
// chip outputs that no two controls share; and writes through a control
// read back as volts through the sensor of the rail.
#include "board/mainboard/control_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/controls/smbus_chip_control.h"
#include "board/mainboard/mainboard.h"
#include "board/mainboard/superio_hardware.h"
#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/isensor.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "sim/boards/board_control_chips.h"
#include "sim/boards/board_fixture.h"
#include "sim/regulators/f72262_dac.h"
#include "sim/superio/superio_chip.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Hardware_Mainboard {
namespace {

using Tamber::Text::Format;
using Tamber_Hardware::IControl;
using Tamber_Hardware::ISensor;
using Tamber_Hardware::SensorType;
using Tamber_Hardware::ValueSource;

// "name: CHIP AA min-max default" for a voltage sensor's control, the name
// followed by "*" for a control sensor's, "none" for a control sensor shown
// without one.
std::string Describe(const ISensor& sensor) {
  // A control sensor's name gets a "*", so the two kinds of sensor stay apart in a layout.
  const bool control_sensor = sensor.GetSensorType() == SensorType::Control;
  std::string line = sensor.GetName() + (control_sensor ? "*: " : ": ");
  IControl* control = sensor.GetControl();
  // An active control sensor without a control still makes a line, such as "VSA*: none" on board
  // 6.
  if (control == nullptr) return line + "none";
  // The identifier's last part is the chip name the expected layouts show, such as UP1816P or
  // SIOGPIO.
  line += control->GetIdentifier().GetParts().back();
  // Only SMBus chip controls add an address, as two hex digits; board 2's SIOGPIO control has
  // none.
  if (auto* chip = dynamic_cast<Tamber_Hardware_LPC::SmbusChipControl*>(control))
    line += Format(" %02X", chip->GetAddress());
  // The minimum, the maximum and the cached value are each printed to three decimals; the cached
  // value is what the expected layouts list as the default.
  line += Format(" %.3f-%.3f %.3f", control->GetMinValue(), control->GetMaxValue(),
                 control->GetValue(ValueSource::Cached));
  return line;
}

// Each test installs a simulated board and starts a Mainboard on it, often several times.
// settings_ lives as long as the test object, so names saved in one start are seen by the next.
class ControlTablesTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  // Install builds the board's chips onto the simulated machine and opens the driver, without
  // which detection finds nothing.
  void Install(Tamber_Sim::BoardDescription board) {
    fixture_ = std::make_unique<Tamber_Sim::BoardFixture>(std::move(board));
    fixture_->Install(machine());
    ASSERT_TRUE(Ring0::Open());
  }
  Mainboard& Start() {
    // The old mainboard is destroyed and the SMBIOS instance released first, so every start reads
    // the board's tables afresh.
    mainboard_.reset();
    Tamber_Hardware::SMBIOS::Release();
    mainboard_ = std::make_unique<Mainboard>(Tamber_Hardware::SMBIOS::GetInstance(), &settings_);
    return *mainboard_;
  }
  void TearDown() override {
    mainboard_.reset();
    SimulatedMachineTest::TearDown();
  }
  // Every sensor with a control, and every active control sensor, of every
  // chip's hardware.
  std::vector<std::string> Layout() {
    std::vector<std::string> lines;
    for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware()) {
      auto* hardware = dynamic_cast<SuperIOHardware*>(sub);
      for (const auto& sensor : hardware->GetVoltageSensors())
        if (sensor->GetControl() != nullptr) lines.push_back(Describe(*sensor));
      // Each sub-hardware is taken as a SuperIOHardware. Control sensors are listed only when
      // GetSensors holds them, which keeps inactive ones out of the layout.
      const auto& active = hardware->GetSensors();
      for (const auto& sensor : hardware->GetControlSensors())
        if (std::find(active.begin(), active.end(), sensor.get()) != active.end()) lines.push_back(Describe(*sensor));
    }
    return lines;
  }
  // Returns the first voltage sensor with exactly this name over all sub-hardware, or nullptr;
  // after a rename only the new name finds it.
  ISensor* Voltage(const std::string& name) {
    for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware())
      for (const auto& sensor : dynamic_cast<SuperIOHardware*>(sub)->GetVoltageSensors())
        if (sensor->GetName() == name) return sensor.get();
    return nullptr;
  }

  // Kept across Start calls within one test, which is how a renamed sensor carries into the next
  // start.
  Tamber::PersistentSettings settings_;
  std::unique_ptr<Tamber_Sim::BoardFixture> fixture_;
  std::unique_ptr<Mainboard> mainboard_;
};

using Tamber_Sim::CpuPreset;

// A board as the fixture has it, with what a case changes.
struct LayoutCase {
  const char* what;
  int model;
  // Empty keeps the fixture's processor; only the board 7 and board 9 cases set it.
  std::optional<CpuPreset> cpu;
  // Most cases use 0; 3 on board 0 and 1 on board 6 select those boards' other maxima.
  uint8_t oem_digit;
  const char* manufacturer;  // null: the fixture's
  std::vector<std::pair<uint8_t, uint8_t>> gpio;  // Super I/O GPIO registers the firmware left
  // The expected lines, compared with the built ones after sorting.
  std::vector<std::string> layout;
};

// Boards 18 and 19 read their strap from different registers. Since the cases pair 0x02 with 0xFD
// and 0x08 with 0xF7, only bit 1 of 0xA2 decides on board 18 and only bit 3 of 0xB2 on board 19.
// Strap set gives VCCIO the 0.950 default and strap clear gives 1.050.
TEST_F(ControlTablesTest, ResolvedLayoutsAsTheTablesGiveThem) {
  // Board 0 with OEM digit 3 raises every maximum, for example VSA from 1.500 to 1.800, while
  // minima and defaults stay as they were.
  const LayoutCase cases[] = {
      {"board 0",
       0,
       {},
       0,
       nullptr,
       {},
       {"VSA: ISL95138 C2 1.050-1.500 1.050", "DIMM Voltage: ISL95138 C6 1.200-1.600 1.200",
        "VCCIO: ISL95138 C2 0.950-1.500 0.950", "VCCPLL: UP1816P 2A 1.050-1.400 1.050",
        "VCCPLL_OC: UP1816P 2A 1.200-1.600 1.200", "VCCST: UP1816P 2A 1.050-1.200 1.050",
        "PCH Voltage: UP1816P 20 0.900-1.200 1.050", "Vcore Target Voltage*: ISL95138 C2 0.800-1.500 1.000"}},
      {"board 0, OEM digit 3: the higher maxima",
       0,
       {},
       3,
       nullptr,
       {},
       {"VSA: ISL95138 C2 1.050-1.800 1.050", "DIMM Voltage: ISL95138 C6 1.200-2.000 1.200",
        "VCCIO: ISL95138 C2 0.950-1.800 0.950", "VCCPLL: UP1816P 2A 1.050-2.400 1.050",
        "VCCPLL_OC: UP1816P 2A 1.200-3.300 1.200", "VCCST: UP1816P 2A 1.050-1.600 1.050",
        "PCH Voltage: UP1816P 20 0.900-1.700 1.050", "Vcore Target Voltage*: ISL95138 C2 0.800-2.000 1.000"}},
      {"board 2: the GPIO level", 2, {}, 0, nullptr, {}, {"DIMM Voltage: SIOGPIO 1.250-1.350 1.250"}},
      {"board 3",
       3,
       {},
       0,
       nullptr,
       {},
       {"VSA: IR35204 60 1.050-1.400 1.050", "DIMM Voltage: UP1816P 20 1.200-1.600 1.200",
        "VCCIO: IR35204 64 0.950-1.400 0.950", "VCCPLL: UP1816P 2A 1.000-1.400 1.000",
        "VCCPLL_OC: UP1816P 2A 1.200-1.600 1.200", "PCH 1.0V: UP1816P 20 1.000-1.200 1.000",
        "VCCST: UP1816P 2A 1.000-1.200 1.000", "Vcore Target Voltage*: IR35204 60 1.000-1.500 1.000",
        "Vcore Offset Voltage*: IR35204 60 -0.500-0.300 0.000"}},
      {"board 4: offset DACs on control sensors",
       4,
       {},
       0,
       nullptr,
       {},
       {"VSA: IR35204 60 1.050-1.400 1.050", "DIMM Voltage: UP1816P 20 1.200-1.600 1.200",
        "VCCIO: IR35204 64 0.950-1.400 0.950", "PCH 1.0V: UP1816P 20 1.000-1.200 1.000",
        "VCCST: UP1816P 2A 1.000-1.200 1.000", "VCCPLL*: UP1816P 2A 1.000-1.400 1.000",
        "VCCPLL_OC*: UP1816P 2A 1.200-1.600 1.200", "Vcore Target Voltage*: IR35204 60 1.000-1.500 1.000",
        "Vcore Offset Voltage*: IR35204 60 -0.500-0.300 0.000"}},
      {"board 6", 6, {}, 0, nullptr, {}, {"DIMM Voltage: UP1816P 20 1.200-2.000 1.200", "VSA*: none"}},
      {"board 6, OEM digit 1: the lower maximum",
       6,
       {},
       1,
       nullptr,
       {},
       {"DIMM Voltage: UP1816P 20 1.200-1.600 1.200", "VSA*: none"}},
      {"board 7, high-end processor",
       7,
       CpuPreset::kSkylakeX,
       0,
       nullptr,
       {},
       {"CPU VIN: ISL95138 C2 1.700-2.100 1.800", "VSA: ISL95138 C2 0.800-1.400 0.800",
        "DIMM Voltage AB: ISL95138 C6 1.200-1.600 1.200", "DIMM Voltage CD: ISL95138 CE 1.200-1.600 1.200",
        "VCCIO: IR35204 78 0.950-1.400 0.950", "PCH 1.0V: F72262 62 1.000-1.200 1.000"}},
      {"board 7, desktop processor (display model 0x9E)",
       7,
       CpuPreset::kCoffeeLake,
       0,
       nullptr,
       {},
       {"VSA: ISL95138 C2 0.800-1.400 1.050", "DIMM Voltage: ISL95138 CE 1.200-1.600 1.200",
        "VCCIO: IR35204 78 0.950-1.400 0.950", "VCCPLL: F72262 6A 1.000-1.400 1.000",
        "VCCPLL_OC: F72262 6A 1.272-2.000 1.272", "PCH 1.0V: F72262 62 1.000-1.200 1.000",
        "VCCST: F72262 6A 1.000-1.200 1.000", "Vcore Offset Voltage*: ISL95138 C2 -0.500-0.300 0.000",
        "Vcore Target Voltage*: ISL95138 C2 1.000-1.500 1.000"}},
      {"board 9, high-end processor",
       9,
       CpuPreset::kSkylakeX,
       0,
       nullptr,
       {},
       {"CPU VIN: IR35204 74 1.700-2.100 1.800", "VSA: IR35204 78 0.800-1.400 1.050",
        "DIMM Voltage AB: IR35204 7A 1.200-1.600 1.200", "DIMM Voltage CD: IR35204 7E 1.200-1.600 1.200",
        "VCCIO: IR35204 78 0.950-1.400 0.950", "PCH 1.0V: UP1816P 22 1.000-1.200 1.000"}},
      {"board 9, desktop processor: each channel takes its own rail's control",
       9,
       CpuPreset::kCoffeeLake,
       0,
       nullptr,
       {},
       {"VSA: IR35204 78 0.800-1.400 1.050", "VCCIO: IR35204 78 0.950-1.400 0.950",
        "PCH 1.0V: UP1816P 22 1.000-1.200 1.000"}},
      {"board 18, strap clear",
       18,
       {},
       0,
       nullptr,
       {{0xA2, 0xFD}, {0xB2, 0x08}},
       {"CPU VIN: IR3563A 50 1.500-3.050 1.800", "DIMM Voltage (CH0/1): IR3570B 68 0.800-2.000 1.200",
        "DIMM Voltage (CH2/3): IR3570B 64 0.800-2.000 1.200", "DIMM VPP (CH0/1): IR3570B 68 1.500-2.700 2.500",
        "DIMM VPP (CH2/3): IR3570B 64 1.500-2.700 2.500", "VCCIO: F72262 6A 0.800-1.800 1.050",
        "PCH 1.05V: F72262 6A 1.050-1.600 1.050", "PCH 1.5V: F72262 6A 1.200-2.000 1.500"}},
      {"board 18, strap set",
       18,
       {},
       0,
       nullptr,
       {{0xA2, 0x02}},
       {"CPU VIN: IR3563A 50 1.500-3.050 1.800", "DIMM Voltage (CH0/1): IR3570B 68 0.800-2.000 1.200",
        "DIMM Voltage (CH2/3): IR3570B 64 0.800-2.000 1.200", "DIMM VPP (CH0/1): IR3570B 68 1.500-2.700 2.500",
        "DIMM VPP (CH2/3): IR3570B 64 1.500-2.700 2.500", "VCCIO: F72262 6A 0.800-1.800 0.950",
        "PCH 1.05V: F72262 6A 1.050-1.600 1.050", "PCH 1.5V: F72262 6A 1.200-2.000 1.500"}},
      {"board 19, strap set",
       19,
       {},
       0,
       nullptr,
       {{0xB2, 0x08}},
       {"CPU VIN: IR3563A 50 1.500-3.050 1.800", "DIMM Voltage (CH0/1): IR3570B 68 0.800-2.000 1.200",
        "DIMM Voltage (CH2/3): IR3570B 64 0.800-2.000 1.200", "DIMM VPP (CH0/1): IR3570B 68 1.500-2.700 2.500",
        "DIMM VPP (CH2/3): IR3570B 64 1.500-2.700 2.500", "VCCIO: F72262 6A 0.800-1.800 0.950",
        "PCH 1.05V: F72262 6A 1.050-1.600 1.050", "PCH 1.5V: F72262 6A 1.200-2.000 1.500"}},
      {"board 19, strap clear (board 18's register set)",
       19,
       {},
       0,
       nullptr,
       {{0xA2, 0x02}, {0xB2, 0xF7}},
       {"CPU VIN: IR3563A 50 1.500-3.050 1.800", "DIMM Voltage (CH0/1): IR3570B 68 0.800-2.000 1.200",
        "DIMM Voltage (CH2/3): IR3570B 64 0.800-2.000 1.200", "DIMM VPP (CH0/1): IR3570B 68 1.500-2.700 2.500",
        "DIMM VPP (CH2/3): IR3570B 64 1.500-2.700 2.500", "VCCIO: F72262 6A 0.800-1.800 1.050",
        "PCH 1.05V: F72262 6A 1.050-1.600 1.050", "PCH 1.5V: F72262 6A 1.200-2.000 1.500"}},
      {"board 28",
       28,
       {},
       0,
       nullptr,
       {},
       {"CPU VIN: IR3563A 60 1.500-3.050 1.700", "DIMM Voltage: CHL8325A 64 1.200-1.990 1.500",
        "PCH 1.05V: F72262 6A 0.700-1.600 1.050", "PCH 1.5V: F72262 6A 0.700-1.600 1.500"}},
      {"board 3 made by another maker: none", 3, {}, 0, "Intel Corporation", {}, {}},
      {"board 35: none", 35, {}, 0, nullptr, {}, {}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown then SetUp gives each case a fresh simulated machine, and the previous mainboard is
    // destroyed.
    TearDown();
    SetUp();
    Tamber_Sim::BoardDescription board = Tamber_Sim::BoardFixture::Describe(c.model);
    // Board changes go into the description before Install, which builds the chips from it.
    if (c.cpu) board.cpu = *c.cpu;
    board.oem_digit = c.oem_digit;
    if (c.manufacturer != nullptr) board.manufacturer = c.manufacturer;
    Install(board);
    // GPIO registers are set after Install, which creates the Super I/O, and before Start, which
    // reads them.
    for (const auto& [reg, value] : c.gpio) fixture_->sensors()->superio()->state().gpio[reg] = value;
    Start();
    std::vector<std::string> layout = Layout();
    std::vector<std::string> expected = c.layout;
    // Both sides are sorted, so only which lines appear counts, not their order.
    std::sort(layout.begin(), layout.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(layout, expected);
  }
}

// The renamed name is saved in settings_. On the second Start, the sensor comes up as "BCLK PLL"
// and gets the control the table lists for that name: output 0x22 with a 0.900-1.400 range.
TEST_F(ControlTablesTest, ChannelsWithoutASensorGetControlsOnlyThroughARename) {
  Install(Tamber_Sim::BoardFixture::Describe(0));
  Start();
  ISensor* vccst = Voltage("VCCST");
  ASSERT_NE(vccst, nullptr);
  vccst->SetName("BCLK PLL");
  // This run keeps the control it had; the next start looks up the saved name.
  EXPECT_EQ(Describe(*vccst), "BCLK PLL: UP1816P 2A 1.050-1.200 1.050");
  Start();
  ISensor* renamed = Voltage("BCLK PLL");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(Describe(*renamed), "BCLK PLL: UP1816P 22 0.900-1.400 1.050");
}

// Board 18 with its strap set. On the renamed pass, VCCIO is renamed and one start is made, so the
// rename is in force for the start being counted.
TEST_F(ControlTablesTest, TheStrapIsReadOnlyWhenAVccioSensorIsFound) {
  for (bool renamed : {false, true}) {
    SCOPED_TRACE(renamed);
    TearDown();
    SetUp();
    Install(Tamber_Sim::BoardFixture::Describe(18));
    Tamber_Sim::SuperIOChip& superio = *fixture_->sensors()->superio();
    superio.state().gpio[0xA2] = 0x02;
    Start();
    if (renamed) {
      Voltage("VCCIO")->SetName("VCCIO (board)");
      Start();
    }
    // Entries are counted over the last Start only.
    const unsigned before = superio.entries();
    Start();
    // The detector enters configuration mode once; the strap read once more.
    EXPECT_EQ(superio.entries() - before, renamed ? 1u : 2u);
    // Every entry into configuration mode is paired with an exit.
    EXPECT_FALSE(superio.in_config_mode());
  }
}

// The strap bit in 0xA2 is set, which on its own selects 950 mV. Under another program's hold,
// ReadStrapBase returns the higher base, 1050, whether or not configuration ports are given.
TEST_F(ControlTablesTest, WithoutTheIsaBusTheStrapGivesTheHigherBase) {
  Install(Tamber_Sim::BoardFixture::Describe(18));
  fixture_->sensors()->superio()->state().gpio[0xA2] = 0x02;
  Start();  // detection needs the mutex; the strap read then meets another program's hold
  machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName);
  EXPECT_EQ(ReadStrapBase({1050, 950, 0xA2, 1}, Tamber_Hardware_LPC::SuperIOConfig({0x2E, 0x2F})), 1050);
  EXPECT_EQ(ReadStrapBase({1050, 950, 0xA2, 1}, Tamber_Hardware_LPC::SuperIOConfig()), 1050);
}

// low_vccio_base puts board 19 on its strapped layout, so VCCIO's default is 0.950. Writing that
// default and updating every sub-hardware must bring the rail to it within 10 mV.
TEST_F(ControlTablesTest, AStrappedBoardRunsItsVccioFromTheLowerBase) {
  Tamber_Sim::BoardDescription board = Tamber_Sim::BoardFixture::Describe(19);
  board.low_vccio_base = true;
  Install(board);
  Start();
  ISensor* vccio = Voltage("VCCIO");
  ASSERT_NE(vccio, nullptr);
  EXPECT_EQ(Describe(*vccio), "VCCIO: F72262 6A 0.800-1.800 0.950");
  ASSERT_TRUE(vccio->GetControl()->SetDefault());
  for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware()) sub->Update();
  EXPECT_NEAR(vccio->GetValue(), 0.95, 0.01);
}

// Which table entry a built control came from: by name in the channel list
// for a voltage sensor, by index for a control sensor.
const ControlEntry* EntryOf(const BoardControlTable& table, const ISensor& sensor) {
  // Control sensors are matched by index against kControlSensor rows. Voltage sensors are matched
  // by their current name against the table's channel names, then by that channel's number. A
  // renamed or unlisted sensor gives nullptr.
  if (sensor.GetSensorType() == SensorType::Control)
    return FindControl(table, static_cast<uint32_t>(sensor.GetIndex()), ControlTarget::kControlSensor);
  for (const ChannelDescriptor& channel : table.channels)
    if (channel.name == sensor.GetName()) return FindControl(table, channel.channel, ControlTarget::kVoltageSensor);
  return nullptr;
}

// On every board, each built control must have its own identifier. Each chip output may have only
// one control, unless exactly two share it with default modes 10 and 11.
TEST_F(ControlTablesTest, NoTwoControlsShareAKeyOrAChipOutputOnAnyBoard) {
  // Board 0's VCCIO row and its Vcore target row name one output of the
  // ISL69138 at 0xC2 (page 1); the table stands as given.
  const std::set<std::pair<int, std::string>> known{{0, "pmbus C2 page 1"}};
  for (int model = 0; model < Tamber_Sim::BoardFixture::kModelCount; ++model) {
    for (CpuPreset cpu : {CpuPreset::kSkylakeX, CpuPreset::kCoffeeLake}) {
      Tamber_Sim::BoardDescription board = Tamber_Sim::BoardFixture::Describe(model);
      // Only boards 7 to 10 take the processor from the loop; the others run once under the
      // fixture's processor, and their desktop pass is skipped.
      if (model >= 7 && model <= 10)
        board.cpu = cpu;
      else if (cpu == CpuPreset::kCoffeeLake)
        continue;
      SCOPED_TRACE(Format("board %d, %s", model, cpu == CpuPreset::kSkylakeX ? "first" : "desktop"));
      TearDown();
      SetUp();
      Install(board);
      Start();
      // The table the mainboard used is selected again from the model and the processor's display
      // model, so each sensor can be mapped back to its row.
      const BoardControlTable table = SelectControlTable(model, ReadCpuDisplayModel());
      std::set<std::string> keys;
      std::map<std::string, std::vector<Tamber_Hardware::ControlMode>> outputs;
      for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware()) {
        auto* hardware = dynamic_cast<SuperIOHardware*>(sub);
        std::vector<const ISensor*> sensors;
        for (const auto& s : hardware->GetVoltageSensors()) sensors.push_back(s.get());
        for (const auto& s : hardware->GetControlSensors()) sensors.push_back(s.get());
        for (const ISensor* sensor : sensors) {
          if (sensor->GetControl() == nullptr) continue;
          // insert returns false when a second control has the same identifier.
          EXPECT_TRUE(keys.insert(sensor->GetControl()->GetIdentifier().ToString()).second)
              << sensor->GetControl()->GetIdentifier().ToString();
          const ControlEntry* entry = EntryOf(table, *sensor);
          ASSERT_NE(entry, nullptr) << sensor->GetName();
          const ControlOutput output = ControlOutputOf(entry->spec);
          // Outputs are grouped with the default mode of every control that uses them.
          outputs[output.output].push_back(output.default_mode);
        }
      }
      for (const auto& [output, modes] : outputs) {
        // One user is fine, and the known board 0 output is let through as listed above.
        if (modes.size() == 1 || known.count({model, output})) continue;
        std::vector<Tamber_Hardware::ControlMode> sorted = modes;
        std::sort(sorted.begin(), sorted.end());
        // A shared output passes only with exactly two users whose default modes sort to 10 and
        // 11.
        EXPECT_EQ(sorted, (std::vector<Tamber_Hardware::ControlMode>{10, 11})) << output << " driven twice";
      }
    }
  }
}

// A write through a board control, read back by the sensor of the rail.
struct RailCase {
  int model;
  const char* sensor;
  float volts;
};

// Each case starts a fresh board, writes a voltage through the named sensor's control, updates
// every sub-hardware and reads the rail back through the same sensor.
TEST_F(ControlTablesTest, WritesThroughAControlReadBackThroughTheSensor) {
  const RailCase cases[] = {
      {0, "VCCPLL", 1.30f},  {0, "PCH Voltage", 0.95f}, {1, "VCCIO", 1.10f},   {2, "DIMM Voltage", 1.35f},
      {2, "DIMM Voltage", 1.25f}, {5, "DIMM Voltage", 1.40f}, {6, "DIMM Voltage", 1.35f}, {13, "PCH 1.0V", 1.20f},
      {13, "VSA", 0.801f},    {18, "VCCIO", 1.10f},      {24, "DIMM Voltage", 1.65f}, {30, "CPU VPLL", 1.90f},
      // Regulators.
      {0, "DIMM Voltage", 1.35f}, {7, "DIMM Voltage AB", 1.40f}, {3, "VCCIO", 1.00f}, {10, "VSA", 1.10f},
      {25, "DIMM Voltage", 1.60f}, {32, "DIMM 1-2", 1.60f}, {30, "VCCIO", 1.20f},
      // IR-family VID loops, the IR3563A in both ranges of its pin.
      {18, "CPU VIN", 1.95f}, {24, "CPU VIN", 2.10f}, {26, "CPU VIN", 2.60f}, {14, "DIMM Voltage", 1.35f},
      {18, "DIMM Voltage (CH0/1)", 1.35f}, {19, "DIMM Voltage (CH2/3)", 1.30f}, {20, "DIMM VPP (CH0/1)", 2.60f},
      {22, "DIMM VPP (CH2/3)", 2.40f}, {30, "CPU Vcore", 1.25f}, {31, "VSA", 1.10f},
      // The PMBus pages of one controller.
      {23, "CPU VIN", 1.90f}, {23, "DIMM Voltage", 1.60f}, {27, "DIMM Voltage", 1.35f},
      // Memory loops whose VID is offset from their output.
      {9, "DIMM Voltage AB", 1.35f}, {9, "DIMM Voltage CD", 1.40f}, {10, "DIMM Voltage AB", 1.30f},
      {11, "DIMM Voltage", 1.35f},
      // The VCCIO offset DACs of the Z270 and Z170 boards.
      {11, "VCCIO", 1.05f}, {13, "VCCIO", 1.10f}, {14, "VCCIO", 1.05f}, {16, "VCCIO", 1.10f},
  };
  for (const RailCase& c : cases) {
    SCOPED_TRACE(Format("board %d %s %.3f V", c.model, c.sensor, c.volts));
    TearDown();
    SetUp();
    Install(Tamber_Sim::BoardFixture::Describe(c.model));
    Start();
    ISensor* sensor = Voltage(c.sensor);
    ASSERT_NE(sensor, nullptr);
    ASSERT_NE(sensor->GetControl(), nullptr);
    // SetSoftwareValue must report success; a refused value would leave nothing to read back.
    ASSERT_TRUE(sensor->GetControl()->SetSoftwareValue(c.volts));
    for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware()) sub->Update();
    // Within a table step (25 mV at most here) and the rail's ripple.
    EXPECT_NEAR(sensor->GetValue(), c.volts, 0.025 + c.volts * 0.01);
    // The reading also may not exceed the request by more than 1%. For 1.30 V that caps it at
    // 1.313 V, against a lower bound of 1.30 − 0.038 = 1.262 V.
    EXPECT_LE(sensor->GetValue(), c.volts * 1.01);
  }
}

// Every voltage control of every board, on both processor kinds of the
// boards that have two layouts: raising the rail by about a tenth (the last
// table entry not above 1.1 times the reading) reads back through the sensor
// the control belongs to, so every control drives the rail its sensor reads.
TEST_F(ControlTablesTest, EveryVoltageControlMovesTheRailItsSensorReads) {
  // Names are gathered from one start; each control is then tried on a fresh machine, so an
  // earlier write cannot move the reading it starts from.
  for (int model = 0; model < Tamber_Sim::BoardFixture::kModelCount; ++model) {
    for (CpuPreset cpu : {CpuPreset::kSkylakeX, CpuPreset::kCoffeeLake}) {
      Tamber_Sim::BoardDescription board = Tamber_Sim::BoardFixture::Describe(model);
      if (model >= 7 && model <= 10)
        board.cpu = cpu;
      else if (cpu == CpuPreset::kCoffeeLake)
        continue;
      TearDown();
      SetUp();
      Install(board);
      Start();
      std::vector<std::string> names;
      for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware())
        for (const auto& sensor : dynamic_cast<SuperIOHardware*>(sub)->GetVoltageSensors())
          if (sensor->GetControl() != nullptr) names.push_back(sensor->GetName());
      for (const std::string& name : names) {
        TearDown();
        SetUp();
        Install(board);
        Start();
        ISensor* sensor = Voltage(name.c_str());
        ASSERT_NE(sensor, nullptr);
        const float before = sensor->GetValue();
        float volts = 0.0f;
        // The table is scanned in its stored order, and the last entry at or under 1.1 times the
        // reading wins; a 1.200 V reading allows entries up to 1320 mV.
        for (const Tamber_Hardware::VoltageRegPair& entry : sensor->GetControl()->GetVoltageTable())
          if (entry.millivolts <= before * 1100.0f) volts = static_cast<float>(entry.millivolts) / 1000.0f;
        SCOPED_TRACE(Format("board %d %s %s %.3f V to %.3f V", model,
                            cpu == CpuPreset::kSkylakeX ? "first" : "desktop", name.c_str(), before, volts));
        const float tolerance = 0.025f + volts * 0.01f;
        // The target must clear the reading by more than the tolerance to show the rail moved. For
        // 1.200 to 1.300 V the tolerance is 0.038 and the gap 0.100; otherwise the control fails
        // and the next name is tried.
        if (volts - before <= tolerance) {
          ADD_FAILURE() << "no entry moves the rail";
          continue;
        }
        EXPECT_TRUE(sensor->GetControl()->SetSoftwareValue(volts));
        for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware()) sub->Update();
        // This uses the same tolerance as the rail cases, but without their 1% cap above the
        // target.
        EXPECT_NEAR(sensor->GetValue(), volts, tolerance);
      }
    }
  }
}

}  // namespace
}  // namespace Tamber_Hardware_Mainboard

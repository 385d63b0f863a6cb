// Every simulated board, start to report: the computer opens with the
// processor and mainboard groups, the mainboard builds one sensor hardware
// per chip its board carries, a refresh reads them, and each voltage reads
// back the rail the board put on it; every input of the board is shown under
// its table name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/lpc/chip_ids.h"
#include "board/mainboard/mainboard.h"
#include "board/mainboard/superio_hardware.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/model/computer.h"
#include "hardware/model/isensor.h"
#include "hardware/settings/persistent_settings.h"
#include "sim/boards/board_fixture.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Hardware_Mainboard {
namespace {

using Tamber_Hardware::IHardware;
using Tamber_Hardware::ISensor;
using Tamber_Sim::SensorChipSlot;

// The refresh as the main dialog runs it: each hardware, then its
// sub-hardware.
class RefreshVisitor : public Tamber_Hardware::IVisitor {
 public:
  // Hands the visitor to the computer's own traversal, which is what reaches each top-level
  // hardware and comes back through VisitHardware.
  void VisitComputer(Tamber_Hardware::IComputer* computer) override { computer->Traverse(this); }
  // Updates a hardware before any of its sub-hardware, then sends the visitor down each
  // sub-hardware through Accept, so the mainboard refreshes before the sensor chips it holds.
  void VisitHardware(IHardware* hardware) override {
    hardware->Update();
    for (IHardware* sub : hardware->GetSubHardware()) sub->Accept(this);
  }
  // Sensors take their readings from the owning hardware's Update, so visiting them here has
  // nothing left to do.
  void VisitSensor(ISensor*) override {}
  void VisitParameter(Tamber_Hardware::IParameter*) override {}
};

// Maps a detected chip to the fixture's slot, which is how the board description keys its rails,
// temperatures and fans, so a sensor can be matched to the rail the board put on it.
SensorChipSlot SlotOf(const Tamber_Hardware_LPC::ISuperIO& chip) {
  using namespace Tamber_Hardware_LPC;
  switch (chip.GetChip()) {
    case kChipEmbeddedController: return SensorChipSlot::kEc;
    case kChipBoardMonitor: return SensorChipSlot::kBoardMonitor;
    case kChipLpc1224: return SensorChipSlot::kLpc1224;
    // The NCT7802Y appears at two slots, told apart by bus address: 0x58 or 0x5C gives kNctNear,
    // and any other address, for example 0x5A, gives kNctFar.
    case kChipNct7802y:
      return chip.GetAddress() == 0x58 || chip.GetAddress() == 0x5C ? SensorChipSlot::kNctNear
                                                                     : SensorChipSlot::kNctFar;
    // Any chip id not listed above counts as the Fintek monitor, so a new chip id added to
    // detection lands in kFintek unless it gets its own case.
    default: return SensorChipSlot::kFintek;
  }
}

// The computer of one simulated board, opened with the processor and
// mainboard groups.
struct StartedBoard {
  // Members initialise in declaration order, so the fixture for `model` exists before the
  // computer, and the computer, with its own fresh settings, is destroyed before the fixture.
  explicit StartedBoard(int model) : fixture(model), computer(std::make_unique<Tamber::PersistentSettings>()) {}
  Tamber_Sim::BoardFixture fixture;
  Tamber_Hardware::Computer computer;
  // Every hardware the computer announces through HardwareAdded while it opens and enables its
  // groups, in the order announced.
  std::vector<IHardware*> added;
  // Stays null when no announced hardware is a Mainboard; both tests assert on that before using
  // it.
  Mainboard* mainboard = nullptr;
};

// Builds on the simulated machine test so that each started board is installed into the machine
// that machine() returns.
class AllBoardsTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  // A fresh machine made board `model`, its computer opened.
  std::unique_ptr<StartedBoard> Start(int model) {
    // Both tests start boards inside a loop, so tearing down and setting up again gives each board
    // an empty machine; the first call here tears down the machine the framework set up for the
    // test.
    TearDown();
    SetUp();
    // The board is heap-held so its address stays put when the unique_ptr is returned, which keeps
    // the pointer captured by the subscription below valid.
    auto started = std::make_unique<StartedBoard>(model);
    // The board must be in the machine before Open, or detection would find the previous board's
    // chips or none.
    started->fixture.Install(machine());
    Tamber_Hardware::Computer& computer = started->computer;
    // Both group factories must be set before Open; the mainboard factory gets an empty argument.
    computer.SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
    computer.SetMainboardGroupFactory(MakeMainboardGroupFactory({}));
    // Subscribed before Open and before either group is enabled, so hardware announced at any of
    // those steps is recorded in `added`.
    computer.HardwareAdded().Subscribe(
        [board = started.get()](IHardware* hardware) { board->added.push_back(hardware); });
    // Open comes first and the groups are enabled afterwards; `added` is only scanned once both
    // are enabled.
    computer.Open();
    computer.SetCPUEnabled(true);
    computer.SetMainboardEnabled(true);
    // If more than one Mainboard were announced, the last one found is kept.
    for (IHardware* hardware : started->added) {
      if (auto* m = dynamic_cast<Mainboard*>(hardware)) started->mainboard = m;
    }
    return started;
  }
};

// For every board: the mainboard reports its model, socket and processor, has one sub-hardware per
// chip, survives three refreshes and a report, and each voltage sensor reads within 3% of the rail
// the board wired to that input.
TEST_F(AllBoardsTest, EveryBoardStartsRefreshesReportsAndReadsItsRails) {
  // Walks every model the fixture knows, from 0 to kModelCount - 1.
  for (int model = 0; model < Tamber_Sim::BoardFixture::kModelCount; ++model) {
    // Tags each failure with the board number, since all boards share one test.
    SCOPED_TRACE("board " + std::to_string(model));
    const std::unique_ptr<StartedBoard> started = Start(model);
    const Tamber_Sim::BoardFixture& fixture = started->fixture;
    Tamber_Hardware::Computer& computer = started->computer;
    Mainboard* mainboard = started->mainboard;
    const Tamber_Sim::BoardSensors& board = fixture.description().sensors;
    // An ASSERT here returns from the whole test body, so the boards after a failing one are not
    // checked.
    ASSERT_NE(mainboard, nullptr);
    EXPECT_EQ(mainboard->GetBoardModel(), model);
    EXPECT_NE(mainboard->GetSocketName(), "Unknown");
    EXPECT_EQ(mainboard->GetProcessorName(), fixture.description().processor_version);
    // Each count adds up as a number and each present NCT adds one; board 28, which carries a
    // Fintek monitor, an LPC1224 and one NCT at the near address, gives 1 + 0 + 0 + 1 + 1 + 0 = 3
    // chips.
    const size_t chips = board.fintek + board.ec + board.board_monitor + board.lpc1224 + board.nct_near.has_value() +
                         board.nct_far.has_value();
    EXPECT_EQ(mainboard->GetSubHardware().size(), chips);

    RefreshVisitor refresh;
    // Three full refreshes, each updating the mainboard and then each chip, before any value is
    // read.
    for (int tick = 0; tick < 3; ++tick) computer.Accept(&refresh);

    std::string report;
    // The report is written into `report` and searched as one string.
    computer.GetReport(report);
    // The mainboard must show up in the report as a line of its own.
    EXPECT_NE(report.find("Mainboard\n"), std::string::npos);
    if (board.fintek) {
      // Boards with the Fintek monitor must name it in the report; the match is on the text "F718"
      // alone.
      EXPECT_NE(report.find("F718"), std::string::npos);
    }

    // Counts voltage sensors over all chips, so the check after the loop can tell boards with
    // voltages from those without.
    size_t voltages = 0;
    for (IHardware* sub : mainboard->GetSubHardware()) {
      auto* hardware = dynamic_cast<SuperIOHardware*>(sub);
      // Every sub-hardware of the mainboard is expected to be a sensor-chip hardware; anything
      // else stops the test.
      ASSERT_NE(hardware, nullptr);
      // The slot of this chip, used to look up the board's rails for each of its inputs.
      const SensorChipSlot slot = SlotOf(*hardware->GetChip());
      for (const auto& sensor : hardware->GetVoltageSensors()) {
        ++voltages;
        // A rail matches on both slot and input, since the same input number appears on several
        // chips; the sensor index is compared as unsigned.
        const auto rail = std::find_if(board.rails.begin(), board.rails.end(), [&](const Tamber_Sim::BoardRail& r) {
          return r.slot == slot && r.input == static_cast<unsigned>(sensor->GetIndex());
        });
        ASSERT_NE(rail, board.rails.end()) << sensor->GetName() << ": the board has no rail on this input";
        // Allows 3% either side of the nominal: a 12 V rail passes from 11.64 V to 12.36 V, and a
        // 1.2 V rail from 1.164 V to 1.236 V.
        EXPECT_NEAR(sensor->GetValue(), rail->nominal, rail->nominal * 0.03)
            << sensor->GetName() << " (the board's " << rail->name << ")";
        // Shown once read.
        const auto& active = hardware->GetSensors();
        // A voltage sensor that has read its rail must also be among the sensors the hardware
        // lists as shown.
        EXPECT_NE(std::find(active.begin(), active.end(), sensor.get()), active.end()) << sensor->GetName();
      }
      // After three refreshes every temperature must be above 20 and every fan above 500, so a
      // sensor left at zero fails.
      for (const auto& sensor : hardware->GetTemperatureSensors()) EXPECT_GT(sensor->GetValue(), 20.0f);
      for (const auto& sensor : hardware->GetFanSensors()) EXPECT_GT(sensor->GetValue(), 500.0f);
    }
    // Every board the tables know shows voltages; the unknown board none.
    EXPECT_EQ(voltages > 0, model != 36);
    // Closes the computer while the fixture is still installed, before the started board is
    // destroyed at the end of the iteration.
    computer.Close(false);
  }
}

// Each input the simulated board carries, in the fixture's order (rails,
// temperatures, fans), and the name of the sensor that shows it: "<chip>
// <kind><input> <name>", the chip one of Fin (the Fintek monitor), EC, Mon
// (the board monitor), LPC (the LPC1224), N58 and N5A (the NCT7802Y at 0x58
// or 0x5C and at 0x5A or 0x5E), the kind V, T or F; the name "-" where the
// board's table leaves the input unshown with the fixture's processor and
// graphics.
struct BoardInputs {
  // The board this entry describes; entries are looked up by this field rather than by their place
  // in the table.
  int model;
  // One string per input, in the fixture's order, compared whole, so both the order and the count
  // of inputs must match.
  std::vector<std::string> inputs;
};
// One entry per model; the second test checks the entry count against the fixture's model count,
// but not that each model appears only once.
const BoardInputs kShownInputs[] = {
    {0, {"EC V2 CPU VCore", "EC V3 DIMM Voltage", "EC V4 VCC", "EC V5 PCH Voltage", "EC V6 +12V", "EC V7 VCC3",
          "EC V8 VSA", "EC V9 VCCIO", "EC V10 VCCST", "EC V11 VCCPLL", "EC V12 VCCPLL_OC", "EC V13 VGT",
          "EC V18 5V Dual", "EC V19 12V FLT CPU", "EC T0 CPU Temperature", "EC T1 PWM Temperature",
          "EC T2 SYS Temperature", "EC F0 CPU_Fan1", "EC F1 CPU_Fan2", "EC F2 CHA_Fan", "EC F3 SYS_Fan1",
          "EC F4 PWR_Fan", "EC F5 AUX_Fan", "EC F6 SYS_Fan2", "EC F7 SYS_Fan3"}},
    {1, {"Fin V0 -", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V", "Fin V6 +12V",
          "Fin V7 3VSB", "Mon V0 VCCPLL", "Mon V1 VCCPLL_OC", "Mon V2 VCCST", "N5A V1 VCCIO", "N5A V3 VSA",
          "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature", "Fin F0 CPU1 Fan",
          "Fin F1 CPU2 Fan", "Fin F2 CHA Fan", "N5A F0 PWR Fan", "N5A F1 AUX Fan", "N5A F2 SYS Fan"}},
    {2, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V3 PCH 1.05V", "Fin V7 3VSB",
          "Fin T0 PWM Temperature", "Fin T1 SYS Temperature", "Fin T2 -", "Fin F0 CPU Fan", "Fin F1 SYS Fan",
          "Fin F2 CHA Fan"}},
    {3, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "Mon V0 VCCPLL", "Mon V1 VCCPLL_OC", "Mon V2 VCCST", "N5A V1 VCCIO", "N5A V3 VSA",
          "N5A V2 VGT", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan", "Fin F2 CHA Fan", "N5A F0 PWR Fan", "N5A F1 AUX Fan",
          "N5A F2 SYS Fan"}},
    {4, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "N5A V1 VCCIO", "N5A V3 VSA", "N5A V2 VGT", "N5A V4 VCCST", "Fin T0 CPU Temperature",
          "Fin T1 PWM Temperature", "Fin T2 SYS Temperature", "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan",
          "Fin F2 CHA Fan", "N5A F0 PWR Fan", "N5A F1 AUX Fan", "N5A F2 SYS Fan"}},
    {5, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "N5A V1 VCCIO", "N5A V3 VSA", "N5A V2 VGT", "N5A V4 VCCST", "Fin T0 CPU Temperature",
          "Fin T1 PWM Temperature", "Fin T2 SYS Temperature", "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan",
          "Fin F2 CHA Fan", "N5A F0 PWR Fan", "N5A F1 AUX Fan", "N5A F2 SYS Fan"}},
    {6, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V3 PCH 1.05V", "Fin V7 3VSB",
          "Fin T0 PWM Temperature", "Fin T1 SYS Temperature", "Fin T2 -", "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan",
          "Fin F2 CHA Fan"}},
    {7, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage AB", "Fin V5 DIMM Voltage CD", "Fin V4 PCH 1.0V",
          "Fin V3 +5V", "Fin V6 +12V", "Fin V7 3VSB", "N58 V1 VCCIO", "N58 V3 VSA", "N58 V4 -", "N5A V4 -",
          "N5A V1 -", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan", "Fin F2 PWR Fan", "N58 F0 CHA Fan", "N58 F1 SYS2 Fan", "N58 F2 -",
          "N5A F0 IO Fan", "N5A F1 SYS1 Fan", "N5A F2 -"}},
    {8, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage AB", "Fin V5 DIMM Voltage CD", "Fin V4 PCH 1.0V",
          "Fin V3 +5V", "Fin V6 +12V", "Fin V7 3VSB", "N58 V1 VCCIO", "N58 V3 VSA", "N58 V4 -", "N5A V4 -",
          "N5A V1 -", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan", "Fin F2 PWR Fan", "N58 F0 PWR Fan", "N58 F1 AUX Fan", "N58 F2 -",
          "N5A F0 SYS2 Fan", "N5A F1 SYS1 Fan", "N5A F2 -"}},
    {9, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage AB", "Fin V5 DIMM Voltage CD", "Fin V4 PCH 1.0V",
          "Fin V3 +5V", "Fin V6 +12V", "Fin V7 3VSB", "N58 V1 VCCIO", "N58 V3 VSA", "N58 V4 -", "N5A V4 -",
          "N5A V1 -", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan", "Fin F2 PWR Fan", "N58 F0 CHA Fan", "N58 F1 AUX Fan", "N58 F2 -",
          "N5A F0 -", "N5A F1 SYS Fan", "N5A F2 -"}},
    {10, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage AB", "Fin V5 DIMM Voltage CD", "Fin V4 PCH 1.0V",
          "Fin V3 +5V", "Fin V6 +12V", "Fin V7 3VSB", "N58 V1 VCCIO", "N58 V3 VSA", "N58 V4 -", "N5A V4 -",
          "N5A V1 -", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan", "Fin F2 CHA Fan", "N58 F0 PWR Fan", "N58 F1 AUX Fan", "N58 F2 -",
          "N5A F0 -", "N5A F1 SYS Fan", "N5A F2 -"}},
    {11, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "Fin V3 VCC", "N58 V1 VCCIO", "N58 V2 VGT", "N58 V3 VSA", "N58 V4 VCCST", "N5A V4 VCCPLL",
          "N5A V1 VCCPLL_OC", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan", "Fin F2 CHA Fan", "N58 F0 PWR Fan", "N58 F1 AUX Fan", "N58 F2 -",
          "N5A F0 SYS1 Fan", "N5A F1 SYS2 Fan", "N5A F2 -"}},
    {12, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "Fin V3 VCC", "N58 V1 VCCIO", "N58 V2 VGT", "N58 V3 VSA", "N58 V4 VCCST", "N5A V4 VCCPLL",
          "N5A V1 VCCPLL_OC", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU1 Fan", "Fin F1 CPU2 Fan", "Fin F2 CHA Fan", "N58 F0 PWR Fan", "N58 F1 AUX Fan", "N58 F2 -",
          "N5A F0 SYS2 Fan", "N5A F1 SYS1 Fan", "N5A F2 -"}},
    {13, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "Fin V3 VSA", "Fin V5 VCCIO", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature",
          "Fin T2 SYS Temperature", "Fin F0 CPU Fan", "Fin F1 SYS Fan", "Fin F2 CHA Fan"}},
    {14, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "Fin V3 VCC", "Fin V5 PCH 1.8V", "N58 V1 VCCIO", "N58 V2 VGT", "N58 V3 VSA", "N58 V4 -",
          "N5A V4 -", "N5A V1 -", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU Fan", "Fin F1 CPU2 Fan", "Fin F2 CHA Fan", "N58 F0 PWR Fan", "N58 F1 AUX Fan", "N58 F2 -",
          "N5A F0 SYS1 Fan", "N5A F1 SYS2 Fan", "N5A F2 -"}},
    {15, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "Fin V3 VCC", "Fin V5 PCH 1.8V", "N58 V1 VCCIO", "N58 V2 VGT", "N58 V3 VSA", "N58 V4 -",
          "N5A V4 -", "N5A V1 -", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU Fan", "Fin F1 CPU2 Fan", "Fin F2 CHA Fan", "N58 F0 PWR Fan", "N58 F1 AUX Fan", "N58 F2 -",
          "N5A F0 -", "N5A F1 SYS Fan", "N5A F2 -"}},
    {16, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "Fin V3 VCC", "Fin V5 PCH 1.8V", "N58 V1 VCCIO", "N58 V2 VGT", "N58 V3 VSA", "N58 V4 -",
          "N5A V4 -", "N5A V1 -", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature",
          "Fin F0 CPU Fan", "Fin F1 CPU2 Fan", "Fin F2 CHA Fan", "N58 F0 PWR Fan", "N58 F1 AUX Fan", "N58 F2 -",
          "N5A F0 SYS1 Fan", "N5A F1 SYS2 Fan", "N5A F2 -"}},
    {17, {"Fin V0 VCC3", "Fin V1 CPU Vcore", "Fin V2 DIMM Voltage", "Fin V4 PCH 1.0V", "Fin V6 +12V",
          "Fin V7 3VSB", "Fin V3 VCC", "Fin V5 PCH 1.8V", "N58 V1 VCCIO", "N58 V2 VGT", "N58 V3 VSA", "N58 V4 -",
          "Fin T0 CPU Temperature", "Fin T1 PWM Temperature", "Fin T2 SYS Temperature", "Fin F0 CPU Fan",
          "Fin F1 PWR Fan", "Fin F2 CHA Fan", "N58 F0 -", "N58 F1 -", "N58 F2 -"}},
    {18, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage (CH0/1)", "Fin V5 DIMM Voltage (CH2/3)",
          "Fin V4 PCH 1.05V", "Fin V3 VCC", "Fin V6 +12V", "Fin V7 3VSB", "N58 V1 VCCIO", "N58 V4 PCH 1.5V",
          "N5A V4 DIMM VPP (CH0/1)", "N5A V1 DIMM VPP (CH2/3)", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature",
          "Fin T2 SYS Temperature", "Fin F0 CPU Fan", "Fin F1 CPU Fan2", "Fin F2 SYS Fan1", "N58 F0 PWR Fan",
          "N58 F1 AUX Fan", "N58 F2 -", "N5A F0 CHA Fan", "N5A F1 SYS Fan2", "N5A F2 -"}},
    {19, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage (CH0/1)", "Fin V5 DIMM Voltage (CH2/3)",
          "Fin V4 PCH 1.05V", "Fin V3 VCC", "Fin V6 +12V", "Fin V7 3VSB", "N58 V1 VCCIO", "N58 V4 PCH 1.5V",
          "N5A V4 DIMM VPP (CH0/1)", "N5A V1 DIMM VPP (CH2/3)", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature",
          "Fin T2 SYS Temperature", "Fin F0 CPU Fan", "Fin F1 CPU Fan2", "Fin F2 SYS Fan1", "N58 F0 PWR Fan",
          "N58 F1 AUX Fan", "N58 F2 -", "N5A F0 CHA Fan", "N5A F1 SYS Fan2", "N5A F2 -"}},
    {20, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage (CH0/1)", "Fin V5 DIMM Voltage (CH2/3)",
          "Fin V4 PCH 1.05V", "Fin V3 VCC", "Fin V6 +12V", "Fin V7 3VSB", "N58 V1 VCCIO", "N58 V4 PCH 1.5V",
          "N5A V4 DIMM VPP (CH0/1)", "N5A V1 DIMM VPP (CH2/3)", "Fin T0 CPU Temperature", "Fin T1 PWM Temperature",
          "Fin T2 SYS Temperature", "Fin F0 CPU Fan", "Fin F1 CPU Fan2", "Fin F2 SYS Fan1", "N58 F0 PWR Fan",
          "N58 F1 AUX Fan", "N58 F2 -", "N5A F0 CHA Fan", "N5A F1 SYS Fan2", "N5A F2 -"}},
    {21, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage (CH0/1)", "Fin V5 DIMM Voltage (CH2/3)",
          "Fin V4 PCH 1.05V", "Fin V3 VCC", "Fin V6 +12V", "Fin V7 3VSB", "N5A V4 DIMM VPP (CH0/1)",
          "N5A V1 DIMM VPP (CH2/3)", "N5A V3 VCCIO", "N5A V2 PCH 1.5V", "Fin T0 CPU Temperature",
          "Fin T1 PWM Temperature", "Fin T2 SYS Temperature", "Fin F0 CPU Fan", "Fin F1 CPU Fan2",
          "Fin F2 SYS Fan1", "N5A F0 PWR Fan", "N5A F1 AUX Fan", "N5A F2 -"}},
    {22, {"Fin V0 VCC3", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage (CH0/1)", "Fin V5 DIMM Voltage (CH2/3)",
          "Fin V4 PCH 1.05V", "Fin V3 VCC", "Fin V6 +12V", "Fin V7 3VSB", "N5A V4 DIMM VPP (CH0/1)",
          "N5A V1 DIMM VPP (CH2/3)", "N5A V3 VCCIO", "N5A V2 PCH 1.5V", "Fin T0 CPU Temperature",
          "Fin T1 PWM Temperature", "Fin T2 SYS Temperature", "Fin F0 CPU Fan", "Fin F1 CPU Fan2",
          "Fin F2 SYS Fan1", "N5A F0 PWR Fan", "N5A F1 AUX Fan", "N5A F2 -"}},
    {23, {"Fin V0 VCC3V", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V",
          "Fin V5 PCH 1.5V", "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "Fin T0 CPU", "Fin T1 CPU VREG",
          "Fin T2 System", "Fin F0 CPU Fan", "Fin F1 PWR Fan", "Fin F2 CHA Fan"}},
    {24, {"Fin V0 VCC3V", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V",
          "Fin V5 PCH 1.5V", "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "Fin T0 CPU", "Fin T1 CPU VREG",
          "Fin T2 System", "Fin F0 CPU Fan", "Fin F1 PWR Fan", "Fin F2 CHA Fan"}},
    {25, {"Fin V0 VCC3V", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V",
          "Fin V5 PCH 1.5V", "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "LPC V0 IA Core 3 Voltage",
          "LPC V1 IA Core 2 Voltage", "LPC V2 IA Core 1 Voltage", "LPC V3 IA Core 4 Voltage", "LPC V4 IO Voltage",
          "LPC V5 iGFX Voltage", "LPC V6 Ring Voltage", "LPC V7 VSA Voltage", "Fin T0 CPU", "Fin T1 CPU VREG",
          "Fin T2 System", "Fin F0 CPU Fan", "Fin F1 CPU Fan2", "Fin F2 CHA Fan", "N58 F0 PWR Fan",
          "N58 F1 AUX Fan", "N58 F2 -"}},
    {26, {"Fin V0 VCC3V", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V",
          "Fin V5 PCH 1.5V", "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "LPC V0 IA Core 3 Voltage",
          "LPC V1 IA Core 2 Voltage", "LPC V2 IA Core 1 Voltage", "LPC V3 IA Core 4 Voltage", "LPC V4 IO Voltage",
          "LPC V5 iGFX Voltage", "LPC V6 Ring Voltage", "LPC V7 VSA Voltage", "Fin T0 CPU", "Fin T1 CPU VREG",
          "Fin T2 System", "Fin F0 CPU Fan", "Fin F1 CPU Fan2", "Fin F2 CHA Fan", "N58 F0 PWR Fan",
          "N58 F1 AUX Fan", "N58 F2 -"}},
    {27, {"Fin V0 VCC3V", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V",
          "Fin V5 PCH 1.5V", "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "Fin T0 CPU", "Fin T1 CPU VREG",
          "Fin T2 System", "Fin F0 CPU Fan", "Fin F1 PWR Fan", "Fin F2 CHA Fan"}},
    {28, {"Fin V0 VCC3V", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V",
          "Fin V5 PCH 1.5V", "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "LPC V0 IA Core 3 Voltage",
          "LPC V1 IA Core 2 Voltage", "LPC V2 IA Core 1 Voltage", "LPC V3 IA Core 4 Voltage", "LPC V4 IO Voltage",
          "LPC V5 iGFX Voltage", "LPC V6 Ring Voltage", "LPC V7 VSA Voltage", "Fin T0 CPU", "Fin T1 CPU VREG",
          "Fin T2 System", "Fin F0 CPU Fan", "Fin F1 CPU Fan2", "Fin F2 CHA Fan", "N58 F0 PWR Fan",
          "N58 F1 AUX Fan", "N58 F2 -"}},
    {29, {"Fin V0 VCC3V", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V",
          "Fin V5 PCH 1.5V", "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "LPC V0 IA Core 3 Voltage",
          "LPC V1 IA Core 2 Voltage", "LPC V2 IA Core 1 Voltage", "LPC V3 IA Core 4 Voltage", "LPC V4 IO Voltage",
          "LPC V5 iGFX Voltage", "LPC V6 Ring Voltage", "LPC V7 VSA Voltage", "Fin T0 CPU", "Fin T1 CPU VREG",
          "Fin T2 System", "Fin F0 CPU Fan", "Fin F1 CPU Fan2", "Fin F2 CHA Fan", "N58 F0 PWR Fan",
          "N58 F1 AUX Fan", "N58 F2 -"}},
    {30, {"Fin V0 VCC3V", "Fin V1 CPU Vcore", "Fin V2 DIMM 1-4", "Fin V3 VCCIO", "Fin V4 PCH 1.1V", "Fin V5 VCC5",
          "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 -", "N5A V4 VSA", "N5A V1 CPU VPLL", "Fin T0 CPU",
          "Fin T1 CPU VREG", "Fin T2 System", "Fin F0 CPU FAN1", "Fin F1 -", "Fin F2 -", "N5A F0 SYS3 FAN",
          "N5A F1 AUX FAN1", "N5A F2 SYS1 FAN"}},
    {31, {"Fin V0 VCC3V", "Fin V1 CPU Vcore", "Fin V2 DIMM 1-4", "Fin V3 VCCIO", "Fin V4 PCH 1.1V", "Fin V5 VCC5",
          "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 -", "N5A V4 VSA", "N5A V1 CPU VPLL", "Fin T0 CPU",
          "Fin T1 CPU VREG", "Fin T2 System", "Fin F0 CPU FAN1", "Fin F1 -", "Fin F2 -", "N5A F0 SYS3 FAN",
          "N5A F1 AUX FAN1", "N5A F2 SYS1 FAN"}},
    {32, {"Fin V0 VCC3V", "Fin V1 CPU Vcore", "Fin V2 DIMM 1-2", "Fin V3 VCCIO", "Fin V4 PCH 1.1V", "Fin V5 VCC5",
          "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "N5A V4 VSA", "N5A V1 CPU VPLL", "Fin T0 CPU",
          "Fin T1 CPU VREG", "Fin T2 System", "Fin F0 CPU FAN1", "Fin F1 -", "Fin F2 -", "N5A F0 SYS2 FAN1",
          "N5A F1 AUX FAN1", "N5A F2 SYS1 FAN1"}},
    {33, {"Fin V0 VCC3V", "Fin V1 CPU Vcore", "Fin V2 DIMM 1-2", "Fin V3 VCCIO", "Fin V4 PCH 1.1V", "Fin V5 VCC5",
          "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "N5A V4 VSA", "N5A V1 CPU VPLL", "Fin T0 CPU",
          "Fin T1 CPU VREG", "Fin T2 System", "Fin F0 CPU FAN1", "Fin F1 -", "Fin F2 -", "N5A F0 SYS2 FAN1",
          "N5A F1 AUX FAN1", "N5A F2 SYS1 FAN1"}},
    {34, {"Fin V0 VCC3V", "Fin V1 CPU Vcore", "Fin V2 DIMM 1-2", "Fin V3 VCCIO", "Fin V4 PCH 1.1V", "Fin V5 VCC5",
          "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "N5A V4 VSA", "N5A V1 CPU VPLL", "Fin T0 CPU",
          "Fin T1 CPU VREG", "Fin T2 System", "Fin F0 CPU FAN1", "Fin F1 PWR FAN1", "Fin F2 -", "N5A F0 SYS2 FAN1",
          "N5A F1 AUX FAN1", "N5A F2 SYS1 FAN1"}},
    {35, {"Fin V0 VCC3V", "Fin V1 CPU VIN", "Fin V2 DIMM Voltage", "Fin V3 VCC", "Fin V4 PCH 1.05V",
          "Fin V5 PCH 1.5V", "Fin V6 +12V", "Fin V7 VSB3V", "Fin V8 VBat", "Fin T0 CPU", "Fin T1 CPU VREG",
          "Fin T2 System", "Fin F0 CPU Fan", "Fin F1 CPU Fan2", "Fin F2 CHA Fan"}},
    {36, {}},
};

// The short chip code used as the first word of every key and table string, one per slot.
std::string ChipCode(SensorChipSlot slot) {
  switch (slot) {
    case SensorChipSlot::kFintek: return "Fin";
    case SensorChipSlot::kEc: return "EC";
    case SensorChipSlot::kBoardMonitor: return "Mon";
    case SensorChipSlot::kLpc1224: return "LPC";
    case SensorChipSlot::kNctNear: return "N58";
    case SensorChipSlot::kNctFar: return "N5A";
  }
  // Reached only for a value outside the six listed slots.
  return "?";
}

// Both ways: every input of the board is shown under its table name (or
// not at all where marked), and every sensor shown sits on an input of the
// board.
TEST_F(AllBoardsTest, EveryInputTheBoardCarriesIsShownUnderItsTableName) {
  // A model added to the fixture without a table entry, or an entry without a model, fails here
  // before any board starts.
  ASSERT_EQ(std::size(kShownInputs), static_cast<size_t>(Tamber_Sim::BoardFixture::kModelCount));
  for (const BoardInputs& expected : kShownInputs) {
    SCOPED_TRACE("board " + std::to_string(expected.model));
    // Each board starts on a fresh machine, as in the test above.
    const std::unique_ptr<StartedBoard> started = Start(expected.model);
    ASSERT_NE(started->mainboard, nullptr);
    const Tamber_Sim::BoardSensors& board = started->fixture.description().sensors;

    // Sensor names by "<chip> <kind><input>".
    std::map<std::string, std::string> shown;
    // Fills the map from every chip's voltage, temperature and fan sensors, keyed for example "N5A
    // V1".
    for (IHardware* sub : started->mainboard->GetSubHardware()) {
      auto* hardware = dynamic_cast<SuperIOHardware*>(sub);
      ASSERT_NE(hardware, nullptr);
      const std::string chip = ChipCode(SlotOf(*hardware->GetChip()));
      // The addresses of the lists returned by the getters go into the pairs, so the initializer
      // list holds pointers rather than copies of the sensor vectors; if two sensors ever produced
      // the same key, the map would keep only the later name.
      for (const auto& [kind, sensors] : {std::pair{'V', &hardware->GetVoltageSensors()},
                                          std::pair{'T', &hardware->GetTemperatureSensors()},
                                          std::pair{'F', &hardware->GetFanSensors()}})
        for (const auto& sensor : *sensors)
          shown[chip + " " + kind + std::to_string(sensor->GetIndex())] = sensor->GetName();
    }

    // Built strictly in the order the board description lists its inputs, to match the table.
    std::vector<std::string> inputs;
    // Looks the input up by key and appends "key name", or "key -" when no sensor shows it; for
    // example, Fintek rail input 2 shown as DIMM Voltage gives "Fin V2 DIMM Voltage".
    const auto add = [&](SensorChipSlot slot, char kind, unsigned input) {
      const std::string key = ChipCode(slot) + " " + kind + std::to_string(input);
      const auto sensor = shown.find(key);
      inputs.push_back(key + " " + (sensor == shown.end() ? "-" : sensor->second));
      // Erasing each match leaves in `shown` only the sensors that sit on inputs the board does
      // not list; an input listed twice gets "-" the second time.
      if (sensor != shown.end()) shown.erase(sensor);
    };
    // Rails first, then temperatures, then fans, which is the order each table entry follows.
    for (const Tamber_Sim::BoardRail& rail : board.rails) add(rail.slot, 'V', rail.input);
    for (const Tamber_Sim::BoardReading& reading : board.temperatures) add(reading.slot, 'T', reading.input);
    for (const Tamber_Sim::BoardReading& reading : board.fans) add(reading.slot, 'F', reading.input);

    // One comparison of the whole list, so a renamed, hidden, missing or reordered input all fail
    // here and gtest prints both lists.
    EXPECT_EQ(inputs, expected.inputs);
    // Each leftover sensor is reported separately by name and key, without stopping the loop over
    // boards.
    for (const auto& [key, name] : shown) ADD_FAILURE() << name << " (" << key << ") reads an input the board lacks";
    // Closes the computer before the fixture is destroyed with the started board.
    started->computer.Close(false);
  }
}

}  // namespace
}  // namespace Tamber_Hardware_Mainboard

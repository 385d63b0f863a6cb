// Every simulated board, start to report: the computer opens with the
// processor and mainboard groups, the mainboard builds one sensor hardware
// per chip its board carries, a refresh reads them, and each voltage reads
// back the rail the board put on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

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
  void VisitComputer(Tamber_Hardware::IComputer* computer) override { computer->Traverse(this); }
  void VisitHardware(IHardware* hardware) override {
    hardware->Update();
    for (IHardware* sub : hardware->GetSubHardware()) sub->Accept(this);
  }
  void VisitSensor(ISensor*) override {}
  void VisitParameter(Tamber_Hardware::IParameter*) override {}
};

SensorChipSlot SlotOf(const Tamber_Hardware_LPC::ISuperIO& chip) {
  using namespace Tamber_Hardware_LPC;
  switch (chip.GetChip()) {
    case kChipEmbeddedController: return SensorChipSlot::kEc;
    case kChipBoardMonitor: return SensorChipSlot::kBoardMonitor;
    case kChipLpc1224: return SensorChipSlot::kLpc1224;
    case kChipNct7802y:
      return chip.GetAddress() == 0x58 || chip.GetAddress() == 0x5C ? SensorChipSlot::kNctNear
                                                                     : SensorChipSlot::kNctFar;
    default: return SensorChipSlot::kFintek;
  }
}

class AllBoardsTest : public Tamber::Testing::SimulatedMachineTest {};

TEST_F(AllBoardsTest, EveryBoardStartsRefreshesReportsAndReadsItsRails) {
  for (int model = 0; model < Tamber_Sim::BoardFixture::kModelCount; ++model) {
    SCOPED_TRACE("board " + std::to_string(model));
    TearDown();
    SetUp();
    Tamber_Sim::BoardFixture fixture(model);
    fixture.Install(machine());
    const Tamber_Sim::BoardSensors& board = fixture.description().sensors;

    Tamber_Hardware::Computer computer(std::make_unique<Tamber::PersistentSettings>());
    computer.SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
    computer.SetMainboardGroupFactory(MakeMainboardGroupFactory({}));
    std::vector<IHardware*> added;
    computer.HardwareAdded().Subscribe([&added](IHardware* hardware) { added.push_back(hardware); });
    computer.Open();
    computer.SetCPUEnabled(true);
    computer.SetMainboardEnabled(true);

    Mainboard* mainboard = nullptr;
    for (IHardware* hardware : added) {
      if (auto* m = dynamic_cast<Mainboard*>(hardware)) mainboard = m;
    }
    ASSERT_NE(mainboard, nullptr);
    EXPECT_EQ(mainboard->GetBoardModel(), model);
    EXPECT_NE(mainboard->GetSocketName(), "Unknown");
    EXPECT_EQ(mainboard->GetProcessorName(), fixture.description().processor_version);
    const size_t chips = board.fintek + board.ec + board.board_monitor + board.lpc1224 + board.nct_near.has_value() +
                         board.nct_far.has_value();
    EXPECT_EQ(mainboard->GetSubHardware().size(), chips);

    RefreshVisitor refresh;
    for (int tick = 0; tick < 3; ++tick) computer.Accept(&refresh);

    std::string report;
    computer.GetReport(report);
    EXPECT_NE(report.find("Mainboard\n"), std::string::npos);
    if (board.fintek) {
      EXPECT_NE(report.find("F718"), std::string::npos);
    }

    size_t voltages = 0;
    for (IHardware* sub : mainboard->GetSubHardware()) {
      auto* hardware = dynamic_cast<SuperIOHardware*>(sub);
      ASSERT_NE(hardware, nullptr);
      const SensorChipSlot slot = SlotOf(*hardware->GetChip());
      for (const auto& sensor : hardware->GetVoltageSensors()) {
        ++voltages;
        const auto rail = std::find_if(board.rails.begin(), board.rails.end(), [&](const Tamber_Sim::BoardRail& r) {
          return r.slot == slot && r.input == static_cast<unsigned>(sensor->GetIndex());
        });
        ASSERT_NE(rail, board.rails.end()) << sensor->GetName() << ": the board has no rail on this input";
        EXPECT_NEAR(sensor->GetValue(), rail->nominal, rail->nominal * 0.03)
            << sensor->GetName() << " (the board's " << rail->name << ")";
        // Shown once read.
        const auto& active = hardware->GetSensors();
        EXPECT_NE(std::find(active.begin(), active.end(), sensor.get()), active.end()) << sensor->GetName();
      }
      for (const auto& sensor : hardware->GetTemperatureSensors()) EXPECT_GT(sensor->GetValue(), 20.0f);
      for (const auto& sensor : hardware->GetFanSensors()) EXPECT_GT(sensor->GetValue(), 500.0f);
    }
    // Every board the tables know shows voltages; the unknown board none.
    EXPECT_EQ(voltages > 0, model != 36);
    computer.Close(false);
  }
}

}  // namespace
}  // namespace Tamber_Hardware_Mainboard

// The simulated boards: every board's chips are found where it carries
// them, the chips read back the rails through the board's networks, and the
// readings drift repeatably from the seed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "board/lpc/chip_ids.h"
#include "board/lpc/lpcio.h"
#include "hardware/driver/ring0.h"
#include "sim/boards/board_fixture.h"
#include "sim/regulators/ir35204_regulator.h"
#include "sim/smbus/host_controller.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Sim {
namespace {

using namespace Tamber_Hardware_LPC;

class BoardSensorsTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  BoardFixture& Install(int model) {
    fixture_ = std::make_unique<BoardFixture>(model);
    fixture_->Install(machine());
    EXPECT_TRUE(Ring0::Open());
    return *fixture_;
  }
  std::unique_ptr<BoardFixture> fixture_;
};

TEST_F(BoardSensorsTest, DetectionFindsEachBoardsChipsWhereItCarriesThem) {
  for (int model = 0; model < BoardFixture::kModelCount; ++model) {
    TearDown();
    SetUp();
    const BoardSensors& s = Install(model).description().sensors;
    std::multiset<std::pair<uint16_t, uint8_t>> expected;
    if (s.fintek) expected.insert({s.fintek_revision == 1 ? kChipFintekRevision1 : kChipF71889AD, 0});
    if (s.ec) expected.insert({kChipEmbeddedController, 0x50});
    if (s.board_monitor) expected.insert({kChipBoardMonitor, 0});
    if (s.lpc1224) expected.insert({kChipLpc1224, 0});
    if (s.nct_near) expected.insert({kChipNct7802y, *s.nct_near});
    if (s.nct_far) expected.insert({kChipNct7802y, *s.nct_far});
    LPCIO detector(model);
    std::multiset<std::pair<uint16_t, uint8_t>> found;
    for (const auto& chip : detector.GetChips()) found.insert({chip->GetChip(), chip->GetAddress()});
    EXPECT_EQ(found, expected) << "board " << model;
    EXPECT_EQ(detector.GetReport(), "") << "board " << model;
  }
}

TEST_F(BoardSensorsTest, ChipsReadThePinVoltagesOfTheRails) {
  // Board 28: a Fintek chip (8 mV steps), an LPC1224 (1 mV) and an
  // NCT7802Y with fans only.
  BoardFixture& fixture = Install(28);
  LPCIO detector(28);
  const BoardPhysics& physics = fixture.sensors()->physics();
  for (const auto& chip : detector.GetChips()) chip->Update();
  const uint64_t step = fixture.sensors()->step();
  for (size_t i = 0; i < physics.sensors().rails.size(); ++i) {
    const BoardRail& rail = physics.sensors().rails[i];
    const ISuperIO* chip = nullptr;
    for (const auto& c : detector.GetChips()) {
      if ((rail.slot == SensorChipSlot::kFintek && c->GetChip() == kChipF71889AD) ||
          (rail.slot == SensorChipSlot::kLpc1224 && c->GetChip() == kChipLpc1224))
        chip = c.get();
    }
    ASSERT_NE(chip, nullptr) << rail.name;
    const double pin = rail.network.PinVolts(physics.RailVolts(i, step));
    EXPECT_NEAR(chip->GetVoltages().at(rail.input), pin, 0.0045) << rail.name;
  }
}

TEST_F(BoardSensorsTest, ReadingsStayNearTheirRestingValuesAndRepeatFromTheSeed) {
  BoardPhysics a(DescribeBoardSensors(12), 7), b(DescribeBoardSensors(12), 7), c(DescribeBoardSensors(12), 8);
  bool differs = false, moves = false;
  for (uint64_t step = 0; step < 600; ++step) {
    for (size_t i = 0; i < a.sensors().rails.size(); ++i) {
      EXPECT_EQ(a.RailVolts(i, step), b.RailVolts(i, step));
      EXPECT_NEAR(a.RailVolts(i, step), a.sensors().rails[i].nominal, a.sensors().rails[i].nominal * 0.006);
      differs |= a.RailVolts(i, step) != c.RailVolts(i, step);
    }
    for (size_t i = 0; i < a.sensors().temperatures.size(); ++i) {
      EXPECT_NEAR(a.Temperature(i, step), a.sensors().temperatures[i].resting, 4.7);
      // Slowly: a tick moves a temperature by little more than its noise.
      EXPECT_LT(std::fabs(a.Temperature(i, step + 1) - a.Temperature(i, step)), 1.4);
      moves |= std::fabs(a.Temperature(i, step) - a.Temperature(i, 0)) > 2.0;
    }
    for (size_t i = 0; i < a.sensors().fans.size(); ++i)
      EXPECT_NEAR(a.FanRpm(i, step), a.sensors().fans[i].resting, a.sensors().fans[i].resting * 0.03 + 12.0);
  }
  EXPECT_TRUE(differs);
  EXPECT_TRUE(moves);
}

TEST_F(BoardSensorsTest, EachPassOverTheChipMovesTheReadingsOnOneStep) {
  for (int model : {0, 12}) {  // the embedded controller's window, the Fintek monitor
    TearDown();
    SetUp();
    BoardFixture& fixture = Install(model);
    LPCIO detector(model);
    ISuperIO* chip = detector.GetChips().front().get();
    const uint64_t before = fixture.sensors()->step();
    chip->Update();
    chip->Update();
    chip->Update();
    EXPECT_EQ(fixture.sensors()->step(), before + 2) << model;
  }
}

// A test may put a chip of its own in place of a board's regulator: the rail
// the regulator fed follows the chip at that address from then on (its
// output while it is a regulator of that kind, else the rail's nominal),
// never the chip taken off the bus. Board 4's processor rail, at 0x60 loop 1.
TEST_F(BoardSensorsTest, ARailFollowsTheChipAtItsRegulatorsAddress) {
  struct Case {
    const char* what;
    std::function<void(SmbusHostController&)> place;
    double volts;  // the rail before its ripple
  };
  const Case cases[] = {
      {"a regulator at code 300",
       [](SmbusHostController& smbus) { smbus.AttachSlave<Ir35204Regulator>(0x60).SetCode(1, 300); }, 1.51},
      {"registers only", [](SmbusHostController& smbus) { smbus.AttachSlave<RegisterMapSlave>(0x60); }, 1.20},
      {"nothing", [](SmbusHostController& smbus) { smbus.DetachSlave(0x60); }, 1.20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    BoardFixture& fixture = Install(4);
    // The board's own regulator away from the rail's nominal, so that a rail
    // still fed by it shows.
    auto* own = dynamic_cast<Ir35204Regulator*>(fixture.smbus()->SlaveAt(0x60));
    ASSERT_NE(own, nullptr);
    own->SetCode(1, 100);
    c.place(*fixture.smbus());
    LPCIO detector(4);
    ISuperIO* chip = nullptr;
    for (const auto& found : detector.GetChips())
      if (found->GetChip() == kChipF71889AD) chip = found.get();
    ASSERT_NE(chip, nullptr);
    // The second pass reads the rails as they are now.
    chip->Update();
    chip->Update();
    const BoardPhysics& physics = fixture.sensors()->physics();
    size_t vcore = 0;
    while (vcore < physics.sensors().rails.size() && physics.sensors().rails[vcore].name != "VCORE") ++vcore;
    ASSERT_LT(vcore, physics.sensors().rails.size());
    const BoardRail& rail = physics.sensors().rails[vcore];
    const double volts = physics.RailVolts(vcore, fixture.sensors()->step()) * c.volts / rail.nominal;
    EXPECT_NEAR(chip->GetVoltages().at(rail.input), rail.network.PinVolts(volts), 0.0045);
  }
}

}  // namespace
}  // namespace Tamber_Sim

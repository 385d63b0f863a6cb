#include "app/simulate.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/window_marker.h"
#include "hardware/smbios/smbios.h"
#include "sim/boards/board_fixture.h"
#include "tests/support/simulated_machine.h"

namespace {

using Tamber_GUI::ParseBoard;

TEST(CommandLineTest, BoardsByKeyTextOrCode) {
  struct Case {
    const char* text;
    std::optional<int> board;
  };
  const Case cases[] = {
      {"Z390 Vexa", 0},   {"z390 VEXA", 0},  {"801-ZB-Zq14", 2}, {"X299 Vexa", 7}, {"806-ZB-Zq13", 7},
      {"SHARKBAY", 35},   {"sharkbay", 35},  {"0", 0},           {"7", 7},         {"36", 36},
      {"37", {}},         {"-1", {}},        {"Z390", {}},       {"", {}},         {"7x", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseBoard(c.text), c.board) << '"' << c.text << '"';
}

TEST(CommandLineTest, Arguments) {
  EXPECT_FALSE(Tamber_GUI::ParseCommandLine({}).simulate_board.has_value());
  EXPECT_TRUE(Tamber_GUI::ParseCommandLine({}).error.empty());
  EXPECT_EQ(Tamber_GUI::ParseCommandLine({"--simulate", "SHARKBAY"}).simulate_board, 35);
  EXPECT_EQ(Tamber_GUI::ParseCommandLine({"--simulate"}).error, "--simulate needs a board");
  EXPECT_EQ(Tamber_GUI::ParseCommandLine({"--simulate", "Z999"}).error, "unknown board: Z999");
  EXPECT_EQ(Tamber_GUI::ParseCommandLine({"--verbose"}).error, "unknown argument: --verbose");
}

class BoardFixtureTest : public Tamber::Testing::SimulatedMachineTest {};

// Every fixture's firmware identifies as its own board.
TEST_F(BoardFixtureTest, EveryBoardIdentifiesAsItsModel) {
  for (int model = 0; model < Tamber_Sim::BoardFixture::kModelCount; ++model) {
    TearDown();
    SetUp();
    Tamber_Sim::BoardFixture fixture(model);
    fixture.Install(machine());
    EXPECT_NE(fixture.smbus(), nullptr);
    EXPECT_EQ(Tamber_Hardware::SMBIOS::GetInstance()->GetBoardModel(), model) << fixture.description().product;
  }
  EXPECT_THROW(Tamber_Sim::BoardFixture(37), std::out_of_range);
}

class WindowMarkerTest : public Tamber::Testing::SimulatedMachineTest {};

TEST_F(WindowMarkerTest, AnotherInstancesWindowIsSeen) {
  EXPECT_FALSE(Tamber_GUI::AnotherMainWindowExists());
  {
    Tamber_GUI::MainWindowMarker marker;
    ASSERT_TRUE(marker.Acquire());
    // This process's own window does not count for its own thread; for
    // anyone else it does.
    bool seen_elsewhere = false;
    std::thread([&] { seen_elsewhere = Tamber_GUI::AnotherMainWindowExists(); }).join();
    EXPECT_TRUE(seen_elsewhere);
  }
  EXPECT_FALSE(Tamber_GUI::AnotherMainWindowExists());
  machine().mutexes().HoldByOtherProgram("Global\\Tamber.MainWindow.0");
  EXPECT_TRUE(Tamber_GUI::AnotherMainWindowExists());
  Tamber_GUI::MainWindowMarker marker;
  EXPECT_TRUE(marker.Acquire());  // the next slot
}

}  // namespace

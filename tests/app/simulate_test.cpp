#include "app/simulate.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "app/update_visitor.h"
#include "app/window_marker.h"
#include "board/mainboard/mainboard.h"
#include "common/text.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/computer.h"
#include "hardware/process_state.h"
#include "hardware/smbus/smbus.h"
#include "platform/platform.h"
#include "sim/machine.h"
#include "hardware/smbios/smbios.h"
#include "sim/boards/board_fixture.h"
#include "tests/support/simulated_machine.h"

// Counts the allocations of this test program, so a test can show that a
// stretch of work makes none.
std::atomic<uint64_t> g_allocations{0};

// Every form that pairs with the deletes below is replaced (the aligned forms
// stay the library's, with their own deletes).
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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

namespace {

// The heap in use, the blocks the allocator maps on their own included (a
// growing record soon becomes one of those).
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct RunFigures {
  size_t heap_after_first = 0;
  size_t heap_after_last = 0;
  uint64_t allocations = 0;  // after the first tick
  bool reached_hardware = false;
};

// `ticks` refreshes after a first one of the whole model, as a simulated run
// of the program opens it (the processor group, then the mainboard group),
// each after the main dialog's second of virtual time.
RunFigures RunTicks(int board, int ticks) {
  RunFigures figures;
  std::shared_ptr<Tamber_Sim::Machine> machine = Tamber_GUI::InstallSimulatedBoard(board);
  EXPECT_FALSE(machine->log().recording());
  EXPECT_TRUE(Ring0::Open());
  Tamber_Hardware::SMBus::GetInstance();
  {
    Tamber_Hardware::Computer computer(nullptr);
    computer.SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
    computer.SetMainboardGroupFactory(Tamber_Hardware_Mainboard::MakeMainboardGroupFactory([](std::string_view) {}));
    computer.Open();
    computer.SetCPUEnabled(true);
    computer.SetMainboardEnabled(true);
    Tamber_GUI::UpdateVisitor visitor;
    auto tick = [&] {
      Tamber_Platform::Time().Sleep(1000);
      computer.Accept(&visitor);
    };
    tick();
    figures.heap_after_first = HeapInUse();
    const size_t requests = machine->log().Count();
    const uint64_t allocations = g_allocations.load();
    for (int i = 0; i < ticks; ++i) tick();
    figures.allocations = g_allocations.load() - allocations;
    figures.heap_after_last = HeapInUse();
    figures.reached_hardware = machine->log().Count() > requests;
    computer.Close(false);
  }
  Tamber_Hardware::ResetProcessWideState();
  Tamber_Platform::Uninstall();
  return figures;
}

}  // namespace

// A long simulated run keeps no per-call record and allocates nothing per
// tick, on every board: the heap after the last refresh is what it was after
// the first. A few thousand refreshes show a record that grows by a few
// bytes a call; one board runs a hundred thousand. (Under a sanitizer's
// allocator the heap figures are not kept and that check is empty; the
// allocation count holds everywhere.)
TEST(SimulatedRunTest, ManyTicksEndWithTheHeapOfTheFirstTick) {
  for (int board = 0; board < Tamber_Sim::BoardFixture::kModelCount; ++board) {
    const int ticks = board == 30 ? 100000 : 3000;
    SCOPED_TRACE(Tamber::Text::Format("board %d, %d ticks", board, ticks));
    const RunFigures run = RunTicks(board, ticks);
    EXPECT_EQ(run.allocations, 0u) << "a tick allocates";
    EXPECT_EQ(run.heap_after_last, run.heap_after_first);
    EXPECT_TRUE(run.reached_hardware);
  }
}

// An Intel processor on a simulated board takes its bus speed from the
// board's real clock generator: the chip on the simulated SMBus, or the
// simulated clock-control library.
#include <gtest/gtest.h>

#include "hardware/smbus/smbus.h"

#include <functional>

#include "hardware/clock/zq12_clock_generator.h"
#include "hardware/cpu/intel_cpu.h"
#include "sim/clock/clock_chips.h"
#include "sim/smbus/host_controller.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Sim::BlockClockChip;
using Tamber_Sim::BoardClockSource;
using Tamber_Sim::CpuPreset;
using Tamber_Sim::SmbusHostController;
using Tamber_Sim::Zq15ClockChip;
using Tamber_Sim::Zq16ClockChip;

// Which refresh a case calls before reading the bus speed: a full Update or the clock-only
// refresh.
enum class Refresh { kUpdate, kClockSensors };

// One board setup: the processor preset, the board number, the clock source the simulator must put
// on it, how to move its clock, and the bus speed expected.
struct BoardCase {
  const char* name;
  CpuPreset preset;
  int board;
  BoardClockSource source;
  // Moves the board's base clock away from 100 MHz.
  std::function<void(Tamber_Sim::Machine&, SmbusHostController&)> arrange;
  Refresh refresh;
  float bus;  // MHz; 0: no bus speed
};

class ProcessorBoardClockTest : public CpuTest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(ProcessorBoardClockTest, BusSpeedComesFromTheBoardsGenerator) {
  const BoardCase& c = GetParam();
  Install(c.preset);
  SmbusHostController& host = Tamber_Sim::AttachSmbusController(machine());
  // AttachBoardClock reports which source it put on the board; a mismatch means the case describes
  // the board wrongly and the rest would test the wrong chip.
  ASSERT_EQ(Tamber_Sim::AttachBoardClock(machine(), host, c.board), c.source);
  c.arrange(machine(), host);
  Tamber_Hardware::SMBus::GetInstance();  // as the start-up makes it
  MakeGroup(c.board);
  Tamber_Hardware_CPU::IntelCPU& cpu = Intel();
  // A clock object exists exactly when the case expects a bus speed.
  ASSERT_EQ(cpu.GetClock() != nullptr, c.bus > 0);
  if (c.refresh == Refresh::kUpdate)
    cpu.Update();
  else
    cpu.RefreshClockSensors();
  // Read after the refresh, the bus speed must reflect the clock that arrange moved.
  EXPECT_FLOAT_EQ(cpu.GetBusSpeed()->GetValue(), c.bus);
}

// For the Sandy Bridge case the expected bus is 100,038,600 Hz × 1.25 = 125,048,250 Hz, that is
// 125.04825 MHz.
INSTANTIATE_TEST_SUITE_P(
    Boards, ProcessorBoardClockTest,
    ::testing::Values(
        BoardCase{"HaswellOnALibraryBoard", CpuPreset::kHaswell, 10, BoardClockSource::kLibrary,
                  [](Tamber_Sim::Machine& m, SmbusHostController&) {
                    // The library gives frequencies in hertz: 125,000,000 Hz is the expected 125
                    // MHz.
                    m.clock_library().clocks()[0].settings.frequency = 125'000'000;
                  },
                  Refresh::kUpdate, 125.0f},
        BoardCase{"HaswellOnAnOlderLibrary", CpuPreset::kHaswell, 16, BoardClockSource::kLibrary,
                  [](Tamber_Sim::Machine& m, SmbusHostController&) {
                    // A library reporting major version 10 must still yield its frequency, here
                    // 103 MHz.
                    m.clock_library().version().major = 10;
                    m.clock_library().clocks()[0].settings.frequency = 103'000'000;
                  },
                  Refresh::kUpdate, 103.0f},
        // The constructor's clock-only refresh; 1250 at divider 10.
        BoardCase{"SkylakeXOnAZq12Board", CpuPreset::kSkylakeX, 8, BoardClockSource::kZq12,
                  [](Tamber_Sim::Machine&, SmbusHostController& h) {
                    // The cast relies on AttachBoardClock having put this chip type at 0xD2 for
                    // board 8.
                    static_cast<BlockClockChip*>(h.SlaveAt(0xD2))->SetCount(1250);
                  },
                  Refresh::kClockSensors, 125.0f},
        BoardCase{"SkylakeXOnALibraryBoard", CpuPreset::kSkylakeX, 12, BoardClockSource::kLibrary,
                  [](Tamber_Sim::Machine& m, SmbusHostController&) {
                    m.clock_library().clocks()[0].settings.frequency = 110'000'000;
                  },
                  Refresh::kUpdate, 110.0f},
        BoardCase{"CoffeeLakeOnAZq16Board", CpuPreset::kCoffeeLake, 5, BoardClockSource::kZq16,
                  [](Tamber_Sim::Machine&, SmbusHostController& h) {
                    // Count 1250 on the Zq16 gives 125 MHz through the clock-only refresh.
                    static_cast<Zq16ClockChip*>(h.SlaveAt(0xD2))->SetCount(1250);
                  },
                  Refresh::kClockSensors, 125.0f},
        // 750 at divider 3 × 2.
        BoardCase{"CoffeeLakeOnAZq15Board", CpuPreset::kCoffeeLake, 6, BoardClockSource::kZq15,
                  [](Tamber_Sim::Machine&, SmbusHostController& h) {
                    static_cast<Zq15ClockChip*>(h.SlaveAt(0xD0))->SetCount(750);
                  },
                  Refresh::kClockSensors, 125.0f},
        // The chip's default clock times the strap ratio of strap 1.
        BoardCase{"SandyBridgeOnAnSlgBoard", CpuPreset::kSandyBridge, 30, BoardClockSource::kSLG505YC264C,
                  [](Tamber_Sim::Machine& m, SmbusHostController&) { m.cmos().Set(0x83, 0x01); },
                  Refresh::kUpdate, 100'038'600.0f * 1.25f / 1'000'000.0f},
        // No generator on these boards, so no bus speed.
        BoardCase{"HaswellOnBoard3", CpuPreset::kHaswell, 3, BoardClockSource::kNone,
                  [](Tamber_Sim::Machine&, SmbusHostController&) {}, Refresh::kUpdate, 0.0f},
        BoardCase{"HaswellOnAnUnknownBoard", CpuPreset::kHaswell, 36, BoardClockSource::kNone,
                  [](Tamber_Sim::Machine&, SmbusHostController&) {}, Refresh::kUpdate, 0.0f}),
    [](const ::testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

// Board 8 with a Skylake-X makes the processor use the Zq12 singleton, and that singleton learns
// the processor's microarchitecture.
TEST_F(CpuTest, TheZq12IsToldItServesASkylakeX) {
  Install(CpuPreset::kSkylakeX);
  Tamber_Sim::AttachBoardClock(machine(), Tamber_Sim::AttachSmbusController(machine()), 8);
  MakeGroup(8);
  EXPECT_EQ(Intel().GetClock(), Tamber_ICCS::Zq12ClockGenerator::GetInstance());
  EXPECT_EQ(Tamber_ICCS::Zq12ClockGenerator::GetInstance()->GetMicroarchitecture(), Tamber_Hardware_CPU::kSkylakeX);
}

}  // namespace
}  // namespace Tamber::Testing

// A board clock chip that does not answer must not hold the window up: the
// whole program runs with the CPU page shown while the chip never
// acknowledges, holds the bus busy, or the SMBus is held by another program
// from start-up on. Each failed ask of the chip costs a bus wait (100 ms of
// the simulated machine's time), so the processor refresh asks a failed chip
// once a pass at most, and the Skylake-X boards whose clocks come from the
// chip try their incomplete clock refresh again after a growing number of
// ticks. Once the chip answers again its clock is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/profile.h"
#include "app/tamber_app.h"
#include "app/tamber_dlg.h"
#include "common/text.h"
#include "hardware/clock/iclock.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/smbus/smbus.h"
#include "page_fixture.h"
#include "sim/clock/clock_chips.h"
#include "sim/smbus/host_controller.h"
#include "ui/testing.h"

namespace {

namespace Testing = Tamber_UI::Testing;
using Tamber_Sim::Machine;
using Tamber_Sim::RegisterMapSlave;

using Tamber_App_Testing::kPageTimer;
constexpr int kTicks = 600;

struct Fault {
  const char* what;
  std::function<void(Machine&, RegisterMapSlave&)> fail, recover;
};

const Fault kFaults[] = {
    {"the clock chip never acknowledges", [](Machine&, RegisterMapSlave& chip) { chip.FailNoAck(); },
     [](Machine&, RegisterMapSlave& chip) { chip.ClearFaults(); }},
    {"the clock chip holds the bus busy", [](Machine&, RegisterMapSlave& chip) { chip.FailStuckBusy(); },
     [](Machine&, RegisterMapSlave& chip) { chip.ClearFaults(); }},
    {"the SMBus held by another program",
     [](Machine& m, RegisterMapSlave&) { m.mutexes().HoldByOtherProgram(Tamber_Hardware::SMBus::kMutexName); },
     [](Machine& m, RegisterMapSlave&) { m.mutexes().ReleaseByOtherProgram(Tamber_Hardware::SMBus::kMutexName); }},
};

// Sets the chip to a base clock the measured counter frequency cannot give,
// and returns it in Hz.
uint32_t SetDistinctClock(RegisterMapSlave& chip) {
  if (auto* block = dynamic_cast<Tamber_Sim::BlockClockChip*>(&chip)) {
    block->SetDividerByte(0x99);  // divider 10
    block->SetCount(1020);
    return 102'000'000;
  }
  auto& slg = dynamic_cast<Tamber_Sim::Slg505ClockChip&>(chip);
  slg.SetN(420, true);
  return (420 - 413) * 238'600 + 99'800'000;
}

using UnansweredClockTest = Tamber_App_Testing::ProgramTest;

TEST_F(UnansweredClockTest, TheWindowStaysResponsiveAndShowsTheClockOnceTheChipAnswers) {
  const int boards[] = {7, 8, 9, 30, 31, 32, 33, 34};
  bool first = true;
  for (const int board : boards) {
    const bool skylake_x = board <= 9;
    for (const Fault& fault : kFaults) {
      SCOPED_TRACE(Tamber::Text::Format("board %d, %s", board, fault.what));
      if (!first) Restart();
      first = false;
      InstallBoard(board);
      machine().log().SetRecording(false);
      ASSERT_NE(fixture_->smbus(), nullptr);
      auto* chip = dynamic_cast<RegisterMapSlave*>(fixture_->smbus()->SlaveAt(0xD2));
      ASSERT_NE(chip, nullptr);
      fault.fail(machine(), *chip);

      bool ran = false;
      Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
        auto* main = dynamic_cast<CTamberDlg*>(&dialog);
        if (!main) return;
        ran = true;
        CMyTabCtrl& tabs = main->GetTabs();
        ASSERT_EQ(tabs.GetControl().GetItemText(0), "CPU");
        Testing::ProcessPostedMessages();
        Tamber_UI::Dialog& page = *tabs.GetPage(0);
        ASSERT_EQ(Testing::RunningTimers(page).count(kPageTimer), 1u);
        auto* cpu = dynamic_cast<Tamber_Hardware_CPU::IntelCPU*>(AfxGetTamberApp()->GetProfileManager()->GetProcessor());
        ASSERT_NE(cpu, nullptr);
        ASSERT_NE(cpu->GetClock(), nullptr);
        // One tick a second: the processor's refresh, as the main dialog's
        // tick makes it, then the page's. What they take of the machine's
        // time is the time the window is blocked. (The board's SMBus
        // monitors, refreshed in the same tick, ask their chips on every
        // tick whatever the clock chip does.)
        const auto tick = [&] {
          machine().clock().AdvanceMilliseconds(1000);
          const uint64_t before = machine().clock().Nanoseconds();
          cpu->Update();
          Testing::FireTimer(page, kPageTimer);
          return (machine().clock().Nanoseconds() - before) / 1'000'000;
        };
        uint64_t blocked = 0, longest_after_first = 0;
        for (int i = 0; i < kTicks; ++i) {
          const uint64_t ms = tick();
          blocked += ms;
          if (i != 0) longest_after_first = std::max(longest_after_first, ms);
        }
        if (skylake_x) {
          EXPECT_LE(blocked, kTicks * 1000 / 50) << "more than 2 % of the run blocked";
        } else {
          EXPECT_LE(longest_after_first, 150u);
        }

        // The chip answers again, at a clock nothing else gives.
        const uint32_t hz = SetDistinctClock(*chip);
        fault.recover(machine(), *chip);
        const float bus = static_cast<float>(hz) * cpu->GetClock()->GetStrapRatio() / 1000000.0f;
        const int allowed = skylake_x ? Tamber_Hardware_CPU::IntelCPU::kMaxClockRetryInterval : 1;
        int ticks = 0;
        while (ticks < allowed && cpu->GetBusSpeed()->GetValue() != bus) {
          tick();
          ++ticks;
        }
        EXPECT_EQ(cpu->GetBusSpeed()->GetValue(), bus) << "not shown after " << ticks << " ticks";
        uint64_t status = 0;
        ASSERT_TRUE(machine().processors().ReadMsr(0, 0x198, status));
        EXPECT_EQ(cpu->GetCoreClocks()[0]->GetValue(), static_cast<float>(status >> 8 & 0xFF) * bus);
        dialog.EndDialog(Tamber_UI::IDOK);
      });
      CTamberApp app;
      EXPECT_FALSE(app.InitInstance());
      app.ExitInstance();
      EXPECT_TRUE(ran);
    }
  }
}

}  // namespace

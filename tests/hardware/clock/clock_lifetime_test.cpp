// The clock instances and the computer's Close: every instance but the Zq19
// is released; the Zq19 fails while there is no SMBus object (it never makes
// one) and works again with the one made after Close deleted the old one.
#include <gtest/gtest.h>

#include <vector>

#include "hardware/clock/icc_lib.h"
#include "hardware/clock/slg505yc264c.h"
#include "hardware/clock/zq05_clock_generator.h"
#include "hardware/clock/zq12_clock_generator.h"
#include "hardware/clock/zq15_clock_generator.h"
#include "hardware/clock/zq16_clock_generator.h"
#include "hardware/clock/zq19_clock_generator.h"
#include "hardware/model/computer.h"
#include "hardware/process_state.h"
#include "hardware/smbus/smbus.h"
#include "tests/hardware/clock/clock_fixture.h"

namespace Tamber_ICCS {
namespace {

using Tamber::Testing::ClockChipTest;
using Tamber_Sim::BlockClockChip;

using ClockLifetimeTest = ClockChipTest;

// Which instances exist: the library client, SLG505YC264C, Zq05, Zq12,
// Zq15, Zq16 and Zq19.
std::vector<bool> Existing() {
  return {IccLib::HasInstance(),             SLG505YC264C::HasInstance(),       Zq05ClockGenerator::HasInstance(),
          Zq12ClockGenerator::HasInstance(), Zq15ClockGenerator::HasInstance(), Zq16ClockGenerator::HasInstance(),
          Zq19ClockGenerator::HasInstance()};
}

void MakeEveryInstance() {
  IccLib::GetInstance();
  SLG505YC264C::GetInstance();
  Zq05ClockGenerator::GetInstance();
  Zq12ClockGenerator::GetInstance();
  Zq15ClockGenerator::GetInstance();
  Zq16ClockGenerator::GetInstance();
  Zq19ClockGenerator::GetInstance();
}

TEST_F(ClockLifetimeTest, CloseReleasesEveryInstanceButTheZq19) {
  Tamber_Hardware::Computer computer(nullptr);
  computer.Open();
  MakeEveryInstance();
  Zq19ClockGenerator* zq19 = Zq19ClockGenerator::GetInstance();
  computer.Close(false);
  EXPECT_EQ(Existing(), (std::vector<bool>{false, false, false, false, false, false, true}));
  EXPECT_EQ(Zq19ClockGenerator::GetInstance(), zq19);

  // A computer that was never opened releases nothing.
  Zq16ClockGenerator::GetInstance();
  Tamber_Hardware::Computer closed(nullptr);
  closed.Close(false);
  EXPECT_TRUE(Zq16ClockGenerator::HasInstance());
}

TEST_F(ClockLifetimeTest, TheZq19OutlivesTheSmbusObjectCloseDeletes) {
  BlockClockChip& chip = host().AttachSlave<BlockClockChip>(0xD2);
  chip.SetRecording(true);
  Tamber_Hardware::Computer computer(nullptr);
  computer.Open();
  Tamber_Hardware::SMBus::GetInstance();
  Zq19ClockGenerator& zq19 = *Zq19ClockGenerator::GetInstance();
  ClockSettings settings;
  settings.frequency = 100'000'000;
  ASSERT_EQ(zq19.SetFrequency(kUsageBaseClock, &settings), kClockOk);
  computer.Close(false);

  // After Close: no SMBus object, so the clock fails without making one
  // (nothing would delete it, and making it may wait on the mutex).
  host().ClearTransactions();
  settings.frequency = 120'000'000;
  EXPECT_EQ(zq19.SetFrequency(kUsageBaseClock, &settings), kClockFailed);
  EXPECT_EQ(zq19.GetFrequency(kUsageBaseClock, &settings), kClockFailed);
  EXPECT_EQ(Tamber_Hardware::SMBus::ExistingInstance(), nullptr);
  EXPECT_TRUE(host().transactions().empty());

  // Opened again: the next use takes the SMBus object made after the old
  // one was deleted.
  computer.Open();
  Tamber_Hardware::SMBus::GetInstance();
  settings.frequency = 140'000'001;
  EXPECT_EQ(zq19.SetFrequency(kUsageBaseClock, &settings), kClockOk);
  EXPECT_EQ(chip.Count(), 560);
  EXPECT_EQ(chip.writes().size(), 2u);
}

TEST_F(ClockLifetimeTest, TheProcessWideResetReleasesEveryInstance) {
  MakeEveryInstance();
  ASSERT_EQ(Existing(), std::vector<bool>(7, true));
  Tamber_Hardware::ResetProcessWideState();
  EXPECT_EQ(Existing(), std::vector<bool>(7, false));
}

}  // namespace
}  // namespace Tamber_ICCS

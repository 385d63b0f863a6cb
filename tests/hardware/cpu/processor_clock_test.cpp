// Which clock generator an Intel processor takes its base clock from.
#include <gtest/gtest.h>

#include "hardware/clock/processor_clock.h"

#include "hardware/clock/icc_lib.h"
#include "hardware/clock/slg505yc264c.h"
#include "hardware/clock/zq12_clock_generator.h"
#include "hardware/clock/zq15_clock_generator.h"
#include "hardware/clock/zq16_clock_generator.h"
#include "hardware/clock/zq19_clock_generator.h"
#include "tests/support/simulated_machine.h"

namespace {

using namespace Tamber_Hardware_CPU;
using Tamber_ICCS::ChooseProcessorClock;
using Source = Tamber_ICCS::ProcessorClockSource;
using ProcessorClockInstanceTest = Tamber::Testing::SimulatedMachineTest;

TEST(ProcessorClockTest, ChoiceByMicroarchitectureAndBoard) {
  struct Case {
    Microarchitecture arch;
    int board;
    Source expected;
  };
  const Case cases[] = {
      {kUnknown, 10, Source::kNone},       {kAtom, 10, Source::kNone},
      {kNehalem, 10, Source::kNone},       {kSandyBridge, 30, Source::kSLG505YC264C},
      {kSandyBridgeE, 30, Source::kSLG505YC264C}, {kIvyBridge, 31, Source::kSLG505YC264C},
      {kIvyBridgeE, 34, Source::kSLG505YC264C},   {kHaswell, 35, Source::kIccLib},
      {kHaswellE, 10, Source::kIccLib},    {kBroadwell, 16, Source::kIccLib},
      {kBroadwellE, 10, Source::kIccLib},  {kSkylake, 11, Source::kIccLib},
      {kKabyLake, 12, Source::kIccLib},    {kSkylakeX, 7, Source::kZq12},
      {kSkylakeX, 8, Source::kZq12},       {kKabyLakeX, 9, Source::kZq12},
      {kSkylakeX, 10, Source::kIccLib},    {kKabyLakeX, 6, Source::kIccLib},
      {kCoffeeLake, 0, Source::kZq19},     {kCoffeeLake, 1, Source::kZq19},
      {kCoffeeLake, 2, Source::kZq15},     {kCoffeeLake, 6, Source::kZq15},
      {kCoffeeLake, 4, Source::kNone},     {kCoffeeLake, 5, Source::kZq16},
      {kCoffeeLake, 20, Source::kZq16},
      // Boards 3 and 36 have no clock generator, whatever the processor.
      {kCoffeeLake, 3, Source::kNone},     {kCoffeeLake, 36, Source::kNone},
      {kSkylake, 3, Source::kNone},        {kSkylakeX, 36, Source::kNone},
      {kSandyBridge, 36, Source::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseProcessorClock(c.arch, c.board), c.expected) << c.arch << " " << c.board;
}

TEST_F(ProcessorClockInstanceTest, EachSourceIsItsGeneratorsInstance) {
  using namespace Tamber_ICCS;
  EXPECT_EQ(GetProcessorClockInstance(Source::kNone, kCoffeeLake), nullptr);
  EXPECT_EQ(GetProcessorClockInstance(Source::kSLG505YC264C, kSandyBridge), SLG505YC264C::GetInstance());
  EXPECT_EQ(GetProcessorClockInstance(Source::kIccLib, kHaswell), IccLib::GetInstance());
  EXPECT_EQ(GetProcessorClockInstance(Source::kZq15, kCoffeeLake), Zq15ClockGenerator::GetInstance());
  EXPECT_EQ(GetProcessorClockInstance(Source::kZq16, kCoffeeLake), Zq16ClockGenerator::GetInstance());
  EXPECT_EQ(GetProcessorClockInstance(Source::kZq19, kCoffeeLake), Zq19ClockGenerator::GetInstance());
  // The Zq12 is told whose clock it is.
  EXPECT_EQ(GetProcessorClockInstance(Source::kZq12, kKabyLakeX), Zq12ClockGenerator::GetInstance());
  EXPECT_EQ(Zq12ClockGenerator::GetInstance()->GetMicroarchitecture(), kKabyLakeX);
  GetProcessorClockInstance(Source::kZq12, kSkylakeX);
  EXPECT_EQ(Zq12ClockGenerator::GetInstance()->GetMicroarchitecture(), kSkylakeX);
}

TEST_F(ProcessorClockInstanceTest, TheTestSeamAnswersForEverySource) {
  struct NullClock : Tamber_ICCS::IClock {
    uint32_t GetRange(int, Tamber_ICCS::ClockRange*) override { return 20; }
    uint32_t GetFrequency(int, Tamber_ICCS::ClockSettings*) override { return 20; }
    uint32_t SetFrequency(int, const Tamber_ICCS::ClockSettings*) override { return 20; }
    float GetStrapRatio() override { return 1.0f; }
  } clock;
  Tamber_ICCS::SetProcessorClockForTesting(&clock);
  EXPECT_EQ(Tamber_ICCS::GetProcessorClockInstance(Source::kZq16, kCoffeeLake), &clock);
  EXPECT_EQ(Tamber_ICCS::GetProcessorClockInstance(Source::kNone, kCoffeeLake), nullptr);
  EXPECT_FALSE(Tamber_ICCS::Zq16ClockGenerator::HasInstance());
  Tamber_ICCS::SetProcessorClockForTesting(nullptr);
}

}  // namespace

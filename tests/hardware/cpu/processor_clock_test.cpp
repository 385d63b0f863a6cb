// Which clock generator an Intel processor takes its base clock from.
#include <gtest/gtest.h>

#include "hardware/clock/processor_clock.h"

namespace {

using namespace Tamber_Hardware_CPU;
using Tamber_ICCS::ChooseProcessorClock;
using Source = Tamber_ICCS::ProcessorClockSource;

// On the boards listed, Sandy and Ivy Bridge map to the SLG505YC264C, Haswell through Kaby Lake to
// the clock library, Skylake-X and Kaby Lake-X to the Zq12 on boards 7 to 9 and the library
// elsewhere, and Coffee Lake by board: 0 and 1 Zq19, 2 and 6 Zq15, 5 and 20 Zq16, 4 none; Unknown,
// Atom and Nehalem get none.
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
  // The message names the microarchitecture and board of a failing case.
  for (const Case& c : cases) EXPECT_EQ(ChooseProcessorClock(c.arch, c.board), c.expected) << c.arch << " " << c.board;
}

TEST(ProcessorClockTest, InstancesComeFromTheTestSeamUntilTheGeneratorsExist) {
  // With no test clock set and no generator made, the lookup gives null.
  EXPECT_EQ(Tamber_ICCS::GetProcessorClockInstance(Source::kZq16, kCoffeeLake), nullptr);
  // Every call returns 20 and the strap ratio is 1.0; only its address is compared.
  struct NullClock : Tamber_ICCS::IClock {
    uint32_t GetRange(int, Tamber_ICCS::ClockRange*) override { return 20; }
    uint32_t GetFrequency(int, Tamber_ICCS::ClockSettings*) override { return 20; }
    uint32_t SetFrequency(int, const Tamber_ICCS::ClockSettings*) override { return 20; }
    float GetStrapRatio() override { return 1.0f; }
  } clock;
  Tamber_ICCS::SetProcessorClockForTesting(&clock);
  EXPECT_EQ(Tamber_ICCS::GetProcessorClockInstance(Source::kZq16, kCoffeeLake), &clock);
  // kNone gives null even while a test clock is set.
  EXPECT_EQ(Tamber_ICCS::GetProcessorClockInstance(Source::kNone, kCoffeeLake), nullptr);
  // Clearing it keeps the test clock, which goes out of scope here, from reaching later tests.
  Tamber_ICCS::SetProcessorClockForTesting(nullptr);
}

}  // namespace

// The generic processor: identity, the neutral processor operations, the
// time-stamp-counter measurement and its report section.
#include <gtest/gtest.h>

#include "hardware/cpu/generic_cpu.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ValueSource;
using Tamber_Hardware_CPU::CoreList;
using Tamber_Hardware_CPU::CPUID;
using Tamber_Hardware_CPU::GenericCPU;
using Tamber_Sim::CpuPreset;

// Runs on the shared CPU fixture: MakeGroup builds the group, and Cpu() is its first processor as
// a GenericCPU.
class GenericCpuTest : public CpuTest {};

TEST_F(GenericCpuTest, AmdPackage) {
  Install(CpuPreset::kAmd);
  MakeGroup();
  GenericCPU& cpu = Cpu();
  // Vendor 2 gives the genericcpu path; of the codes shown, only vendor 1 gives intelcpu.
  EXPECT_EQ(cpu.GetIdentifier().ToString(), "/genericcpu/0");
  EXPECT_EQ(cpu.GetName(), "AMD Ryzen 7 1700X");
  EXPECT_EQ(cpu.GetHardwareType(), Tamber_Hardware::HardwareType::CPU);
  EXPECT_EQ(cpu.GetMicroarchitectureName(), "Unknown");
  EXPECT_EQ(cpu.GetMicroarchitecture(), Tamber_Hardware_CPU::kUnknown);
  EXPECT_TRUE(cpu.GetSensors().empty());
  EXPECT_EQ(cpu.GetSocket(), "Unknown");
  EXPECT_EQ(cpu.GetRevision(), "");
  EXPECT_EQ(cpu.GetTjMax(), 100.0f);
  // A saved name does not change what the processor calls itself.
  cpu.SetName("My processor");
  EXPECT_EQ(cpu.GetName(), "AMD Ryzen 7 1700X");

  std::string report;
  cpu.GetReport(report);
  // No Update has run, so the counter frequency is still 0. The 16 cores of one thread each come
  // from the AMD preset.
  EXPECT_EQ(report,
            "AMD CPU\n"
            "\n"
            "Name: AMD Ryzen 7 1700X\n"
            "Number of Cores: 16\n"
            "Threads per Core: 1\n"
            "Timer Frequency: 10.000000 MHz\n"
            "Time Stamp Counter: Invariant\n"
            "Time Stamp Counter Frequency: 0.000000 MHz\n"
            "\n");
}

TEST_F(GenericCpuTest, NeutralProcessorOperations) {
  Install(CpuPreset::kUnknownVendor);
  MakeGroup();
  GenericCPU& cpu = Cpu();
  // The outputs start nonzero to show that the failing getters leave them unwritten.
  uint32_t a = 7, b = 8, c = 9;
  EXPECT_FALSE(cpu.GetRatioLimits(&a, &b, &c));
  EXPECT_FALSE(cpu.GetCurrentLimit(&a, &b));
  EXPECT_FALSE(cpu.GetPowerLimit1(&a, &b));
  EXPECT_FALSE(cpu.GetPowerLimit2(&a, &b));
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(b, 8u);
  EXPECT_EQ(c, 9u);
  EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_FALSE(cpu.SetOrloTamberRatio(40));
  EXPECT_FALSE(cpu.SetRingRatio(40));
  EXPECT_FALSE(cpu.SetTurboMode(1));
  EXPECT_FALSE(cpu.SetCurrentLimit(100000));
  EXPECT_FALSE(cpu.SetPowerLimit1(95, 1));
  EXPECT_FALSE(cpu.SetPowerLimit2(95, 1));
  // Every value source gives zero or an empty list.
  for (ValueSource source : {ValueSource::Settings, ValueSource::Cached, ValueSource::Hardware}) {
    EXPECT_EQ(cpu.GetOrloTamberRatio(source), 0u);
    EXPECT_EQ(cpu.GetRingRatio(source), 0u);
    EXPECT_EQ(cpu.GetTurboMode(source), 0u);
    EXPECT_TRUE(cpu.GetCoreRatios(source).empty());
  }
  EXPECT_EQ(cpu.GetMsrList(), nullptr);
  EXPECT_EQ(cpu.GetLithography(), 0u);
  EXPECT_EQ(cpu.GetTdp(), 0u);
  EXPECT_EQ(cpu.IsTurboAvailable(), 0u);
  EXPECT_EQ(cpu.IsOrloTamberRatioAvailable(), 0u);
  EXPECT_EQ(cpu.GetMaxNonTurboRatio(), 0u);
}

TEST_F(GenericCpuTest, TimeStampCounterFrequency) {
  Install(CpuPreset::kAmd);
  machine().clock().SetTscFrequency(3'400'000'000ull);
  MakeGroup();
  GenericCPU& cpu = Cpu();
  cpu.Update();  // the first sample only sets the baseline
  EXPECT_EQ(cpu.GetTscFrequency(), 0.0);
  machine().clock().AdvanceMilliseconds(1000);
  cpu.Update();
  // 3.4e9 ticks over 1 s is 3400, since frequencies are in MHz.
  EXPECT_DOUBLE_EQ(cpu.GetTscFrequency(), 3400.0);

  // Three seconds on: a new baseline, the old frequency stays.
  machine().clock().SetTscFrequency(2'000'000'000ull);
  machine().clock().AdvanceMilliseconds(3000);
  cpu.Update();
  EXPECT_DOUBLE_EQ(cpu.GetTscFrequency(), 3400.0);
  machine().clock().AdvanceMilliseconds(800);
  cpu.Update();
  // The counter ran at 3.4 GHz up to the baseline and 2 GHz since; only the
  // last 0.8 s count.
  EXPECT_DOUBLE_EQ(cpu.GetTscFrequency(), 2000.0);

  std::string report;
  cpu.GetReport(report);
  // The report prints the last measured frequency with six decimals.
  EXPECT_NE(report.find("Time Stamp Counter Frequency: 2000.000000 MHz\n"), std::string::npos) << report;
}

// An interval of 0.5 s or less is no measure: the sample becomes the new
// baseline and the frequency stays.
TEST_F(GenericCpuTest, ASampleHalfASecondOrLessAfterTheLastOnlyMovesTheBaseline) {
  Install(CpuPreset::kAmd);
  machine().clock().SetTscFrequency(3'400'000'000ull);
  MakeGroup();
  GenericCPU& cpu = Cpu();
  cpu.Update();
  machine().clock().AdvanceMilliseconds(1000);
  cpu.Update();
  ASSERT_DOUBLE_EQ(cpu.GetTscFrequency(), 3400.0);
  machine().clock().SetTscFrequency(1'000'000'000ull);
  // Each interval counts from the previous sample. The 500, 400 and 100 ms steps are each too
  // short, so the baseline moves three times while the counter runs at 1 GHz.
  for (uint64_t ms : {500u, 400u, 100u}) {
    machine().clock().AdvanceMilliseconds(ms);
    cpu.Update();
    EXPECT_DOUBLE_EQ(cpu.GetTscFrequency(), 3400.0) << ms << " ms";
  }
  // 600 ms at 1 GHz is 6e8 ticks, which gives 1000 MHz.
  machine().clock().AdvanceMilliseconds(600);
  cpu.Update();
  EXPECT_DOUBLE_EQ(cpu.GetTscFrequency(), 1000.0);
}

// A counter read that took 0.1 ms or more between the two performance-counter
// reads (a thread switch) is thrown away: no baseline, no frequency.
TEST_F(GenericCpuTest, ASampleWhoseBracketTookATenthOfAMillisecondIsThrownAway) {
  Install(CpuPreset::kAmd);
  machine().clock().SetTscFrequency(3'400'000'000ull);
  MakeGroup();
  GenericCPU& cpu = Cpu();
  // Every counter read now spends 100 µs between its bracketing reads, so all three samples are
  // discarded and no baseline is ever set.
  machine().clock().SetTscReadNanoseconds(100'000);
  for (int tick = 0; tick < 3; ++tick) {
    cpu.Update();
    machine().clock().AdvanceMilliseconds(1000);
  }
  EXPECT_EQ(cpu.GetTscFrequency(), 0.0);
  // Just under the bound: measured.
  machine().clock().SetTscReadNanoseconds(99'000);
  cpu.Update();
  machine().clock().AdvanceMilliseconds(1000);
  cpu.Update();
  // With 99 µs reads the result is checked to within 1 MHz of 3400, not exactly.
  EXPECT_NEAR(cpu.GetTscFrequency(), 3400.0, 1.0);
}

TEST_F(GenericCpuTest, ARefusedPinStillSamples) {
  Install(CpuPreset::kAmd);
  MakeGroup();
  GenericCPU& cpu = Cpu();
  // Pinning the thread to the processor is refused, yet Update still samples and a frequency comes
  // out.
  machine().affinity().RefuseThreadMasks(true);
  cpu.Update();
  machine().clock().AdvanceMilliseconds(1000);
  cpu.Update();
  EXPECT_GT(cpu.GetTscFrequency(), 0.0);
}

TEST_F(GenericCpuTest, CountersThatAreNotInvariantAreNotMeasured) {
  // The unknown-vendor preset's counter is not invariant, so no frequency is measured.
  Install(CpuPreset::kUnknownVendor);
  MakeGroup();
  GenericCPU& cpu = Cpu();
  cpu.Update();
  machine().clock().AdvanceMilliseconds(1000);
  cpu.Update();
  EXPECT_EQ(cpu.GetTscFrequency(), 0.0);
  std::string report;
  cpu.GetReport(report);
  EXPECT_NE(report.find("Time Stamp Counter: Not Invariant\nTime Stamp Counter Frequency: 0.000000 MHz\n"),
            std::string::npos);
  // The generic report has no MSR section.
  EXPECT_EQ(report.find("MSR Core"), std::string::npos);

  // Without a counter at all.
  machine().processors().cpuid_table().SetBits(1, 0, 3, 1u << 4, false);
  // After the counter bit of leaf 1 is cleared, the group is rebuilt so the snapshot sees the
  // change.
  MakeGroup();
  report.clear();
  Cpu().GetReport(report);
  EXPECT_NE(report.find("Time Stamp Counter: None\n"), std::string::npos);
}

TEST_F(GenericCpuTest, CoreSensorNames) {
  Install(CpuPreset::kAmd);
  CPUID first(0);
  CPUID second(1);
  // Core lists may reuse a snapshot, since only the number of cores shapes the names.
  const CoreList one = {{&first}};
  GenericCPU single(0, one, &settings_);
  // A single core gets no number; with several, each gets a one-based number after "#".
  EXPECT_EQ(single.CoreSensorName(0), "CPU Core");
  const CoreList four = {{&first}, {&second}, {&first}, {&second}};
  GenericCPU quad(0, four, &settings_);
  EXPECT_EQ(quad.CoreSensorName(0), "CPU Core #1");
  EXPECT_EQ(quad.CoreSensorName(3), "CPU Core #4");
}

TEST_F(GenericCpuTest, NeedsACoreWithAProcessor) {
  const CoreList none;
  // A list with no cores, or with a core holding no snapshot, is refused.
  EXPECT_THROW(GenericCPU(0, none, &settings_), std::invalid_argument);
  const CoreList empty_core = {{}};
  EXPECT_THROW(GenericCPU(0, empty_core, &settings_), std::invalid_argument);
}

TEST(GenericCpuIdentifierTest, ByVendor) {
  // Vendor 1 maps to intelcpu; vendors 2 and 0 map to genericcpu.
  EXPECT_EQ(GenericCPU::MakeIdentifier(1, 0).ToString(), "/intelcpu/0");
  EXPECT_EQ(GenericCPU::MakeIdentifier(2, 1).ToString(), "/genericcpu/1");
  EXPECT_EQ(GenericCPU::MakeIdentifier(0, 3).ToString(), "/genericcpu/3");
}

}  // namespace
}  // namespace Tamber::Testing

// The Intel processor's refresh: temperatures, clocks (mailbox and clock
// generator), voltage identifiers, the clock-only refresh, and that every
// per-core read lands on the processors of its own core.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "hardware/clock/processor_clock.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/smbus/smbus.h"
#include "sim/clock/clock_chips.h"
#include "sim/smbus/host_controller.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::Sensor;
using Tamber_Hardware_CPU::IntelCPU;
using Tamber_Sim::AccessKind;
using Tamber_Sim::CpuPreset;
using Tamber_Sim::CpuPresetOptions;
using Tamber_Sim::MsrScope;

// A clock generator that answers with a chosen frequency, strap and status.
class FakeClock : public Tamber_ICCS::IClock {
 public:
  uint32_t GetRange(int, Tamber_ICCS::ClockRange*) override { return Tamber_ICCS::kClockFailed; }
  uint32_t GetFrequency(int usage, Tamber_ICCS::ClockSettings* settings) override {
    ++reads;
    if (status != Tamber_ICCS::kClockOk) return status;
    if (usage != Tamber_ICCS::kUsageBaseClock || settings == nullptr) return Tamber_ICCS::kClockFailed;
    settings->frequency = frequency;
    settings->strap_index = strap;
    return Tamber_ICCS::kClockOk;
  }
  uint32_t SetFrequency(int, const Tamber_ICCS::ClockSettings*) override { return Tamber_ICCS::kClockFailed; }
  float GetStrapRatio() override {
    const float dividers[] = {5, 4, 3, 2};
    return 5.0f / dividers[strap & 3];
  }

  uint32_t status = Tamber_ICCS::kClockOk;
  uint32_t frequency = 100'000'000;
  uint32_t strap = 0;
  int reads = 0;
};

class IntelRefreshTest : public CpuTest {
 protected:
  void SetUp() override {
    CpuTest::SetUp();
    Tamber_ICCS::SetProcessorClockForTesting(&clock_);
  }

  // Sets one core's copy of a per-core register (by the machine's core id).
  void PokeCore(uint32_t msr, unsigned core_id, uint64_t value) {
    Tamber_Sim::StoredMsr* reg = machine().processors().FindStoredMsr(msr);
    ASSERT_NE(reg, nullptr);
    for (const auto& lp : machine().processors().topology().Processors())
      if (lp.core == core_id) reg->Poke(lp, value);
  }

  // Logical processors on which MSR `msr` was read since the log was cleared.
  std::vector<unsigned> ReadsOn(uint32_t msr) {
    std::vector<unsigned> cpus;
    for (const auto& a : machine().log().Entries({AccessKind::kMsrRead}))
      if (a.target == msr) cpus.push_back(a.cpu);
    return cpus;
  }

  std::vector<float> Values(const std::vector<std::unique_ptr<Sensor>>& sensors) {
    std::vector<float> values;
    for (const auto& s : sensors) values.push_back(s->GetValue());
    return values;
  }

  bool Active(const Sensor* sensor) {
    const auto& active = Intel().GetSensors();
    return std::find(active.begin(), active.end(), sensor) != active.end();
  }

  FakeClock clock_;
};

TEST_F(IntelRefreshTest, CoreTemperaturesFollowTheirParameters) {
  Install(CpuPreset::kCoffeeLake);
  PokeCore(0x19C, 0, 0x88230000);  // valid, readout 0x23
  PokeCore(0x19C, 5, 0x08230000);  // reading not valid
  MakeGroup();
  IntelCPU& cpu = Intel();
  Sensor& first = *cpu.GetCoreTemperatures()[0];   // core id 0
  Sensor& second = *cpu.GetCoreTemperatures()[5];  // core id 5
  EXPECT_EQ(first.GetValue(), 65.0f);
  EXPECT_EQ(second.GetValue(), 0.0f);
  EXPECT_EQ(second.GetMin(), 0.0f);

  (*first.GetParameters())[0]->SetValue(95.0f);
  cpu.Update();
  EXPECT_EQ(first.GetValue(), 60.0f);
  (*first.GetParameters())[1]->SetValue(2.0f);
  cpu.Update();
  EXPECT_EQ(first.GetValue(), 25.0f);  // 95 - 2 × 35
  EXPECT_EQ(first.GetMax(), 65.0f);
}

TEST_F(IntelRefreshTest, ImplausibleSavedParametersLeaveTheDefaultsReading) {
  // A hand-edited profile: the readings stay those of the defaults, finite,
  // and so do the minimum and maximum.
  Install(CpuPreset::kCoffeeLake);
  PokeCore(0x19C, 0, 0x88230000);  // valid, readout 0x23
  const std::pair<const char*, const char*> saved[] = {
      {"1e999", "1"}, {"100", "-1e999"}, {"300", "1"}, {"100", "-2"}, {"100", "17"}};
  for (const auto& [tjmax, tslope] : saved) {
    SCOPED_TRACE(std::string(tjmax) + " " + tslope);
    settings_.SetString("/intelcpu/0/temperature/0/parameter/tjmax[°c]", tjmax);
    settings_.SetString("/intelcpu/0/temperature/0/parameter/tslope[°c]", tslope);
    MakeGroup();
    Sensor& first = *Intel().GetCoreTemperatures()[0];
    Intel().Update();
    EXPECT_EQ(first.GetValue(), 65.0f);  // 100 - 1 x 35
    EXPECT_EQ(first.GetMin(), 65.0f);
    EXPECT_EQ(first.GetMax(), 65.0f);
  }
}

TEST_F(IntelRefreshTest, PackageTemperatureIgnoresTheValidBitAndReadsZeroOnFailure) {
  Install(CpuPreset::kCoffeeLake);
  machine().processors().DefineMsr(0x1B1, MsrScope::kPackage, 0x00300000);
  MakeGroup();
  EXPECT_EQ(Intel().GetPackageTemperature()->GetValue(), 52.0f);
  machine().faults().FailMsrRead(0x1B1);
  Intel().Update();
  EXPECT_EQ(Intel().GetPackageTemperature()->GetValue(), 0.0f);
}

TEST_F(IntelRefreshTest, SkylakeClocksFromTheMailboxBaseClock) {
  Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kSkylake);
  mailbox->SetBaseClockKhz(100000);
  for (unsigned core = 0; core < 4; ++core) PokeCore(0x198, core, 0x2A00);
  machine().processors().DefineMsr(0x621, MsrScope::kPackage, 0x27);
  MakeGroup(11);
  IntelCPU& cpu = Intel();
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>{4200, 4200, 4200, 4200}));
  EXPECT_EQ(cpu.GetBusSpeed()->GetValue(), 100.0f);
  EXPECT_TRUE(Active(cpu.GetBusSpeed()));
  // Uncore from MSR 0x621.
  EXPECT_EQ(cpu.GetUncoreFrequency()->GetValue(), 3900.0f);
  EXPECT_TRUE(Active(cpu.GetUncoreFrequency()));
  EXPECT_EQ(clock_.reads, 0);  // the clock generator is not asked

  // A failed mailbox read keeps the previous core's base clock; the first
  // core has none yet.
  mailbox->SetBaseClockKhz(125000);
  mailbox->ForceStatus(0x05, Tamber_Sim::OcMailbox::kStatusLocked, 1);
  cpu.Update();
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>{0, 5250, 5250, 5250}));
}

TEST_F(IntelRefreshTest, ClockGeneratorBaseClock) {
  Install(CpuPreset::kHaswell);
  for (unsigned core = 0; core < 4; ++core) PokeCore(0x198, core, 0x2200);
  clock_.strap = 1;  // 1.25
  MakeGroup(10);
  IntelCPU& cpu = Intel();
  ASSERT_EQ(cpu.GetClock(), &clock_);
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>{4250, 4250, 4250, 4250}));
  EXPECT_EQ(cpu.GetBusSpeed()->GetValue(), 125.0f);

  // A generator that answers with a status gives no base clock.
  clock_.status = Tamber_ICCS::kClockFailed;
  MakeGroup(10);
  EXPECT_EQ(Values(Intel().GetCoreClocks()), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_FALSE(Active(Intel().GetBusSpeed()));
  EXPECT_FALSE(Active(Intel().GetUncoreFrequency()));
}

TEST_F(IntelRefreshTest, NehalemHasNoBaseClockGenerator) {
  Install(CpuPreset::kNehalem);
  MakeGroup(10);
  // Before the counter's frequency is measured nothing gives a base clock.
  EXPECT_EQ(Values(Intel().GetCoreClocks()), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_FALSE(Active(Intel().GetBusSpeed()));
  EXPECT_EQ(clock_.reads, 0);
}

// Where no base clock can be read, the bus clock is the measured counter
// frequency over the multiplier the processor knows: no running core shows
// 0 MHz.
TEST_F(IntelRefreshTest, WithoutABaseClockTheBusClockIsTheCounterFrequencyOverTheMultiplier) {
  struct Case {
    const char* what;
    CpuPreset preset;
    std::function<void(Tamber_Sim::Machine&, FakeClock&)> arrange;
    bool clock_only;  // the clock-only refresh, else the regular one
  };
  const Case cases[] = {
      {"Haswell on a board without the clock library", CpuPreset::kHaswell,
       [](Tamber_Sim::Machine& m, FakeClock&) {
         Tamber_ICCS::SetProcessorClockForTesting(nullptr);
         m.clock_library().SetInstalled(false);
       },
       false},
      {"Nehalem", CpuPreset::kNehalem, [](Tamber_Sim::Machine&, FakeClock&) {}, false},
      {"a failed clock-chip read", CpuPreset::kHaswell,
       [](Tamber_Sim::Machine&, FakeClock& clock) { clock.status = Tamber_ICCS::kClockFailed; }, false},
      {"a failed clock-chip read, clock-only refresh", CpuPreset::kSkylakeX,
       [](Tamber_Sim::Machine&, FakeClock& clock) { clock.status = Tamber_ICCS::kClockFailed; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(c.preset);
    Tamber_ICCS::SetProcessorClockForTesting(&clock_);
    clock_.status = Tamber_ICCS::kClockOk;
    c.arrange(machine(), clock_);
    MakeGroup(c.clock_only ? 8 : 10);
    IntelCPU& cpu = Intel();
    const size_t cores = cpu.GetCoreClocks().size();
    for (unsigned core = 0; core < cores; ++core) PokeCore(0x198, core, 30 + core);  // Nehalem: bits 7:0
    if (c.preset != CpuPreset::kNehalem)
      for (unsigned core = 0; core < cores; ++core) PokeCore(0x198, core, (30 + core) << 8);
    // Two samples a second apart measure the counter's frequency.
    for (int tick = 0; tick < 2; ++tick) {
      machine().clock().AdvanceMilliseconds(1000);
      cpu.Update();
    }
    if (c.clock_only) cpu.RefreshClockSensors();
    ASSERT_GT(cpu.GetTscFrequency(), 0.0);
    ASSERT_GT(cpu.GetTscMultiplier(), 0.0);
    const float bus = static_cast<float>(cpu.GetTscFrequency() / cpu.GetTscMultiplier());
    std::vector<float> expected;
    for (unsigned core = 0; core < cores; ++core) expected.push_back(static_cast<float>(30 + core) * bus);
    EXPECT_EQ(Values(cpu.GetCoreClocks()), expected);
    EXPECT_EQ(cpu.GetBusSpeed()->GetValue(), bus);
    EXPECT_TRUE(Active(cpu.GetBusSpeed()));
  }
  Tamber_ICCS::SetProcessorClockForTesting(&clock_);
}

TEST_F(IntelRefreshTest, AFailedCoreReadsTheCounterFrequencyAndTheOthersReadTheirOwnCores) {
  Install(CpuPreset::kSkylake)->SetBaseClockKhz(100000);
  for (unsigned core = 0; core < 4; ++core) PokeCore(0x198, core, 0x2E14'0000'2800ull + core * 0x100);
  MakeGroup(11);
  IntelCPU& cpu = Intel();
  machine().clock().AdvanceMilliseconds(1000);
  // Core 1 (core id 1) is on logical processors 2 and 3.
  machine().faults().FailMsrRead(0x198, 2);
  machine().log().Clear();
  cpu.Update();
  const float tsc = static_cast<float>(cpu.GetTscFrequency());
  EXPECT_FLOAT_EQ(tsc, 4000.0f);
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>{4000.0f, tsc, 4200.0f, 4300.0f}));
  // Clocks and then voltage identifiers, each read on its core's processors.
  EXPECT_EQ(ReadsOn(0x198), (std::vector<unsigned>{0, 2, 4, 6, 0, 2, 4, 6}));
  const float vid = 0x2E14 / 8192.0f;
  EXPECT_EQ(Values(cpu.GetCoreVoltages()), (std::vector<float>{vid, 0, vid, vid}));
  EXPECT_FLOAT_EQ(vid, 1.43994141f);
}

// "CPU Core #n" is the n-th core of the package: sensor i, its clock and its
// voltage read the registers of core id i, whatever the processor numbering
// and the order of the group's cores array.
TEST_F(IntelRefreshTest, SensorIReadsCoreIdIWhateverTheNumbering) {
  struct Case {
    const char* what;
    CpuPresetOptions options;
    std::vector<unsigned> expected_cpus;  // the processor each core is read on
  };
  const Case cases[] = {
      {"Windows numbering", CpuPresetOptions(), {0, 2, 4, 6, 8, 10}},
      {"Linux numbering", CpuPresetOptions().WithNumbering(Tamber_Sim::Numbering::kSiblingsApart), {0, 1, 2, 3, 4, 5}},
      {"one thread per core", CpuPresetOptions().WithThreadsPerCore(1), {0, 1, 2, 3, 4, 5}},
      {"eight cores, Linux numbering",
       CpuPresetOptions().WithCores(8).WithNumbering(Tamber_Sim::Numbering::kSiblingsApart),
       {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(CpuPreset::kCoffeeLake, c.options);
    const size_t cores = c.expected_cpus.size();
    // Core id k runs at ratio 30 + k and asks for (4096 + 64 k) / 8192 V.
    for (unsigned k = 0; k < cores; ++k) PokeCore(0x198, k, uint64_t{4096 + 64 * k} << 32 | (30 + k) << 8);
    MakeGroup();
    machine().clock().AdvanceMilliseconds(1000);
    machine().log().Clear();
    Intel().Update();
    EXPECT_EQ(ReadsOn(0x19C), c.expected_cpus);
    std::vector<float> temperatures, clocks, volts;
    const float bus = Intel().GetBusSpeed()->GetValue();
    ASSERT_GT(bus, 99.0f);
    // The recorded i7-8700K's cores read 32 °C plus their core id.
    for (unsigned k = 0; k < cores; ++k) {
      temperatures.push_back(32.0f + static_cast<float>(k));
      clocks.push_back(static_cast<float>(30 + k) * bus);
      volts.push_back(static_cast<float>(4096 + 64 * k) / 8192.0f);
    }
    EXPECT_EQ(Values(Intel().GetCoreTemperatures()), temperatures);
    EXPECT_EQ(Values(Intel().GetCoreClocks()), clocks);
    EXPECT_EQ(Values(Intel().GetCoreVoltages()), volts);
    std::vector<unsigned> twice = c.expected_cpus;
    twice.insert(twice.end(), c.expected_cpus.begin(), c.expected_cpus.end());
    EXPECT_EQ(ReadsOn(0x198), twice);
  }
}

TEST_F(IntelRefreshTest, SkylakeXOnABoardClockChip) {
  Install(CpuPreset::kSkylakeX);
  for (unsigned core = 0; core < 6; ++core) PokeCore(0x198, core, 0x2C00);
  MakeGroup(8);
  IntelCPU& cpu = Intel();
  // The constructor's first refresh was the clock-only one.
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>(6, 4400.0f)));
  EXPECT_EQ(cpu.GetBusSpeed()->GetValue(), 100.0f);
  // Uncore from the ring ratio limit, MSR 0x620.
  uint64_t ring = 0;
  ASSERT_TRUE(machine().processors().ReadMsr(0, 0x620, ring));
  EXPECT_EQ(cpu.GetUncoreFrequency()->GetValue(), static_cast<float>(ring & 0x7F) * 100.0f);

  // The regular refresh leaves the clocks alone.
  for (unsigned core = 0; core < 6; ++core) PokeCore(0x198, core, 0x3000);
  machine().log().Clear();
  cpu.Update();
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>(6, 4400.0f)));
  cpu.RefreshClockSensors();
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>(6, 4800.0f)));
}

// The regular refresh leaves the clocks of a Skylake-X on boards 7 to 9 to
// the clock-only refresh, so a read that failed there at start-up would
// leave them wrong until the next ratio change: the regular refresh makes
// the clock-only one again until it is complete, and then no more.
TEST_F(IntelRefreshTest, AnIncompleteStartUpClockRefreshIsMadeAgainUntilItIsComplete) {
  struct Case {
    const char* what;
    // The failure while the processor is made, and its end.
    std::function<void(Tamber_Sim::Machine&, Tamber_Sim::RegisterMapSlave&)> fail, recover;
    std::vector<float> clocks_at_start;
    bool uncore_at_start;
  };
  const float k = 4400.0f;
  const Case cases[] = {
      {"a failed performance-status read on the first core",
       [](Tamber_Sim::Machine& m, Tamber_Sim::RegisterMapSlave&) { m.faults().FailMsrRead(0x198, 0); },
       [](Tamber_Sim::Machine& m, Tamber_Sim::RegisterMapSlave&) { m.faults().msr_read.Add({0x198, 0}, 0); },
       {0, k, k, k, k, k}, true},
      // A chip that failed is not asked again in the pass: its cores take
      // the measured bus clock, 0 before the counter has been measured.
      {"the clock chip not answering its first block read",
       [](Tamber_Sim::Machine&, Tamber_Sim::RegisterMapSlave& chip) { chip.FailNoAck(Tamber_Sim::RegisterMapSlave::kAnyCommand, 1); },
       [](Tamber_Sim::Machine&, Tamber_Sim::RegisterMapSlave&) {}, {0, 0, 0, 0, 0, 0}, false},
      {"the clock chip not answering at all",
       [](Tamber_Sim::Machine&, Tamber_Sim::RegisterMapSlave& chip) { chip.FailNoAck(); },
       [](Tamber_Sim::Machine&, Tamber_Sim::RegisterMapSlave& chip) { chip.ClearFaults(); },
       {0, 0, 0, 0, 0, 0}, false},
      {"the SMBus held by another program",
       [](Tamber_Sim::Machine& m, Tamber_Sim::RegisterMapSlave&) {
         m.mutexes().HoldByOtherProgram(Tamber_Hardware::SMBus::kMutexName);
       },
       [](Tamber_Sim::Machine& m, Tamber_Sim::RegisterMapSlave&) {
         m.mutexes().ReleaseByOtherProgram(Tamber_Hardware::SMBus::kMutexName);
       },
       {0, 0, 0, 0, 0, 0}, false},
      {"the multiplier unread",
       [](Tamber_Sim::Machine& m, Tamber_Sim::RegisterMapSlave&) { m.faults().FailMsrRead(0xCE); },
       [](Tamber_Sim::Machine& m, Tamber_Sim::RegisterMapSlave&) { m.faults().Clear(); }, {0, 0, 0, 0, 0, 0},
       false},
      {"a failed ring ratio limit read",
       [](Tamber_Sim::Machine& m, Tamber_Sim::RegisterMapSlave&) { m.faults().FailMsrRead(0x620); },
       [](Tamber_Sim::Machine& m, Tamber_Sim::RegisterMapSlave&) { m.faults().msr_read.Add({0x620, Tamber_Sim::kAnyCpu}, 0); },
       {k, k, k, k, k, k}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(CpuPreset::kSkylakeX);
    // The board's own clock chip on the SMBus, as the start-up finds it.
    Tamber_ICCS::SetProcessorClockForTesting(nullptr);
    Tamber_Sim::SmbusHostController& host = Tamber_Sim::AttachSmbusController(machine());
    ASSERT_EQ(Tamber_Sim::AttachBoardClock(machine(), host, 8), Tamber_Sim::BoardClockSource::kZq12);
    ASSERT_NE(Tamber_Hardware::SMBus::GetInstance(), nullptr);
    auto& chip = dynamic_cast<Tamber_Sim::RegisterMapSlave&>(*host.SlaveAt(0xD2));
    for (unsigned core = 0; core < 6; ++core) PokeCore(0x198, core, 0x2C00);
    uint64_t ring = 0;
    ASSERT_TRUE(machine().processors().ReadMsr(0, 0x620, ring));

    c.fail(machine(), chip);
    MakeGroup(8);
    c.recover(machine(), chip);
    IntelCPU& cpu = Intel();
    EXPECT_EQ(Values(cpu.GetCoreClocks()), c.clocks_at_start);
    EXPECT_EQ(Active(cpu.GetUncoreFrequency()), c.uncore_at_start);

    // The first try again is a tick later.
    machine().clock().AdvanceMilliseconds(1000);
    cpu.Update();
    EXPECT_EQ(Values(cpu.GetCoreClocks()), std::vector<float>(6, k));
    EXPECT_EQ(cpu.GetBusSpeed()->GetValue(), 100.0f);
    EXPECT_TRUE(Active(cpu.GetUncoreFrequency()));
    EXPECT_EQ(cpu.GetUncoreFrequency()->GetValue(), static_cast<float>(ring & 0x7F) * 100.0f);

    // Complete now: the regular refresh leaves the clocks alone again and
    // reads the performance status only for the voltage identifiers.
    for (unsigned core = 0; core < 6; ++core) PokeCore(0x198, core, 0x3000);
    machine().log().Clear();
    host.ClearTransactions();
    machine().clock().AdvanceMilliseconds(1000);
    cpu.Update();
    EXPECT_EQ(Values(cpu.GetCoreClocks()), std::vector<float>(6, k));
    EXPECT_EQ(ReadsOn(0x198).size(), 6u);
    EXPECT_TRUE(ReadsOn(0x620).empty());
    EXPECT_EQ(host.transaction_count(), 0u);
    // A fresh machine for the next case (its own SMBus).
    TearDown();
    SetUp();
  }
}

// Each failed ask of a clock chip can cost a bus wait: within one pass a
// generator that failed is not asked again, and the remaining cores take
// the bus clock of the pass so far, else the measured one. A generator that
// answers is asked for every core.
TEST_F(IntelRefreshTest, AClockGeneratorThatFailedIsAskedOnceAPass) {
  struct Case {
    const char* what;
    CpuPreset preset;
    int board;
    bool clock_only;
  };
  const Case cases[] = {
      {"regular refresh", CpuPreset::kIvyBridge, 30, false},
      {"clock-only refresh", CpuPreset::kSkylakeX, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(c.preset);
    Tamber_ICCS::SetProcessorClockForTesting(&clock_);
    clock_.status = Tamber_ICCS::kClockOk;
    MakeGroup(c.board);
    IntelCPU& cpu = Intel();
    const size_t cores = cpu.GetCoreClocks().size();
    ASSERT_GT(cores, 1u);
    for (unsigned core = 0; core < cores; ++core) PokeCore(0x198, core, 0x2200);
    // The regular refresh measures the counter's frequency; the clock-only
    // one, which does not, follows it.
    const auto pass = [&] {
      machine().clock().AdvanceMilliseconds(1000);
      if (c.clock_only) cpu.Update();
      clock_.reads = 0;
      if (c.clock_only)
        cpu.RefreshClockSensors();
      else
        cpu.Update();
    };
    pass();
    pass();  // the counter's frequency measured
    EXPECT_EQ(clock_.reads, static_cast<int>(cores));
    EXPECT_EQ(Values(cpu.GetCoreClocks()), std::vector<float>(cores, 3400.0f));

    clock_.status = Tamber_ICCS::kClockFailed;
    pass();
    EXPECT_EQ(clock_.reads, 1);
    const float measured = static_cast<float>(cpu.GetTscFrequency() / cpu.GetTscMultiplier());
    ASSERT_GT(measured, 0.0f);
    EXPECT_EQ(Values(cpu.GetCoreClocks()), std::vector<float>(cores, 34.0f * measured));
    EXPECT_EQ(cpu.GetBusSpeed()->GetValue(), measured);
  }
}

// An incomplete clock-only refresh of a Skylake-X on boards 7 to 9 is made
// again by the regular refresh after 1, 2, 4, ... ticks, at most 64 apart;
// one that is complete starts the intervals again from 1.
TEST_F(IntelRefreshTest, AnIncompleteClockRefreshIsTriedAgainAfterGrowingIntervals) {
  Install(CpuPreset::kSkylakeX);
  for (unsigned core = 0; core < 6; ++core) PokeCore(0x198, core, 0x2C00);
  clock_.status = Tamber_ICCS::kClockFailed;
  MakeGroup(8);
  IntelCPU& cpu = Intel();
  // The ticks (counted from 1) on which the clock generator is asked.
  const auto asked_on = [&](int ticks) {
    std::vector<int> asked;
    for (int tick = 1; tick <= ticks; ++tick) {
      clock_.reads = 0;
      machine().clock().AdvanceMilliseconds(1000);
      cpu.Update();
      if (clock_.reads != 0) asked.push_back(tick);
    }
    return asked;
  };
  EXPECT_EQ(asked_on(400), (std::vector<int>{1, 3, 7, 15, 31, 63, 127, 191, 255, 319, 383}));

  // The chip answers again: it is read at the next try (tick 447) and not
  // after that.
  clock_.status = Tamber_ICCS::kClockOk;
  EXPECT_EQ(asked_on(200), (std::vector<int>{47}));
  EXPECT_EQ(cpu.GetBusSpeed()->GetValue(), 100.0f);
  EXPECT_EQ(Values(cpu.GetCoreClocks()), std::vector<float>(6, 4400.0f));

  // A ratio change's clock refresh that fails is tried again a tick later.
  clock_.status = Tamber_ICCS::kClockFailed;
  cpu.RefreshClockSensors();
  EXPECT_EQ(asked_on(10), (std::vector<int>{1, 3, 7}));
}

TEST_F(IntelRefreshTest, ClockOnlyRefreshDoesNothingOnBoardTwo) {
  Install(CpuPreset::kSkylakeX);
  MakeGroup(2);
  clock_.reads = 0;
  machine().log().Clear();
  Intel().RefreshClockSensors();
  EXPECT_TRUE(ReadsOn(0x198).empty());
  EXPECT_EQ(clock_.reads, 0);
}

TEST_F(IntelRefreshTest, ACoreBelowEveryCachedRatioIsReReadABoundedNumberOfTimes) {
  Install(CpuPreset::kSkylakeX);
  for (unsigned core = 0; core < 6; ++core) PokeCore(0x198, core, 0x2E00);
  PokeCore(0x198, 5, 0x0C00);  // core id 5 (on processor 10) never rises
  MakeGroup(8);
  IntelCPU& cpu = Intel();
  std::vector<int32_t>& ratios = cpu.GetCoreRatios(Tamber_Hardware::ValueSource::Cached);
  std::fill(ratios.begin(), ratios.end(), 45);
  machine().log().Clear();
  cpu.RefreshClockSensors();
  const std::vector<unsigned> reads = ReadsOn(0x198);
  EXPECT_EQ(std::count(reads.begin(), reads.end(), 10u), 1 + IntelCPU::kMaxClockRereads);
  EXPECT_EQ(reads.size(), 5u + 1 + IntelCPU::kMaxClockRereads);
  // The core shows the clock of the last ratio it read.
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>{4600, 4600, 4600, 4600, 4600, 1200}));
}

// Only a ratio below every cached ratio means the core has not risen yet: a
// ratio between them is read once.
TEST_F(IntelRefreshTest, ARatioBetweenTheCachedRatiosIsReadOnce) {
  Install(CpuPreset::kSkylakeX);
  for (unsigned core = 0; core < 6; ++core) PokeCore(0x198, core, 0x2A00);  // 42
  MakeGroup(8);
  IntelCPU& cpu = Intel();
  std::vector<int32_t>& ratios = cpu.GetCoreRatios(Tamber_Hardware::ValueSource::Cached);
  ratios.assign(ratios.size(), 45);
  ratios[1] = 40;
  machine().log().Clear();
  cpu.RefreshClockSensors();
  EXPECT_EQ(ReadsOn(0x198).size(), 6u);
  EXPECT_EQ(Values(cpu.GetCoreClocks()), (std::vector<float>(6, 4200.0f)));
}

// The clock-only refresh reads nothing without a time-stamp counter or
// without the counter's multiplier.
TEST_F(IntelRefreshTest, ClockOnlyRefreshNeedsTheCounterAndItsMultiplier) {
  for (const bool without_counter : {true, false}) {
    SCOPED_TRACE(without_counter ? "no time-stamp counter" : "no multiplier");
    Install(CpuPreset::kSkylakeX);
    if (without_counter) {
      for (unsigned cpu = 0; cpu < machine().processors().Count(); ++cpu) {
        Tamber_Platform::CpuidRegisters leaf1;
        ASSERT_TRUE(machine().processors().Cpuid(cpu, 1, 0, leaf1));
        leaf1.edx &= ~(1u << 4);
        machine().processors().OverrideCpuid(cpu, 1, 0, leaf1);
      }
    } else {
      machine().faults().FailMsrRead(0xCE);
    }
    MakeGroup(8);
    IntelCPU& cpu = Intel();
    ASSERT_TRUE(without_counter ? !cpu.HasTsc() : cpu.GetTscMultiplier() == 0.0);
    clock_.reads = 0;
    machine().log().Clear();
    cpu.RefreshClockSensors();
    EXPECT_TRUE(ReadsOn(0x198).empty());
    EXPECT_EQ(clock_.reads, 0);
  }
}

// Each voltage read comes 1 ms after the previous one: a refresh sleeps 1 ms
// per core.
TEST_F(IntelRefreshTest, EachVoltageReadWaitsAMillisecond) {
  for (const size_t cores : {4u, 6u, 10u}) {
    SCOPED_TRACE(cores);
    Install(CpuPreset::kCoffeeLake, CpuPresetOptions().WithCores(static_cast<unsigned>(cores)));
    MakeGroup();
    const uint64_t slept = machine().clock().SleptMilliseconds();
    Intel().Update();
    EXPECT_EQ(machine().clock().SleptMilliseconds() - slept, cores);
  }
}

TEST_F(IntelRefreshTest, ClocksNeedACounterMultiplier) {
  Install(CpuPreset::kCoffeeLake);
  machine().faults().FailMsrRead(0xCE);
  MakeGroup();
  EXPECT_EQ(Intel().GetTscMultiplier(), 0.0);
  machine().log().Clear();
  Intel().Update();
  // Only the voltage reads remain.
  EXPECT_EQ(ReadsOn(0x198).size(), 6u);
  EXPECT_FALSE(Active(Intel().GetBusSpeed()));
}

}  // namespace
}  // namespace Tamber::Testing

// The Intel processor's ratios and turbo on the simulated presets: the
// register sequence of each microarchitecture, the start-up reading and
// restore, the all-core, ring and turbo operations, and the turbo groups.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/cpu/turbo_groups.h"
#include "tests/hardware/cpu/intel_ratios_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber::Text::Format;
using Tamber_Hardware::ValueSource;
using Tamber_Hardware_CPU::IntelCPU;
using Tamber_Hardware_CPU::TurboGroups;
using Tamber_Sim::Access;
using Tamber_Sim::AccessKind;
using Tamber_Sim::CpuPreset;
using Tamber_Sim::CpuPresetOptions;
using Tamber_Sim::Numbering;

// Fills groups 0, 1, … in the order of the pairs. Any group past the pairs keeps the value
// TurboGroups default-constructs.
TurboGroups Groups(std::initializer_list<std::pair<int, int>> pairs) {
  TurboGroups groups;
  size_t g = 0;
  for (auto [ratio, count] : pairs) groups[g++] = {ratio, count};
  return groups;
}

// --- The register sequence of each microarchitecture ----------------------

struct SequenceCase {
  const char* name;
  CpuPreset preset;
  CpuPresetOptions options;
  uint64_t ratio_limit_counts;  // MSR 0x1AE at construction (Skylake-X)
  std::vector<int32_t> ratios;
  // When set, a pointer to these groups is passed to SetCoreRatios; when empty, nullptr is passed.
  std::optional<TurboGroups> groups;
  bool result;
  std::vector<std::string> writes;
  // Counts only the simulated clock's sleep during SetCoreRatios, measured from just before the
  // call.
  uint64_t slept_ms;
};

TEST_F(IntelRatiosTest, SetCoreRatiosWritesEachMicroarchitecturesSequence) {
  // Byte k of MSR 0x1AD holds core k's ratio, counting from the low end. Haswell-E's {40, 40, 39,
  // 39, 38, 38} becomes 0x28, 0x28, 0x27, 0x27, 0x26, 0x26, read as 0x262627272828. The cpuN in a
  // mailbox entry is the first thread of each core: 0, 2, 4, 6 when threads are numbered core by
  // core, and 0 to 3 when siblings are numbered apart. In Skylake-X group mode, 0x1AD holds the
  // distinct ratios 45, 44, 43 and 0x1AE holds the cumulative core counts 2, 4, 6, followed by 7
  // to 11 for the unused groups.
  const SequenceCase cases[] = {
      {"Haswell-E: commit on 0x1AF, IA ratio 80, a pause, then ratio[0]",
       CpuPreset::kHaswellE,
       {},
       0,
       {40, 40, 39, 39, 38, 38},
       {},
       true,
       {"msr 1AD=262627272828", "msr 1AF=8000000000002222", "mb 11/0 r=80 cpu0", "mb 11/0 r=40 cpu0"},
       500},
      {"Ivy Bridge-E: commit on 0x1AE, then the all-core ratio",
       CpuPreset::kIvyBridgeE,
       {},
       0,
       {44, 44, 43, 43, 42, 42},
       {},
       true,
       {"msr 1AD=2A2A2B2B2C2C", "msr 1AE=8000000000000000", "pci FF50:D8=2C"},
       0},
      {"Broadwell-E with 8 cores: no 0x1AE, the IA ratio raised to ratio[0]",
       CpuPreset::kBroadwellE,
       CpuPresetOptions{}.WithCores(8),
       0,
       {42, 42, 42, 42, 41, 41, 41, 41},
       {},
       true,
       {"msr 1AD=292929292A2A2A2A", "mb 11/0 r=42 cpu0"},
       0},
      {"Broadwell-E with 10 cores: cores 8 and 9 in 0x1AE",
       CpuPreset::kBroadwellE,
       CpuPresetOptions{}.WithCores(10),
       0,
       {42, 42, 42, 42, 41, 41, 41, 41, 40, 39},
       {},
       true,
       {"msr 1AD=292929292A2A2A2A", "msr 1AE=2728", "mb 11/0 r=42 cpu0"},
       0},
      {"Skylake 4 cores, 8 threads: the IA ratio on each core's first thread",
       CpuPreset::kSkylake,
       {},
       0,
       {42, 42, 41, 40},
       {},
       true,
       {"msr 1AD=28292A2A", "mb 11/0 r=42 cpu0", "mb 11/0 r=42 cpu2", "mb 11/0 r=41 cpu4", "mb 11/0 r=40 cpu6"},
       0},
      {"Skylake numbered thread by thread: core k is still core k",
       CpuPreset::kSkylake,
       CpuPresetOptions{}.WithNumbering(Numbering::kSiblingsApart),
       0,
       {42, 42, 41, 40},
       {},
       true,
       {"msr 1AD=28292A2A", "mb 11/0 r=42 cpu0", "mb 11/0 r=42 cpu1", "mb 11/0 r=41 cpu2", "mb 11/0 r=40 cpu3"},
       0},
      {"a 6-core, 6-thread part: every core, none skipped",
       CpuPreset::kCoffeeLake,
       CpuPresetOptions{}.WithThreadsPerCore(1),
       0,
       {47, 46, 45, 44, 43, 43},
       {},
       true,
       {"msr 1AD=2B2B2C2D2E2F", "mb 11/0 r=47 cpu0", "mb 11/0 r=46 cpu1", "mb 11/0 r=45 cpu2", "mb 11/0 r=44 cpu3",
        "mb 11/0 r=43 cpu4", "mb 11/0 r=43 cpu5"},
       0},
      {"Coffee Lake 6 cores, 12 threads",
       CpuPreset::kCoffeeLake,
       {},
       0,
       {47, 46, 45, 44, 43, 43},
       {},
       true,
       {"msr 1AD=2B2B2C2D2E2F", "mb 11/0 r=47 cpu0", "mb 11/0 r=46 cpu2", "mb 11/0 r=45 cpu4", "mb 11/0 r=44 cpu6",
        "mb 11/0 r=43 cpu8", "mb 11/0 r=43 cpu10"},
       0},
      {"Skylake-X per-core: 0x1AD = 0, the per-core limits, then every byte the highest",
       CpuPreset::kSkylakeX,
       {},
       0,
       {45, 44, 43, 43, 42, 41},
       {},
       true,
       {"msr 1AD=0", "mb 1D/0 r=45 cpu0", "mb 1D/0 r=44 cpu2", "mb 1D/0 r=43 cpu4", "mb 1D/0 r=43 cpu6",
        "mb 1D/0 r=42 cpu8", "mb 1D/0 r=41 cpu10", "msr 1AD=2D2D2D2D2D2D2D2D"},
       0},
      {"Skylake-X group mode: ratios, counts, the IA ratios, the per-core limits",
       CpuPreset::kSkylakeX,
       {},
       0x0402,
       {45, 45, 44, 44, 43, 43},
       Groups({{45, 2}, {44, 4}, {43, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11}}),
       true,
       {"msr 1AD=2B2C2D", "msr 1AE=B0A090807060402", "mb 11/0 r=45 cpu0", "mb 11/0 r=45 cpu2", "mb 11/0 r=44 cpu4",
        "mb 11/0 r=44 cpu6", "mb 11/0 r=43 cpu8", "mb 11/0 r=43 cpu10", "mb 1D/0 r=45 cpu0", "mb 1D/0 r=45 cpu2",
        "mb 1D/0 r=44 cpu4", "mb 1D/0 r=44 cpu6", "mb 1D/0 r=43 cpu8", "mb 1D/0 r=43 cpu10"},
       0},
      {"Haswell: no all-core path of its own beyond MCHBAR",
       CpuPreset::kHaswell,
       {},
       0,
       {39, 39, 38, 37},
       {},
       true,
       {"msr 1AD=25262727", "mem FED15990=27"},
       0},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before the processor is built, because Skylake-X reads its mode from MSR 0x1AE at
    // construction: 0 selects per-core mode and 0x0402 selects group mode.
    before_build = [&] {
      if (c.preset == CpuPreset::kSkylakeX) Poke(0x1AE, c.ratio_limit_counts);
    };
    IntelCPU& cpu = Build(c.preset, c.options);
    // The case replaces the cached vector wholesale, so it must already have one entry per core;
    // otherwise the per-core key checks below would index past c.ratios.
    ASSERT_EQ(cpu.GetCoreRatios(ValueSource::Cached).size(), c.ratios.size());
    // GetCoreRatios(Cached) returns a reference, so this assignment sets the ratios that
    // SetCoreRatios sends.
    cpu.GetCoreRatios(ValueSource::Cached) = c.ratios;
    const uint64_t slept = machine().clock().SleptMilliseconds();
    EXPECT_EQ(cpu.SetCoreRatios(1, c.groups ? &*c.groups : nullptr), c.result);
    // No worker may still be running when SetCoreRatios returns in any of these cases.
    EXPECT_EQ(cpu.PendingRatioWorkers(), 0u);
    EXPECT_EQ(Writes(c.preset != CpuPreset::kBroadwellE), c.writes);
    EXPECT_EQ(machine().clock().SleptMilliseconds() - slept, c.slept_ms);
    // The ratios sent are saved, except by Skylake-X in per-core mode.
    const bool saves = !(c.preset == CpuPreset::kSkylakeX && c.ratio_limit_counts == 0);
    for (size_t core = 0; core < c.ratios.size(); ++core) {
      const std::string key = Format("/intelcpu/0/CoreRatio/%d", static_cast<int>(core));
      EXPECT_EQ(settings_.GetString(key, "none"), saves ? Format("%d", c.ratios[core]) : "none") << key;
    }
    group_.reset();
  }
}

TEST_F(IntelRatiosTest, NothingIsWrittenWhenTheLimitsAreNotProgrammable) {
  // Clearing bit 28 of MSR 0xCE before the build leaves the limits not programmable. SetCoreRatios
  // must then fail before it makes any MSR write.
  before_build = [&] { Poke(0xCE, Peek(0xCE) & ~(uint64_t{1} << 28)); };
  IntelCPU& cpu = Build(CpuPreset::kCoffeeLake);
  EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_TRUE(Writes().empty());
  EXPECT_TRUE(machine().log().Entries({AccessKind::kMsrWrite}).empty());
}

TEST_F(IntelRatiosTest, ARatioOutsideItsByteIsRefusedWithNothingWrittenOrSaved) {
  IntelCPU& cpu = Build(CpuPreset::kSkylake);
  // 256 does not fit a byte and -1 is below zero. The ring ratio 128 fits a byte but not the seven
  // bits 6:0 it is written to in MSR 0x620. Each is refused before anything is written or saved.
  cpu.GetCoreRatios(ValueSource::Cached) = {42, 42, 256, 40};
  EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
  cpu.GetCoreRatios(ValueSource::Cached) = {42, 42, -1, 40};
  EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_FALSE(cpu.SetRingRatio(128));
  EXPECT_TRUE(machine().log().Entries({AccessKind::kMsrWrite}).empty());
  EXPECT_FALSE(settings_.Contains("/intelcpu/0/CoreRatio/0"));
  EXPECT_FALSE(settings_.Contains("/intelcpu/0/RingRatio"));
}

TEST_F(IntelRatiosTest, APerCoreLoopSucceedsOnlyWhenEveryCoreWasWritten) {
  IntelCPU& cpu = Build(CpuPreset::kSkylake);
  cpu.GetCoreRatios(ValueSource::Cached) = {42, 42, 41, 40};
  // The first core's mailbox refuses; the last core's answers.
  machine().faults().FailMsrWrite(0x150, 0, Tamber_Sim::kAlways);
  EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_EQ(Writes().back(), "mb 11/0 r=40 cpu6");
}

TEST_F(IntelRatiosTest, TheProcessAffinityIsGivenBackOnEveryWayOut) {
  IntelCPU& cpu = Build(CpuPreset::kSkylake);
  // SetCoreRatios changes the process affinity while it runs. On both the successful path and the
  // failing path, the mask must be 0x7F again afterwards.
  ASSERT_TRUE(machine().affinity().SetProcessMask(0x7F));
  cpu.GetCoreRatios(ValueSource::Cached) = {42, 42, 41, 40};
  EXPECT_TRUE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_EQ(machine().affinity().ProcessMask(), 0x7Fu);
  // A mailbox that fails part-way.
  machine().faults().FailMsrRead(0x150, 4, Tamber_Sim::kAlways);
  EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_EQ(machine().affinity().ProcessMask(), 0x7Fu);
}

TEST_F(IntelRatiosTest, EveryThreadOfACoreGetsTheCoresTargetRatio) {
  for (Numbering numbering : {Numbering::kCoreByCore, Numbering::kSiblingsApart}) {
    IntelCPU& cpu = Build(CpuPreset::kSkylake, CpuPresetOptions{}.WithNumbering(numbering));
    cpu.GetCoreRatios(ValueSource::Cached) = {45, 44, 43, 42};
    cpu.SetCoreRatios(0, nullptr);
    for (const auto& lp : machine().processors().topology().Processors())
      EXPECT_EQ(Peek(0x199, lp.index) >> 8 & 0xFF, 45u - lp.core) << "processor " << lp.index;
    group_.reset();
  }
}

TEST_F(IntelRatiosTest, BroadwellEWorkersRaiseEveryCoresRatioLimitOnItsFirstThread) {
  // Install and MakeGroup are separate here so that the mailbox word can be set before the
  // processor group starts.
  Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kBroadwellE, CpuPresetOptions{}.WithCores(8));
  mailbox->SetCoreRatioLimitWord(0x1234500);
  MakeGroup();
  IntelCPU& cpu = Intel();
  machine().log().Clear();
  EXPECT_TRUE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_EQ(cpu.PendingRatioWorkers(), 0u);
  std::vector<unsigned> processors;
  for (const Access& a : machine().log().Entries({AccessKind::kMsrWrite}))
    if (a.target == 0x150 && (a.value >> 32 & 0xFF) == 0x1D) processors.push_back(a.cpu);
  std::sort(processors.begin(), processors.end());
  // These are the first threads of the eight cores. Sorting removes the order in which the workers
  // happened to run.
  EXPECT_EQ(processors, (std::vector<unsigned>{0, 2, 4, 6, 8, 10, 12, 14}));
  // Each worker changes only the low byte of the word, from 0x00 to 0x50, and keeps the rest:
  // 0x1234500 becomes 0x1234550.
  for (unsigned core = 0; core < 8; ++core) EXPECT_EQ(mailbox->CoreRatioLimitWord(0, core), 0x1234550u);
}

TEST_F(IntelRatiosTest, AWorkerThatDoesNotEndKeepsTheOtherTransactionsOffItsProcessor) {
  Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kBroadwellE, CpuPresetOptions{}.WithCores(8));
  mailbox->SetCoreRatioLimitWord(0x1234500);
  MakeGroup();
  IntelCPU& cpu = Intel();
  // Every worker's processor is busy with its ratio-limit read.
  mailbox->HoldCommand(0x1C);
  IntelCPU::SetRatioWorkerWaitForTesting(0);
  // The destructor releases the held command and restores the wait even if an assertion ends the
  // test early. This keeps later tests from starting with a blocked mailbox or a zero wait.
  struct Release {
    Tamber_Sim::OcMailbox* mailbox;
    ~Release() {
      mailbox->ReleaseHeldCommand();
      IntelCPU::SetRatioWorkerWaitForTesting(IntelCPU::kRatioWorkerWaitMs);
    }
  } release{mailbox};
  machine().log().Clear();

  // The IA ratio on processor 0 cannot be checked: the operation fails
  // rather than interleave with the worker there.
  EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_EQ(cpu.PendingRatioWorkers(), 8u);
  // While workers hold processor 0, a hardware ring-ratio read returns 0 rather than reach the
  // mailbox there.
  EXPECT_EQ(cpu.GetRingRatio(ValueSource::Hardware), 0u);
  EXPECT_FALSE(cpu.SetRingRatio(30));
  // A second call starts no second worker on a busy processor.
  EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
  EXPECT_EQ(cpu.PendingRatioWorkers(), 8u);
  // While the workers are held, no MSR 0x150 write happens at all: no IA ratio is written and no
  // second worker starts.
  for (const Access& a : machine().log().Entries({AccessKind::kMsrWrite}))
    EXPECT_NE(a.target, 0x150u) << a.ToString();

  // Once released, the held workers finish their writes. Every core's word then shows the raised
  // value, and a fresh call succeeds.
  mailbox->ReleaseHeldCommand();
  IntelCPU::SetRatioWorkerWaitForTesting(IntelCPU::kRatioWorkerWaitMs);
  EXPECT_EQ(cpu.PendingRatioWorkers(), 0u);
  for (unsigned core = 0; core < 8; ++core) EXPECT_EQ(mailbox->CoreRatioLimitWord(0, core), 0x1234550u);
  EXPECT_TRUE(cpu.SetCoreRatios(0, nullptr));
}

// Broadwell-E: SetCoreRatios waits (bounded) for its workers and fails when
// a core's ratio limit was not raised, whatever stopped it; the other writes
// are made all the same.
TEST_F(IntelRatiosTest, BroadwellEFailsWhenACoresRatioLimitWasNotRaised) {
  using Tamber_Sim::OcMailbox;
  constexpr uint32_t kLimitWord = 0x1234500, kRaisedWord = 0x1234550;
  struct Case {
    const char* name;
    std::function<void(IntelCPU&, OcMailbox&)> fault;
    int core_left;          // the core whose limit stays; -1: none or any one
    unsigned raised_cores;  // once every worker has ended
    bool ia_raised;
  };
  // Core 2's first thread is processor 4, which is why the faults use processor 4. The mask 0xFFFF
  // & ~0x30 removes processors 4 and 5, both threads of core 2. raised_cores is 7 when core 2's
  // limit stays for good. It is 8 when core 2's worker was only late, because after the release
  // that worker still ends and writes.
  const Case cases[] = {
      {"a worker's ratio-limit read is refused",
       [](IntelCPU&, OcMailbox& mailbox) { mailbox.ForceStatus(0x1C, OcMailbox::kStatusUnsupported); }, -1, 7, true},
      {"a worker's ratio-limit write is refused",
       [](IntelCPU&, OcMailbox& mailbox) { mailbox.ForceStatus(0x1D, OcMailbox::kStatusLocked); }, -1, 7, true},
      {"the mailbox of core 2 does not answer",
       [this](IntelCPU&, OcMailbox&) { machine().faults().FailMsrRead(0x150, 4); }, 2, 7, true},
      {"no worker can be made for core 2",
       [this](IntelCPU&, OcMailbox&) { ASSERT_TRUE(machine().affinity().SetProcessMask(0xFFFF & ~0x30u)); }, 2, 7,
       true},
      {"core 2's worker does not end within its wait",
       [](IntelCPU&, OcMailbox& mailbox) { mailbox.HoldCommand(0x1C, 4); }, 2, 8, true},
      {"core 2 is still busy with an earlier call's worker",
       [](IntelCPU& cpu, OcMailbox& mailbox) {
         // An earlier call leaves a held worker on core 2. The word and the IA config are then set
         // back, so the measured call starts from the same state as the other cases.
         mailbox.HoldCommand(0x1C, 4);
         cpu.SetCoreRatios(0, nullptr);
         mailbox.SetCoreRatioLimitWord(kLimitWord);
         mailbox.SetDomainConfig(0, 0x20);
       },
       2, 8, true},
      {"the IA domain's ratio cannot be read",
       [](IntelCPU&, OcMailbox& mailbox) { mailbox.ForceStatus(0x10, OcMailbox::kStatusUnsupported); }, -1, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntelCPU& cpu = Build(CpuPreset::kBroadwellE, CpuPresetOptions{}.WithCores(8));
    // Saved so the case that narrows the process mask can be undone before the next case.
    const uint64_t process_mask = machine().affinity().ProcessMask();
    OcMailbox& mailbox = *mailbox_;
    mailbox.SetCoreRatioLimitWord(kLimitWord);
    mailbox.SetDomainConfig(0, 0x20);  // IA ratio 32, below core 0's
    // Bounds how long SetCoreRatios waits for its workers, so a held worker makes the call fail
    // instead of blocking it.
    IntelCPU::SetRatioWorkerWaitForTesting(200);
    struct Restore {
      OcMailbox& mailbox;
      ~Restore() {
        mailbox.ReleaseHeldCommand();
        IntelCPU::SetRatioWorkerWaitForTesting(IntelCPU::kRatioWorkerWaitMs);
      }
    } restore{mailbox};
    cpu.GetCoreRatios(ValueSource::Cached) = {42, 42, 42, 42, 41, 41, 41, 41};
    c.fault(cpu, mailbox);

    EXPECT_FALSE(cpu.SetCoreRatios(0, nullptr));
    if (c.core_left >= 0) {
      EXPECT_EQ(mailbox.CoreRatioLimitWord(0, static_cast<unsigned>(c.core_left)), kLimitWord);
    }
    // MSR 0x1AD is written in every case: bytes 0x2A for cores 0 to 3 and 0x29 for cores 4 to 7.
    EXPECT_EQ(Peek(0x1AD), 0x292929292A2A2A2Au);
    // The IA ratio is raised from 32 to ratio[0] = 42, except when the IA domain's ratio cannot be
    // read.
    EXPECT_EQ(mailbox.DomainConfig(0, 0, 0) & 0xFF, c.ia_raised ? 42u : 32u);

    mailbox.ReleaseHeldCommand();
    IntelCPU::SetRatioWorkerWaitForTesting(IntelCPU::kRatioWorkerWaitMs);
    EXPECT_EQ(cpu.PendingRatioWorkers(), 0u);
    unsigned raised = 0;
    // Counted after the release and the restored wait, so a worker that was only held has finished
    // its write by now.
    for (unsigned core = 0; core < 8; ++core) raised += mailbox.CoreRatioLimitWord(0, core) == kRaisedWord ? 1 : 0;
    EXPECT_EQ(raised, c.raised_cores);
    machine().faults().Clear();
    ASSERT_TRUE(machine().affinity().SetProcessMask(process_mask));
    group_.reset();
  }
}

// Skylake-X per-core mode: the turbo limit (every byte of MSR 0x1AD the
// highest ratio) is written even when a core's limit was refused, so that
// the 0 written before it does not stay.
TEST_F(IntelRatiosTest, SkylakeXPerCoreModeWritesTheTurboLimitWhateverTheCoresResult) {
  struct Case {
    const char* name;
    std::function<void()> fault;
  };
  const Case cases[] = {
      {"core 2's mailbox refuses", [this] { machine().faults().FailMsrWrite(0x150, 4); }},
      {"every core's limit is locked", [this] { mailbox_->SetLocked(true); }},
      {"the process cannot be moved to the cores", [this] { machine().affinity().RefuseProcessMasks(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A zero in MSR 0x1AE at construction selects per-core mode, which the assertion below
    // confirms as mode 1.
    before_build = [&] { Poke(0x1AE, 0); };
    IntelCPU& cpu = Build(CpuPreset::kSkylakeX);
    before_build = nullptr;
    ASSERT_EQ(cpu.GetPerCoreRatioMode(), 1u);
    // The highest ratio, 45, belongs to core 1 and not core 0, so the final 0x1AD value must come
    // from the highest ratio rather than the first.
    cpu.GetCoreRatios(ValueSource::Cached) = {44, 45, 43, 43, 42, 41};
    c.fault();
    EXPECT_FALSE(cpu.SetCoreRatios(1, nullptr));
    EXPECT_EQ(Peek(0x1AD), 0x2D2D2D2D2D2D2D2Du);
    const std::vector<std::string> writes = Writes();
    ASSERT_FALSE(writes.empty());
    // The first write zeroes 0x1AD before the per-core limits. The last write must replace that
    // zero even on failure.
    EXPECT_EQ(writes.front(), "msr 1AD=0");
    EXPECT_EQ(writes.back(), "msr 1AD=2D2D2D2D2D2D2D2D");
    // Undone by hand here, because the next case builds on the same machine.
    machine().affinity().RefuseProcessMasks(false);
    machine().faults().Clear();
    group_.reset();
  }
}

// --- Ratio limits -----------------------------------------------------------

TEST_F(IntelRatiosTest, RatioLimitsByMicroarchitecture) {
  struct Case {
    CpuPreset preset;
    uint32_t minimum, maximum, one_core;
  };
  // Minimum and one-core limit as the recorded registers hold them.
  const Case cases[] = {
      {CpuPreset::kSandyBridge, 12, 57, 38}, {CpuPreset::kIvyBridgeE, 12, 63, 40},
      {CpuPreset::kHaswell, 8, 80, 39},      {CpuPreset::kSkylakeX, 12, 80, 40},
      {CpuPreset::kCoffeeLake, 8, 83, 47},   {CpuPreset::kNehalem, 12, 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Tamber_Sim::CpuPresetName(c.preset));
    IntelCPU& cpu = Build(c.preset);
    uint32_t minimum = 0, maximum = 0, one_core = 0;
    EXPECT_TRUE(cpu.GetRatioLimits(&minimum, &maximum, &one_core));
    EXPECT_EQ(minimum, c.minimum);
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(one_core, c.one_core);
    group_.reset();
  }
  // A minimum above the maximum gives nothing.
  IntelCPU& cpu = Build(CpuPreset::kCoffeeLake);
  // ORs 90 into the minimum's field, bits 47:40. With Coffee Lake's minimum of 8, 0x08 | 0x5A =
  // 0x5A = 90, which is above the maximum of 83.
  Poke(0xCE, Peek(0xCE) | uint64_t{90} << 40);
  uint32_t minimum = 1, maximum = 2, one_core = 3;
  EXPECT_FALSE(cpu.GetRatioLimits(&minimum, &maximum, &one_core));
  // 1 + 2 + 3: none of the outputs was written.
  EXPECT_EQ(minimum + maximum + one_core, 6u);
}

// --- Start-up ---------------------------------------------------------------

TEST_F(IntelRatiosTest, SkylakeXReadsItsGroupsOrItsPerCoreLimits) {
  before_build = [&] {
    // The counts 0x0804 make group 0 cover cores 0 to 3 and group 1 reach core 8. The ratios
    // 0x2D2E give 0x2E = 46 and then 0x2D = 45, which is the vector expected below.
    Poke(0x1AE, 0x0804);
    Poke(0x1AD, 0x2D2E);
  };
  IntelCPU& grouped = Build(CpuPreset::kSkylakeX, CpuPresetOptions{}.WithCores(8));
  EXPECT_EQ(grouped.GetPerCoreRatioMode(), 0u);
  EXPECT_EQ(grouped.GetCoreRatios(ValueSource::Cached), (std::vector<int32_t>{46, 46, 46, 46, 45, 45, 45, 45}));
  group_.reset();

  Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kSkylakeX);
  Poke(0x1AE, 0);
  // In per-core mode each core's ratio is taken from the low byte of its mailbox ratio-limit word,
  // 40 + core, and not from the 0x3000 bits above it.
  for (unsigned core = 0; core < 6; ++core) mailbox->SetCoreRatioLimitWord(0, core, 0x3000 | (40 + core));
  MakeGroup();
  EXPECT_EQ(Intel().GetPerCoreRatioMode(), 1u);
  EXPECT_EQ(Intel().GetCoreRatios(ValueSource::Cached), (std::vector<int32_t>{40, 41, 42, 43, 44, 45}));
}

TEST_F(IntelRatiosTest, StartUpRestoresSavedRatiosAndIgnoresBadOnes) {
  struct Case {
    const char* saved;  // for core 2
    bool written;
    int32_t ratio;
  };
  // The recorded Coffee Lake limit of core 2 is 45.
  // The limits of Coffee Lake: 8 to 83, both ends included.
  const Case cases[] = {{"40", true, 40},   {"45", false, 45},    {"300", false, 45}, {"-1", false, 45},
                        {"forty", false, 45}, {"", false, 45},    {"83", true, 83},   {"84", false, 45},
                        {"8", true, 8},       {"7", false, 45},   {"200", false, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    settings_.SetString("/intelcpu/0/CoreRatio/2", c.saved);
    Install(CpuPreset::kCoffeeLake);
    MakeGroup();
    EXPECT_EQ(Intel().GetCoreRatios(ValueSource::Cached)[2], c.ratio);
    // Byte 2 of MSR 0x1AD is core 2's ratio, and it must match the cached one.
    EXPECT_EQ(Peek(0x1AD) >> 16 & 0xFF, static_cast<uint64_t>(c.ratio));
    bool wrote = false;
    for (const Access& a : machine().log().Entries({AccessKind::kMsrWrite})) wrote |= a.target == 0x1AD;
    EXPECT_EQ(wrote, c.written);
    group_.reset();
    machine().log().Clear();
  }
}

// Saved per-core ratios, restored at start-up and read back for a loaded
// profile: each core's value counts only within the processor's ratio limits
// (8 to 80 when it reports none); a core outside them keeps its ratio, and
// so does its byte of MSR 0x1AD.
TEST_F(IntelRatiosTest, ASavedCoreRatioOutsideTheLimitsLeavesThatCoreAsItIs) {
  struct Case {
    const char* name;
    bool limits_reported;
    std::vector<const char*> saved;  // cores 0 to 5
    std::vector<int32_t> ratios;
    const char* turbo_limit;  // MSR 0x1AD written at start-up; null: nothing written
  };
  // The recorded Coffee Lake: cores at 47, 46, 45, 44, 44, 43; limits 8 to 83.
  const Case cases[] = {
      {"limits 8 to 83", true, {"83", "200", "8", "7", "84", "40"}, {83, 46, 8, 44, 44, 40}, "282C2C082E53"},
      {"no limits reported: 8 to 80", false, {"80", "81", "8", "7", "83", "40"}, {80, 46, 8, 44, 44, 40},
       "282C2C082E50"},
      {"every core out of range", true, {"200", "200", "200", "200", "200", "200"}, {47, 46, 45, 44, 44, 43},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The turbo limit, then each core's IA ratio on its first thread.
    std::vector<std::string> writes;
    // The expected accesses are the turbo limit, then each core's IA ratio on processor 2 × core.
    if (c.turbo_limit) {
      writes.push_back(Format("msr 1AD=%s", c.turbo_limit));
      for (size_t core = 0; core < c.ratios.size(); ++core)
        writes.push_back(Format("mb 11/0 r=%d cpu%d", c.ratios[core], static_cast<int>(2 * core)));
    }
    auto save = [&] {
      for (size_t core = 0; core < c.saved.size(); ++core)
        settings_.SetString(Format("/intelcpu/0/CoreRatio/%d", static_cast<int>(core)), c.saved[core]);
    };
    // A minimum above the maximum: the processor reports no limits.
    auto limits = [&] {
      // Replaces bits 47:40 instead of ORing into them, so the minimum becomes exactly 90, above
      // the maximum.
      if (!c.limits_reported) Poke(0xCE, (Peek(0xCE) & ~(uint64_t{0xFF} << 40)) | uint64_t{90} << 40);
    };

    // Start-up.
    ForgetSavedRatios();
    save();
    Install(CpuPreset::kCoffeeLake);
    limits();
    machine().log().Clear();
    MakeGroup(0);
    EXPECT_EQ(Intel().GetCoreRatios(ValueSource::Cached), c.ratios);
    EXPECT_EQ(Writes(), writes);
    for (const auto& lp : machine().processors().topology().Processors()) {
      // When nothing is written, MSR 0x199 is left unchecked.
      if (writes.empty()) break;
      EXPECT_EQ(static_cast<int32_t>(Peek(0x199, lp.index) >> 8 & 0xFF), c.ratios[lp.core]) << "processor " << lp.index;
    }
    group_.reset();

    // A loaded profile, on a processor started with nothing saved.
    before_build = limits;
    IntelCPU& cpu = Build(CpuPreset::kCoffeeLake, {}, 0);
    before_build = nullptr;
    // Saving after the build shows that the Settings source reads the keys when asked, not only at
    // start-up.
    save();
    EXPECT_EQ(cpu.GetCoreRatios(ValueSource::Settings), c.ratios);
    group_.reset();
  }
}

// The ring and all-core ratios read back for a loaded profile, against the
// processor's limits or, without them, 8 to 80.
TEST_F(IntelRatiosTest, TheSavedRingAndAllCoreRatiosCountOnlyWithinTheLimits) {
  struct Value {
    bool limits_reported;
    const char* saved;
    bool used;
  };
  // With limits reported the range is 8 to 83; without them it is 8 to 80. Each bound is tried
  // along with the value just outside it.
  const Value values[] = {{true, "83", true},  {true, "84", false}, {true, "8", true},    {true, "7", false},
                          {true, "200", false}, {false, "80", true}, {false, "81", false}, {false, "8", true},
                          {false, "7", false}};
  struct Key {
    const char* key;
    std::function<uint32_t(IntelCPU&)> read;
  };
  const Key keys[] = {
      {"RingRatio", [](IntelCPU& cpu) { return cpu.GetRingRatio(ValueSource::Settings); }},
      {"OrloTamberRatio", [](IntelCPU& cpu) { return cpu.GetOrloTamberRatio(ValueSource::Settings); }},
      {"CoreRatio/2", [](IntelCPU& cpu) { return static_cast<uint32_t>(cpu.GetCoreRatios(ValueSource::Settings)[2]); }},
  };
  for (const Key& k : keys) {
    for (const Value& v : values) {
      SCOPED_TRACE(Format("%s = %s, limits %s", k.key, v.saved, v.limits_reported ? "reported" : "not reported"));
      IntelCPU& cpu = Build(CpuPreset::kCoffeeLake, {}, 0);
      // This is read before anything is saved. It is the value expected back when the saved one is
      // refused.
      const uint32_t current = k.read(cpu);
      // Here the limits are withheld by making MSR 0xCE unreadable, rather than by a minimum above
      // the maximum.
      if (!v.limits_reported) machine().faults().FailMsrRead(0xCE);
      settings_.SetString(std::string("/intelcpu/0/") + k.key, v.saved);
      EXPECT_EQ(k.read(cpu), v.used ? static_cast<uint32_t>(std::stoi(v.saved)) : current);
      machine().faults().Clear();
      group_.reset();
    }
  }
}

// The saved ring ratio and the saved all-core ratio (PCI register on Sandy
// Bridge, MCHBAR on Haswell) reach the hardware at start-up only within the
// limits.
TEST_F(IntelRatiosTest, StartUpWritesASavedRingOrAllCoreRatioOnlyWithinTheLimits) {
  struct Case {
    CpuPreset preset;
    const char* key;
    const char* saved;
    std::vector<std::string> writes;
  };
  // Sandy Bridge: limits 12 to 57; Haswell: 8 to 80; Coffee Lake: 8 to 83,
  // MSR 0x620 = 0x82C.
  const Case cases[] = {
      {CpuPreset::kSandyBridge, "OrloTamberRatio", "57", {"pci FF50:D8=39"}},
      {CpuPreset::kSandyBridge, "OrloTamberRatio", "12", {"pci FF50:D8=C"}},
      {CpuPreset::kSandyBridge, "OrloTamberRatio", "58", {}},
      {CpuPreset::kSandyBridge, "OrloTamberRatio", "11", {}},
      {CpuPreset::kSandyBridge, "OrloTamberRatio", "200", {}},
      {CpuPreset::kHaswell, "OrloTamberRatio", "80", {"mem FED15990=50"}},
      {CpuPreset::kHaswell, "OrloTamberRatio", "8", {"mem FED15990=8"}},
      {CpuPreset::kHaswell, "OrloTamberRatio", "81", {}},
      {CpuPreset::kHaswell, "OrloTamberRatio", "7", {}},
      {CpuPreset::kCoffeeLake, "RingRatio", "83", {"mb 11/2 r=83 cpu0", "msr 620=853"}},
      {CpuPreset::kCoffeeLake, "RingRatio", "8", {"mb 11/2 r=8 cpu0", "msr 620=808"}},
      {CpuPreset::kCoffeeLake, "RingRatio", "84", {}},
      {CpuPreset::kCoffeeLake, "RingRatio", "7", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("%s: %s = %s", Tamber_Sim::CpuPresetName(c.preset), c.key, c.saved));
    ForgetSavedRatios();
    settings_.SetString(std::string("/intelcpu/0/") + c.key, c.saved);
    Install(c.preset);
    // Every core at the maximum: the all-core ratio is in use.
    if (c.preset == CpuPreset::kSandyBridge) Poke(0x1AD, 0x3939393939393939);
    if (c.preset == CpuPreset::kHaswell) {
      Poke(0x1AD, 0x50505050);
      // The MCHBAR register starts at 0x26, which differs from each saved value, so a write would
      // show in the log.
      machine().memory().Poke32(0xFED15990, 0x26);
    }
    machine().log().Clear();
    MakeGroup(0);
    EXPECT_EQ(Writes(), c.writes);
    group_.reset();
  }
}

TEST_F(IntelRatiosTest, SkylakeXGroupModeRestoreBuildsItsGroupsFromTheRatios) {
  // Cores 2 to 4 keep the recorded 40, giving {44, 44, 40, 40, 40, 38}. Its groups are 44 (0x2C)
  // for 2 cores, 40 (0x28) up to 5 cores and 38 (0x26) up to 6, followed by the unused counts 7 to
  // 11. That gives 0x26282C and 0x0B0A090807060502.
  settings_.SetString("/intelcpu/0/CoreRatio/0", "44");
  settings_.SetString("/intelcpu/0/CoreRatio/1", "44");
  settings_.SetString("/intelcpu/0/CoreRatio/5", "38");
  // The recorded groups: every core at 40.
  Install(CpuPreset::kSkylakeX);
  MakeGroup();
  EXPECT_EQ(Intel().GetCoreRatios(ValueSource::Cached), (std::vector<int32_t>{44, 44, 40, 40, 40, 38}));
  EXPECT_EQ(Peek(0x1AD), 0x26282Cu);
  EXPECT_EQ(Peek(0x1AE), 0x0B0A090807060502u);
}

TEST_F(IntelRatiosTest, AUniformProcessorRestoresItsAllCoreRatio) {
  struct Case {
    const char* name;
    CpuPreset preset;
    uint64_t limits;
    uint32_t register_value;  // PCI 0xD8 or MCHBAR 0x5990
    const char* saved;
    uint32_t available;
    uint32_t all_core;
    bool register_unreadable = false;
  };
  const Case cases[] = {
      {"Sandy Bridge at its maximum", CpuPreset::kSandyBridge, 0x3939393939393939, 0x24, nullptr, 1, 0x24},
      {"Sandy Bridge, a saved ratio", CpuPreset::kSandyBridge, 0x3939393939393939, 0x24, "40", 1, 40},
      {"Sandy Bridge below its maximum", CpuPreset::kSandyBridge, 0x3838383838383838, 0x24, nullptr, 0, 0},
      {"Haswell at its maximum", CpuPreset::kHaswell, 0x50505050, 0x26, nullptr, 1, 0x26},
      {"Haswell with 255 in MCHBAR", CpuPreset::kHaswell, 0x50505050, 0xFF, nullptr, 0, 0},
      {"Haswell with MCHBAR unreadable", CpuPreset::kHaswell, 0x50505050, 0x26, nullptr, 0, 0, true},
      {"Sandy Bridge with the register unreadable", CpuPreset::kSandyBridge, 0x3939393939393939, 0x24, nullptr, 1,
       255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetSavedRatios();
    if (c.saved) settings_.SetString("/intelcpu/0/OrloTamberRatio", c.saved);
    Install(c.preset);
    Poke(0x1AD, c.limits);
    if (c.preset == CpuPreset::kHaswell)
      machine().memory().Poke32(0xFED15990, c.register_value);
    else
      machine().pci().Find(0xFF50)->Set32(0xD8, c.register_value);
    if (c.register_unreadable) {
      machine().faults().FailMemoryRead(0xFED15990);
      machine().faults().FailPciRead(0xFF50, 0xD8);
    }
    MakeGroup();
    EXPECT_EQ(Intel().IsOrloTamberRatioAvailable(), c.available);
    EXPECT_EQ(Intel().GetOrloTamberRatio(ValueSource::Cached), c.all_core);
    // The hardware read gives 0 when the register is unreadable, 40 when the saved ratio was
    // written at start-up, and otherwise the register's own value.
    const uint32_t read = c.register_unreadable ? 0u : c.saved ? 40u : c.register_value;
    EXPECT_EQ(Intel().GetOrloTamberRatio(ValueSource::Hardware), read);
    machine().faults().Clear();
    group_.reset();
  }
}

TEST_F(IntelRatiosTest, TheAllCoreRatioSetsEveryThreadsTargetToTheHighest) {
  IntelCPU& cpu = Build(CpuPreset::kIvyBridge);
  EXPECT_TRUE(cpu.SetOrloTamberRatio(41));
  EXPECT_EQ(cpu.GetOrloTamberRatio(ValueSource::Hardware), 41u);
  // Setting the all-core ratio also puts 0xFF into bits 15:8 of MSR 0x199 on all eight threads.
  for (unsigned p = 0; p < 8; ++p) EXPECT_EQ(Peek(0x199, p) >> 8 & 0xFF, 0xFFu);
  // Whatever the register write's result.
  machine().faults().FailPciWrite(0xFF50);
  // Each thread's 0x199 is first set to 0x2200, so the 0xFF checked afterwards can only come from
  // the failing call.
  for (unsigned p = 0; p < 8; ++p) machine().processors().FindStoredMsr(0x199)->Poke(
      machine().processors().topology().Processor(p), 0x2200);
  EXPECT_FALSE(cpu.SetOrloTamberRatio(42));
  // The refused PCI write leaves the cached 41 in place, while the key already holds 42.
  EXPECT_EQ(cpu.GetOrloTamberRatio(ValueSource::Cached), 41u);
  EXPECT_EQ(settings_.GetString("/intelcpu/0/OrloTamberRatio", ""), "42");
  for (unsigned p = 0; p < 8; ++p) EXPECT_EQ(Peek(0x199, p) >> 8 & 0xFF, 0xFFu);
  // Processors without an all-core register keep only the saved value.
  group_.reset();
  IntelCPU& skylake = Build(CpuPreset::kSkylake);
  // Skylake has no all-core register, so the call returns false with nothing written. The saved
  // value is all that changes.
  EXPECT_FALSE(skylake.SetOrloTamberRatio(40));
  EXPECT_TRUE(Writes().empty());
}

TEST_F(IntelRatiosTest, CoreCountZeroInMsr0x35KeepsTheEnumeratedCores) {
  Install(CpuPreset::kSkylake);
  // A core count of 0 in MSR 0x35 is not used. The four enumerated cores remain, and the ratios
  // for them can still be set.
  Poke(0x35, 0);
  MakeGroup();
  EXPECT_EQ(Intel().GetCoreCount(), 4);
  Intel().GetCoreRatios(ValueSource::Cached) = {42, 42, 41, 40};
  EXPECT_TRUE(Intel().SetCoreRatios(0, nullptr));
}

TEST_F(IntelRatiosTest, StartUpReadsCoresBeyondTheEighthFromTheNextRegisters) {
  struct Case {
    const char* name;
    bool first_unreadable;
    std::vector<int32_t> beyond_eighth;  // cores 8 to 19
  };
  const Case cases[] = {
      {"0x1AE then 0x1AF", false, {0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23}},
      {"0x1AE unreadable: 0x1AF starts at core 8", true, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    before_build = [&] {
      Poke(0x1AD, 0x1717171717171717);
      Poke(0x1AE, 0x1F1E1D1C1B1A1918);
      Poke(0x1AF, 0x2726252423222120);
      if (c.first_unreadable) machine().faults().FailMsrRead(0x1AE);
    };
    IntelCPU& cpu = Build(CpuPreset::kBroadwellE, CpuPresetOptions{}.WithCores(20));
    const std::vector<int32_t>& ratios = cpu.GetCoreRatios(ValueSource::Cached);
    EXPECT_EQ(std::vector<int32_t>(ratios.begin() + 8, ratios.end()), c.beyond_eighth);
    machine().faults().Clear();
    group_.reset();
  }
}

TEST_F(IntelRatiosTest, HardwareRatiosBeyondTheEighthCoreReadZero) {
  IntelCPU& cpu = Build(CpuPreset::kBroadwellE, CpuPresetOptions{}.WithCores(10));
  // At start-up cores 8 and 9 came from MSR 0x1AE.
  EXPECT_EQ(cpu.GetCoreRatios(ValueSource::Cached)[9], 0x25);
  const std::vector<int32_t>& ratios = cpu.GetCoreRatios(ValueSource::Hardware);
  EXPECT_EQ(ratios[0], 0x28);
  EXPECT_EQ(ratios[7], 0x25);
  EXPECT_EQ(ratios[8], 0);
  EXPECT_EQ(ratios[9], 0);
}

// --- Ring ratio and turbo -----------------------------------------------------

TEST_F(IntelRatiosTest, RingRatioFromTheMailboxOrMsr0x620ByBoard) {
  struct Case {
    Tamber_Hardware::BoardModel board;
    uint32_t mailbox_ratio;
    uint32_t expected;
  };
  // MSR 0x620 of the recorded Coffee Lake: 0x082C (ratio 44).
  const Case cases[] = {{36, 40, 40}, {7, 40, 44}, {3, 0, 44}, {14, 0, 0}, {13, 0, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kCoffeeLake);
    // Only the low byte of this domain-2 word carries the ratio.
    mailbox->SetDomainConfig(2, 0x100000 | c.mailbox_ratio);
    MakeGroup(c.board);
    EXPECT_EQ(Intel().GetRingRatio(ValueSource::Hardware), c.expected);
    group_.reset();
  }
}

TEST_F(IntelRatiosTest, SetRingRatioWritesTheMailboxAndOnlyBits6To0Of0x620) {
  Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kCoffeeLake);
  // 0x8AC holds 0x2C = 44 in bits 6:0 and has bit 7 set. Setting 40 must give 0x8A8, which keeps
  // bit 7 and every bit above.
  Poke(0x620, 0xABCD0000000008ACull);  // bit 7 set beside ratio 44
  MakeGroup();
  EXPECT_TRUE(Intel().SetRingRatio(40));
  EXPECT_EQ(Peek(0x620), 0xABCD0000000008A8ull);
  EXPECT_EQ(mailbox->DomainConfig(0, 0, 2) & 0xFF, 40u);
  EXPECT_EQ(Intel().GetRingRatio(ValueSource::Cached), 40u);
  // A refused mailbox: false, the key kept, the field unchanged.
  mailbox->SetLocked(true);
  EXPECT_FALSE(Intel().SetRingRatio(42));
  EXPECT_EQ(settings_.GetString("/intelcpu/0/RingRatio", ""), "42");
  EXPECT_EQ(Intel().GetRingRatio(ValueSource::Cached), 40u);
}

TEST_F(IntelRatiosTest, StartUpRestoresTheSavedRingRatioAndTurboMode) {
  settings_.SetString("/intelcpu/0/RingRatio", "38");
  settings_.SetString("/intelcpu/0/TurboMode", "0");
  Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kCoffeeLake);
  MakeGroup();
  EXPECT_EQ(mailbox->DomainConfig(0, 0, 2) & 0xFF, 38u);
  EXPECT_EQ(Peek(0x620) & 0x7F, 38u);
  // Turbo mode 0 means bit 38 of MSR 0x1A0 is set, as the next test shows.
  EXPECT_EQ(Intel().GetTurboMode(ValueSource::Hardware), 0u);
  EXPECT_EQ(Intel().GetTurboMode(ValueSource::Cached), 0u);
  group_.reset();
  // Values this program never writes are no values.
  settings_.SetString("/intelcpu/0/RingRatio", "999");
  settings_.SetString("/intelcpu/0/TurboMode", "7");
  Poke(0x1A0, Peek(0x1A0) & ~(uint64_t{1} << 38));
  machine().log().Clear();
  MakeGroup();
  EXPECT_EQ(Intel().GetTurboMode(ValueSource::Cached), 1u);
  EXPECT_EQ(Intel().GetRingRatio(ValueSource::Cached), 38u);
  EXPECT_TRUE(Writes().empty());
}

TEST_F(IntelRatiosTest, TurboModeIsBit38OfMsr0x1A0) {
  IntelCPU& cpu = Build(CpuPreset::kKabyLake);
  // Mode 0 sets bit 38 and mode 1 clears it.
  EXPECT_TRUE(cpu.SetTurboMode(0));
  EXPECT_NE(Peek(0x1A0) & uint64_t{1} << 38, 0u);
  EXPECT_EQ(cpu.GetTurboMode(ValueSource::Hardware), 0u);
  EXPECT_TRUE(cpu.SetTurboMode(1));
  EXPECT_EQ(Peek(0x1A0) & uint64_t{1} << 38, 0u);
  EXPECT_EQ(cpu.GetTurboMode(ValueSource::Hardware), 1u);
  // A refused write: false, the key saved first and kept.
  machine().faults().FailMsrWrite(0x1A0);
  EXPECT_FALSE(cpu.SetTurboMode(0));
  EXPECT_EQ(settings_.GetString("/intelcpu/0/TurboMode", ""), "0");
  EXPECT_EQ(cpu.GetTurboMode(ValueSource::Cached), 1u);
  EXPECT_EQ(cpu.GetTurboMode(ValueSource::Settings), 0u);
}

// --- Turbo groups -------------------------------------------------------------

TEST(TurboGroupsTest, BuildEncodeAndDecodeRoundTrip) {
  const std::vector<std::vector<int32_t>> cases = {
      {50, 50, 48, 48, 48, 45},
      {40},
      {45, 44, 43, 42, 41, 40, 39, 38},
      {47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47},
  };
  for (const std::vector<int32_t>& ratios : cases) {
    std::vector<int32_t> copy = ratios;
    const TurboGroups groups = Tamber_Hardware_CPU::BuildTurboGroups(copy);
    // For these cases, with at most eight distinct ratios, BuildTurboGroups leaves the vector it
    // is given unchanged.
    EXPECT_EQ(copy, ratios);
    const auto words = Tamber_Hardware_CPU::EncodeTurboGroups(groups);
    EXPECT_EQ(Tamber_Hardware_CPU::DecodeTurboGroups(words.counts, words.ratios, ratios.size()), ratios);
  }
  std::vector<int32_t> six = {50, 50, 48, 48, 48, 45};
  const TurboGroups groups = Tamber_Hardware_CPU::BuildTurboGroups(six);
  const auto words = Tamber_Hardware_CPU::EncodeTurboGroups(groups);
  // The distinct ratios 50, 48 and 45 are 0x32, 0x30 and 0x2D, packed low first. Their cumulative
  // counts 2, 5 and 6 are followed by 7 to 11 for the unused groups.
  EXPECT_EQ(words.ratios, 0x2D3032u);
  EXPECT_EQ(words.counts, 0x0B0A090807060502u);
}

TEST(TurboGroupsTest, ANinthDistinctRatioJoinsTheCoreBeforeIt) {
  std::vector<int32_t> ratios = {50, 49, 48, 47, 46, 45, 44, 43, 42, 41};
  const TurboGroups groups = Tamber_Hardware_CPU::BuildTurboGroups(ratios);
  // Only eight groups exist, so the ninth and tenth ratios are lowered in place to the eighth
  // group's 43. Group 7 then covers all 10 cores.
  EXPECT_EQ(ratios, (std::vector<int32_t>{50, 49, 48, 47, 46, 45, 44, 43, 43, 43}));
  EXPECT_EQ(groups[7].ratio, 43);
  EXPECT_EQ(groups[7].core_count, 10);
  const auto words = Tamber_Hardware_CPU::EncodeTurboGroups(groups);
  EXPECT_EQ(Tamber_Hardware_CPU::DecodeTurboGroups(words.counts, words.ratios, ratios.size()), ratios);
}

TEST(TurboGroupsTest, DecodingTheWorkedExample) {
  // The counts 0x0804 give cores 0 to 3 ratio 0x2E = 46 and cores 4 to 7 ratio 0x2D = 45.
  EXPECT_EQ(Tamber_Hardware_CPU::DecodeTurboGroups(0x0804, 0x2D2E, 8),
            (std::vector<int32_t>{46, 46, 46, 46, 45, 45, 45, 45}));
  // Cores past the last group keep the ratio of the core before them.
  EXPECT_EQ(Tamber_Hardware_CPU::DecodeTurboGroups(0x02, 0x30, 4), (std::vector<int32_t>{48, 48, 48, 48}));
}

}  // namespace
}  // namespace Tamber::Testing

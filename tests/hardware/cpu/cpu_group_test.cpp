// The processor group: enumeration, grouping in hash-map order, the kind of
// processor made per package, the "CPUID" report section, and the factory
// the computer uses.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "hardware/cpu/cpu_group.h"
#include "hardware/model/computer.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware_CPU::CoreList;
using Tamber_Hardware_CPU::HashMapOrder;
using Tamber_Sim::CpuPreset;

// The core id of each core's first thread, in the order the core list holds them.
std::vector<uint32_t> CoreIds(const CoreList& cores) {
  std::vector<uint32_t> ids;
  for (const auto& core : cores) ids.push_back(core.front()->GetCoreId());
  return ids;
}

// The thread number of each snapshot in one core, in list order.
std::vector<uint32_t> Threads(const Tamber_Hardware_CPU::CoreSnapshots& core) {
  std::vector<uint32_t> threads;
  for (const auto* t : core) threads.push_back(t->GetThread());
  return threads;
}

// The order depends on how many keys there are: 0..7 give 0,5,2,7,4,1,6,3 but 0..3 give 0,2,1,3.
// Keys that fall in the same bucket come out latest first.
TEST(HashMapOrderTest, MinimalStandardBuckets) {
  EXPECT_EQ(HashMapOrder({0, 1, 2, 3, 4, 5, 6, 7}), (std::vector<uint32_t>{0, 5, 2, 7, 4, 1, 6, 3}));
  EXPECT_EQ(HashMapOrder({0, 1, 2, 3, 4, 5}), (std::vector<uint32_t>{0, 5, 2, 4, 1, 3}));
  EXPECT_EQ(HashMapOrder({0, 1, 2, 3}), (std::vector<uint32_t>{0, 2, 1, 3}));
  EXPECT_EQ(HashMapOrder({0}), (std::vector<uint32_t>{0}));
  // 0 and 17 share bucket 0: the later key comes first.
  EXPECT_EQ(HashMapOrder({0, 17}), (std::vector<uint32_t>{17, 0}));
  // Keys past 127773 take the second term of the generator step.
  EXPECT_EQ(HashMapOrder({127773, 0}), (std::vector<uint32_t>{0, 127773}));
}

class CpuGroupTest : public CpuTest {};

// In this preset, core n holds threads 2n and 2n+1, so cores[1] is core 5 with 10 and 11, and
// cores[7] is core 3 with 6 and 7.
TEST_F(CpuGroupTest, EightCoresComeOutInHashOrderWithTheirThreads) {
  Install(CpuPreset::kCoffeeLake, Tamber_Sim::CpuPresetOptions().WithCores(8));
  auto& group = MakeGroup();
  ASSERT_EQ(group.GetTopology().size(), 1u);
  const CoreList& cores = *group.GetTopology()[0];
  EXPECT_EQ(CoreIds(cores), (std::vector<uint32_t>{0, 5, 2, 7, 4, 1, 6, 3}));
  EXPECT_EQ(Threads(cores[1]), (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(Threads(cores[7]), (std::vector<uint32_t>{6, 7}));

  std::string report;
  group.GetReport(report);
  std::vector<int> listed;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(" CPU Thread: ", 0) == 0) listed.push_back(std::stoi(line.substr(13)));
  EXPECT_EQ(listed, (std::vector<int>{0, 1, 10, 11, 4, 5, 14, 15, 8, 9, 2, 3, 12, 13, 6, 7}));
}

TEST_F(CpuGroupTest, LinuxSiblingNumberingAndSingleThreadCores) {
  // Here a sibling sits four numbers above its partner, so core n holds threads n and n+4, and
  // four cores hash to 0,2,1,3.
  Install(CpuPreset::kSkylake, Tamber_Sim::CpuPresetOptions().WithNumbering(Tamber_Sim::Numbering::kSiblingsApart));
  {
    auto& group = MakeGroup();
    const CoreList& cores = *group.GetTopology()[0];
    EXPECT_EQ(CoreIds(cores), (std::vector<uint32_t>{0, 2, 1, 3}));
    EXPECT_EQ(Threads(cores[0]), (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(Threads(cores[1]), (std::vector<uint32_t>{2, 6}));
    // The topology view is in core-id order; the cores array's order stays
    // reachable under its own name.
    EXPECT_EQ(Cpu().GetTopology().CoreMask(1), 0x22u);
    EXPECT_EQ(Cpu().GetTopology().FirstProcessor(2), 2u);
    EXPECT_EQ(Cpu().GetTopology().CoreId(3), 3u);
    // Position 1 of the hash order is core 2, and its first processor is 2.
    EXPECT_EQ(Cpu().GetTopology().HashOrderFirstProcessor(1), 2u);
  }
  // Six single-thread cores hash to 0,5,2,4,1,3, one snapshot each.
  Install(CpuPreset::kSkylake, Tamber_Sim::CpuPresetOptions().WithCores(6).WithThreadsPerCore(1));
  auto& group = MakeGroup();
  const CoreList& cores = *group.GetTopology()[0];
  EXPECT_EQ(CoreIds(cores), (std::vector<uint32_t>{0, 5, 2, 4, 1, 3}));
  for (const auto& core : cores) EXPECT_EQ(core.size(), 1u);
  EXPECT_EQ(Cpu().GetTopology().ThreadsPerCore(), 1u);
  EXPECT_EQ(Cpu().GetCoreCount(), 6);
}

TEST_F(CpuGroupTest, KeepsOnlyTheProcessorsThatExist) {
  Install(CpuPreset::kCoffeeLake);
  // Clearing bits 4 and 5 removes both threads of core 2; the five cores left come out as
  // 0,5,4,1,3.
  ASSERT_TRUE(machine().affinity().SetProcessMask(0xFFF & ~0x30ull));  // core 2 is not ours
  auto& group = MakeGroup();
  const CoreList& cores = *group.GetTopology()[0];
  EXPECT_EQ(CoreIds(cores), (std::vector<uint32_t>{0, 5, 4, 1, 3}));
  EXPECT_EQ(Cpu().GetCoreCount(), 5);
}

// Each package becomes its own hardware entry; thread numbering carries on past package 0's eight
// threads, so package 1's first core holds 8 and 9.
TEST_F(CpuGroupTest, TwoPackages) {
  Install(CpuPreset::kHaswellE, Tamber_Sim::CpuPresetOptions().WithPackages(2).WithCores(4));
  auto& group = MakeGroup();
  ASSERT_EQ(group.GetHardware().size(), 2u);
  EXPECT_EQ(group.GetHardware()[0]->GetIdentifier().ToString(), "/intelcpu/0");
  EXPECT_EQ(group.GetHardware()[1]->GetIdentifier().ToString(), "/intelcpu/1");
  EXPECT_EQ(group.GetTopology()[1]->front().front()->GetProcessorId(), 1u);
  EXPECT_EQ(Threads(group.GetTopology()[1]->front()), (std::vector<uint32_t>{8, 9}));
}

// These two cores give two generic entries, /genericcpu/0 and /genericcpu/1, and neither is an
// IntelCPU.
TEST_F(CpuGroupTest, OtherVendorsMakeGenericProcessors) {
  Install(CpuPreset::kUnknownVendor);  // two single-thread cores; no ids to group by
  auto& group = MakeGroup();
  ASSERT_EQ(group.GetHardware().size(), 2u);
  EXPECT_EQ(group.GetHardware()[0]->GetIdentifier().ToString(), "/genericcpu/0");
  EXPECT_EQ(group.GetHardware()[1]->GetIdentifier().ToString(), "/genericcpu/1");
  EXPECT_EQ(dynamic_cast<Tamber_Hardware_CPU::IntelCPU*>(group.GetHardware()[0]), nullptr);

  Install(CpuPreset::kAmd);
  auto& amd = MakeGroup();
  ASSERT_EQ(amd.GetHardware().size(), 1u);
  EXPECT_EQ(amd.GetHardware()[0]->GetIdentifier().ToString(), "/genericcpu/0");
  // The AMD preset makes one generic package with 16 cores.
  EXPECT_EQ(Cpu().GetCoreCount(), 16);
}

// One failed read of the signature while the processors are enumerated
// does not leave the package unknown for the run.
TEST_F(CpuGroupTest, AFailedSignatureReadAtEnumerationIsMadeAgain) {
  Install(CpuPreset::kCoffeeLake);
  // Leaf 1 fails once only, and the package is still identified as a Coffee Lake i7-8700K.
  machine().faults().FailCpuidLeaf(1, 0, 1);
  MakeGroup();
  EXPECT_EQ(Intel().GetMicroarchitecture(), Tamber_Hardware_CPU::kCoffeeLake);
  EXPECT_EQ(Intel().GetName(), "Intel Core i7-8700K");
}

TEST_F(CpuGroupTest, NoProcessorsNoReport) {
  Install(CpuPreset::kCoffeeLake);
  // With every CPUID read failing, no hardware is made, and GetReport leaves the string it was
  // given as it was.
  machine().faults().FailCpuid(Tamber_Sim::kAnyCpu);
  auto& group = MakeGroup();
  EXPECT_TRUE(group.GetHardware().empty());
  std::string report = "before";
  group.GetReport(report);
  EXPECT_EQ(report, "before");
}

// Reads the whole file as bytes; a missing file yields an empty string, which the assertion at 663
// catches.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The report of a simulated Coffee Lake (the recorded i7-8700K) on a board
// that is not recognised: the group's "CPUID" section and the processor's
// own section with its MSR dump.
TEST_F(CpuGroupTest, CoffeeLakeReportMatchesTheGoldenFile) {
  Install(CpuPreset::kCoffeeLake);
  auto& group = MakeGroup();
  std::string report;
  group.GetReport(report);
  // The group's section comes first, then each hardware entry appends its own section in list
  // order.
  for (auto* hardware : group.GetHardware()) hardware->GetReport(report);
  const std::string golden = ReadFile(std::string(TAMBER_TEST_DATA_DIR) + "/cpu/coffee_lake_report.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(report, golden);
}

TEST_F(CpuGroupTest, TheComputerMakesTheGroupThroughTheFactory) {
  Install(CpuPreset::kCoffeeLake);
  // The computer gets the group from the factory when it opens with the CPU enabled, and the
  // subscribers record what Open adds and Close removes.
  Tamber_Hardware::Computer computer(std::make_unique<Tamber::PersistentSettings>());
  computer.SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
  std::vector<std::string> added, removed;
  computer.HardwareAdded().Subscribe(
      [&](Tamber_Hardware::IHardware* h) { added.push_back(h->GetIdentifier().ToString() + " " + h->GetName()); });
  computer.HardwareRemoved().Subscribe(
      [&](Tamber_Hardware::IHardware* h) { removed.push_back(h->GetIdentifier().ToString()); });
  computer.SetCPUEnabled(true);
  computer.Open();
  EXPECT_EQ(added, (std::vector<std::string>{"/intelcpu/0 Intel Core i7-8700K"}));
  computer.Close(false);
  EXPECT_EQ(removed, (std::vector<std::string>{"/intelcpu/0"}));
}

}  // namespace
}  // namespace Tamber::Testing

// The processor group on this machine's own processors, through the Linux
// backend: what CPUID says must agree with /proc/cpuinfo, and registers that
// cannot be read (no MSR device here) leave their values absent or zero.
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/text.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/driver/ring0.h"
#include "hardware/process_state.h"
#include "hardware/settings/persistent_settings.h"
#include "platform/linux/mutexes.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

using Tamber_Hardware_CPU::CPUGroup;
using Tamber_Hardware_CPU::CPUID;

// One logical processor's record from /proc/cpuinfo. A numeric field stays 0 when its line is
// missing from that record.
struct CpuInfo {
  std::string vendor;
  std::string model_name;
  uint32_t family = 0;
  uint32_t model = 0;
  uint32_t stepping = 0;
};

// Strips spaces and tabs from both ends, so "  cpu family\t" becomes "cpu family". Text made only
// of spaces and tabs gives an empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The /proc/cpuinfo record of each logical processor, by number.
std::map<uint32_t, CpuInfo> ReadCpuInfo() {
  std::map<uint32_t, CpuInfo> records;
  std::ifstream in("/proc/cpuinfo");
  // This stays null until the first "processor" line, so any key that comes before a processor is
  // dropped.
  CpuInfo* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    // Lines without a colon, such as the blank line between records, carry no field.
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    // A "processor" line opens the record for its number, and a repeated number reopens the same
    // map entry. Keys are compared whole, so "model" and "model name" never match each other.
    if (key == "processor") current = &records[Tamber::Text::ParseUInt32(value, 10)];
    if (current == nullptr) continue;
    if (key == "vendor_id") current->vendor = value;
    if (key == "model name") current->model_name = value;
    if (key == "cpu family") current->family = Tamber::Text::ParseUInt32(value, 10);
    if (key == "model") current->model = Tamber::Text::ParseUInt32(value, 10);
    if (key == "stepping") current->stepping = Tamber::Text::ParseUInt32(value, 10);
  }
  return records;
}

// Each test runs against the real machine. SetUp installs the native services and opens Ring0, and
// TearDown undoes this in reverse.
class CpuNativeTest : public ::testing::Test {
 protected:
  Tamber::Testing::TempDir locks_;
  void SetUp() override {
    std::unique_ptr<Tamber_Platform::Services> services = Tamber_Platform::MakeNativeServices();
    // This test's own lock folder: no test takes a lock of the machine's.
    services->mutexes = std::make_unique<Tamber_Platform::Linux::Mutexes>(locks_.str());
    Tamber_Platform::Install(std::move(services));
    Ring0::Open();
  }
  void TearDown() override {
    // The group is released first, while Ring0 is still open. Then Ring0 closes, the process-wide
    // hardware state is reset and the services are uninstalled, so the next test starts from
    // nothing.
    group_.reset();
    Ring0::Close(false);
    Tamber_Hardware::ResetProcessWideState();
    Tamber_Platform::Uninstall();
  }

  Tamber::PersistentSettings settings_;
  // Each test builds the group itself, not SetUp, so the test decides when the hardware is read.
  std::unique_ptr<CPUGroup> group_;
};

TEST_F(CpuNativeTest, EnumeratesThisMachinesProcessors) {
  const std::map<uint32_t, CpuInfo> info = ReadCpuInfo();
  ASSERT_FALSE(info.empty());
  cpu_set_t allowed;
  // The processors this process may run on; the group is expected to make a snapshot for exactly
  // these.
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);

  // Whether CPUID for processor 0 can be read through the kernel's per-processor device.
  const bool kernel_view = access("/dev/cpu/0/cpuid", R_OK) == 0;
  // No SMBIOS source is passed. The walk below indexes every thread snapshot by its logical
  // processor number.
  group_ = std::make_unique<CPUGroup>(nullptr, &settings_);
  std::map<uint32_t, const CPUID*> snapshots;
  for (const auto& package : group_->GetTopology())
    for (const auto& core : *package)
      for (const CPUID* thread : core) snapshots[thread->GetThread()] = thread;

  size_t expected = 0;
  for (const auto& [number, record] : info) {
    // Numbers 64 and above, and processors outside the affinity mask, are neither expected nor
    // counted.
    if (number >= 64 || !CPU_ISSET(number, &allowed)) continue;
    ++expected;
    SCOPED_TRACE(number);
    auto it = snapshots.find(number);
    ASSERT_NE(it, snapshots.end());
    const CPUID& snapshot = *it->second;
    // Vendor codes are 1 for Intel, 2 for AMD and 0 for anything else, the same codes
    // CPUID::VendorName names.
    const uint32_t vendor = record.vendor == "GenuineIntel" ? 1 : record.vendor == "AuthenticAMD" ? 2 : 0;
    EXPECT_EQ(snapshot.GetVendor(), vendor);
    // The brand text agrees only where CPUID comes from the kernel's device:
    // some guests answer the instruction in user mode with the host's text.
    if (kernel_view) {
      EXPECT_EQ(snapshot.GetBrandString(), record.model_name);
    }
    // /proc/cpuinfo prints the combined family and model in decimal. So the extended getters are
    // compared, for example 158 for model 0x9E.
    EXPECT_EQ(snapshot.GetFamilyExtended(), record.family);
    EXPECT_EQ(snapshot.GetModelExtended(), record.model);
    EXPECT_EQ(snapshot.GetStepping(), record.stepping);
  }
  // Equal counts mean the group made no snapshot for any processor outside the allowed set.
  EXPECT_EQ(snapshots.size(), expected);
  EXPECT_FALSE(group_->GetHardware().empty());
}

TEST_F(CpuNativeTest, RegistersThatCannotBeReadStayAbsentOrZero) {
  group_ = std::make_unique<CPUGroup>(nullptr, &settings_);
  ASSERT_FALSE(group_->GetProcessors().empty());
  auto& cpu = *group_->GetProcessors()[0];
  // The processor goes through one update before its report and its values are checked.
  cpu.Update();
  std::string report;
  group_->GetReport(report);
  cpu.GetReport(report);
  // The group's report holds a CPUID section with a block per processor, starting with Processor
  // 0.
  EXPECT_NE(report.find("CPUID\n\nProcessor 0\n"), std::string::npos);

  // Where the MSR device is readable the values below would be real readings, so the rest is
  // skipped.
  if (access("/dev/cpu/0/msr", R_OK) == 0) GTEST_SKIP() << "this machine lets MSRs be read";
  // No MSR table row is printed for the first core when nothing could be read.
  EXPECT_EQ(report.find("MSR Core #1\n\n MSR       EDX       EAX\n 0"), std::string::npos);
  // The TDP and the non-turbo ratio come out 0 when their registers cannot be read.
  EXPECT_EQ(cpu.GetTdp(), 0u);
  EXPECT_EQ(cpu.GetMaxNonTurboRatio(), 0u);
  if (auto* intel = dynamic_cast<Tamber_Hardware_CPU::IntelCPU*>(&cpu)) {
    EXPECT_EQ(intel->GetTscMultiplier(), 0.0);
    EXPECT_EQ(intel->GetBusSpeed()->GetValue(), 0.0f);
    for (const auto& voltage : intel->GetCoreVoltages()) EXPECT_EQ(voltage->GetValue(), 0.0f);
    // Each core temperature is expected to keep 3.4e38 as its minimum.
    for (const auto& temperature : intel->GetCoreTemperatures()) EXPECT_EQ(temperature->GetMin(), 3.4e38f);
  }
}

}  // namespace

/*
 * Builds the hardware object for one processor package from the per-core CPUID snapshots. It takes
 * the name, identifier, signature fields and time-stamp-counter capability flags from the first
 * snapshot of the first core. Update samples the time-stamp counter between two
 * performance-counter reads and turns successive samples into a counter frequency. GetReport
 * writes a text summary and, when a subclass supplies an MSR list, a per-core MSR dump read
 * through the ring-0 driver while pinned to each core. The processor operations here return
 * neutral defaults or false. The core list is held by reference, so it must outlive the object.
 */
#include "hardware/cpu/generic_cpu.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/text.h"
#include "hardware/cpu/affinity_scope.h"
#include "hardware/driver/ring0.h"
#include "platform/platform.h"

namespace Tamber_Hardware_CPU {
namespace {

using Tamber::Text::AppendFormat;

// Runs before the base class is built, because the base initializer already needs the first
// snapshot's name and vendor. FirstThread later dereferences cores.front().front() without checks,
// so an empty list, an empty first core or a null snapshot is rejected here.
const CPUID& CheckedFirstThread(const CoreList& cores) {
  if (cores.empty() || cores.front().empty() || cores.front().front() == nullptr)
    throw std::invalid_argument("a processor needs at least one core with one logical processor");
  return *cores.front().front();
}

}  // namespace

// The index is printed as signed decimal: vendor 1 with index 0 gives {"intelcpu", "0"}, and
// vendor 2 with index 1 gives {"genericcpu", "1"}.
Tamber_Hardware::Identifier GenericCPU::MakeIdentifier(uint32_t vendor, uint32_t index) {
  const std::string number = Tamber::Text::Format("%d", static_cast<int>(index));
  return Tamber_Hardware::Identifier({vendor == kVendorIntel ? "intelcpu" : "genericcpu", number});
}

// cores_ is declared before the fields that call FirstThread, so it is bound before they are
// initialized. family_ and model_ take the extended values, not the raw ones.
GenericCPU::GenericCPU(uint32_t processor_index, const CoreList& cores, Tamber_Hardware::ISettings* settings)
    : Hardware(CheckedFirstThread(cores).GetName(), MakeIdentifier(CheckedFirstThread(cores).GetVendor(), processor_index),
               settings),
      cores_(cores),
      topology_(cores),
      family_(FirstThread().GetFamilyExtended()),
      model_(FirstThread().GetModelExtended()),
      stepping_(FirstThread().GetStepping()),
      core_count_(static_cast<int32_t>(cores.size())),
      vendor_(FirstThread().GetVendor()),
      processor_index_(processor_index) {
  const CPUID& first = FirstThread();
  // Leaf 1 EDX bit 5 reports MSR support and bit 4 reports the time-stamp counter. Extended row 7
  // (leaf 0x80000007) EDX bit 8 reports the invariant counter, and it is read only when the
  // extended maximum reaches 7.
  has_msr_ = first.Standard(1).edx >> 5 & 1;
  has_tsc_ = first.Standard(1).edx >> 4 & 1;
  invariant_tsc_ = first.GetMaxExtendedLeaf() >= 7 ? (first.Extended(7).edx >> 8 & 1) : 0;
}

std::string GenericCPU::GetName() const { return FirstThread().GetName(); }

std::string GenericCPU::CoreSensorName(int32_t core_index) const {
  if (core_count_ <= 1) return "CPU Core";
  return Tamber::Text::Format("CPU Core #%d", core_index + 1);
}

// Without an invariant counter nothing is sampled, and tsc_frequency_ keeps its initial 0.
void GenericCPU::Update() {
  if (!has_tsc_ || !invariant_tsc_) return;
  Tamber_Platform::ITime& time = Tamber_Platform::Time();
  // A refused pin still samples, on whichever processor the thread is.
  ThreadAffinityScope pin(FirstThread().GetAffinityMask());
  const int64_t frequency = time.PerformanceFrequency();
  const int64_t before = time.PerformanceCounter();
  // The counter read sits between the two performance-counter reads, so their difference bounds
  // how long the sample took.
  const uint64_t tsc = time.TimeStampCounter(Tamber_Platform::Affinity().CurrentProcessor());
  const int64_t after = time.PerformanceCounter();
  // The pin is released before the arithmetic, which needs no particular processor.
  pin.Restore();

  // Kept only when nothing came between the reads (a bracket under 0.1 ms).
  if (static_cast<double>(after - before) / static_cast<double>(frequency) >= 0.0001) return;
  // The first accepted sample only sets the baseline. Later ones need a gap of 0.5 to 2 s; for
  // example, 1.0 s with a counter delta of 3,700,000,000 gives 3700 MHz. A gap outside that window
  // leaves the rate alone but still moves the baseline.
  if (last_counter_ != 0) {
    const double interval = static_cast<double>(after - last_counter_) / static_cast<double>(frequency);
    if (interval > 0.5 && interval < 2.0)
      tsc_frequency_ = static_cast<double>(tsc - last_tsc_) / (interval * 1000000.0);
  }
  last_tsc_ = tsc;
  last_counter_ = after;
}

void GenericCPU::GetReport(std::string& report) {
  report += vendor_ == kVendorIntel ? "Intel CPU\n" : vendor_ == kVendorAmd ? "AMD CPU\n" : "Generic CPU\n";
  report += "\n";
  AppendFormat(report, "Name: %s\n", GetName().c_str());
  AppendFormat(report, "Number of Cores: %d\n", core_count_);
  // Threads per core comes from the first core only.
  AppendFormat(report, "Threads per Core: %d\n", static_cast<int>(cores_.front().size()));
  const int64_t timer = Tamber_Platform::Time().PerformanceFrequency();
  if (timer > 0) AppendFormat(report, "Timer Frequency: %f MHz\n", static_cast<double>(timer) * 0.000001);
  const char* tsc = !has_tsc_ ? "None" : invariant_tsc_ ? "Invariant" : "Not Invariant";
  AppendFormat(report, "Time Stamp Counter: %s\n", tsc);
  // Truncates to two decimals: 3699.987 prints as 3699.98.
  AppendFormat(report, "Time Stamp Counter Frequency: %f MHz\n", std::floor(tsc_frequency_ * 100) * 0.01);
  report += "\n";

  const std::vector<uint32_t>* msrs = GetMsrList();
  // GenericCPU's list is null, so a generic report ends here.
  if (msrs == nullptr || msrs->empty()) return;
  // A negative core count counts as 0, and no more cores than the topology knows are listed.
  const size_t cores = std::min(static_cast<size_t>(core_count_ > 0 ? core_count_ : 0), topology_.CoreCount());
  // The report lists the cores in the cores array's order, as its CPUID
  // section does.
  for (size_t core = 0; core < cores; ++core) {
    AppendFormat(report, "MSR Core #%d\n", static_cast<int>(core + 1));
    report += "\n";
    report += " MSR       EDX       EAX\n";
    for (uint32_t msr : *msrs) AppendMsrRow(report, msr, topology_.HashOrderFirstProcessor(core));
    report += "\n";
  }
}

// Only the low six bits of the processor number select the pin bit.
void GenericCPU::AppendMsrRow(std::string& report, uint32_t msr, uint32_t processor) {
  ThreadAffinityScope pin(uint64_t{1} << (processor & 63));
  if (!pin.ok()) return;
  uint32_t eax = 0, edx = 0;
  // No row is written when the driver is closed, lacks MSR access, or the read fails.
  if (!Ring0::IsOpen() || !Ring0::IsMsr() || !Ring0::ReadMsr(msr, &eax, &edx)) return;
  pin.Restore();
  // Each row is eight hex digits per column: the MSR number, then EDX, then EAX.
  AppendFormat(report, " %08X  %08X  %08X\n", msr, edx, eax);
}

// --- Neutral answers of the processor operations --------------------------

std::string GenericCPU::GetMicroarchitectureName() const { return "Unknown"; }
Microarchitecture GenericCPU::GetMicroarchitecture() const { return kUnknown; }
// socket_ stays "Unknown" unless a subclass sets it.
const std::string& GenericCPU::GetSocket() const { return socket_; }
uint32_t GenericCPU::GetLithography() const { return 0; }
const std::string& GenericCPU::GetRevision() const { return revision_; }
uint32_t GenericCPU::GetTdp() const { return tdp_; }
// core_ratios_ stays empty here unless a subclass fills it.
std::vector<int32_t>& GenericCPU::GetCoreRatios(Tamber_Hardware::ValueSource) { return core_ratios_; }
// Every setter in this group reports failure and writes nothing.
bool GenericCPU::SetCoreRatios(uint32_t, const TurboGroups*) { return false; }
uint32_t GenericCPU::GetOrloTamberRatio(Tamber_Hardware::ValueSource) { return all_core_ratio_; }
bool GenericCPU::SetOrloTamberRatio(uint32_t) { return false; }
uint32_t GenericCPU::GetRingRatio(Tamber_Hardware::ValueSource) { return ring_ratio_; }
bool GenericCPU::SetRingRatio(uint32_t) { return false; }
bool GenericCPU::GetRatioLimits(uint32_t*, uint32_t*, uint32_t*) { return false; }
uint32_t GenericCPU::GetTurboMode(Tamber_Hardware::ValueSource) { return turbo_mode_; }
bool GenericCPU::SetTurboMode(uint32_t) { return false; }
bool GenericCPU::GetCurrentLimit(uint32_t*, uint32_t*) { return false; }
bool GenericCPU::SetCurrentLimit(uint32_t) { return false; }
bool GenericCPU::GetPowerLimit1(uint32_t*, uint32_t*) { return false; }
bool GenericCPU::SetPowerLimit1(uint32_t, int32_t) { return false; }
bool GenericCPU::GetPowerLimit2(uint32_t*, uint32_t*) { return false; }
bool GenericCPU::SetPowerLimit2(uint32_t, int32_t) { return false; }
// A null list makes GetReport skip the MSR section.
const std::vector<uint32_t>* GenericCPU::GetMsrList() const { return nullptr; }

}  // namespace Tamber_Hardware_CPU

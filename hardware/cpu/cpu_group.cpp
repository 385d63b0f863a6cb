/*
 * Builds the processor group: probes logical processors 0 to 63, groups their snapshots first by
 * processor id into packages and then by core id into cores, each grouping ordered by
 * HashMapOrder's model of a 17-bucket hash map, and makes one processor object per package. The
 * snapshots, the cores arrays and the processors sit in three owning vectors; each processor holds
 * a reference to its cores array, whose entries point into the snapshots, so the destructor
 * releases them in that order. GetReport walks the same packages to write the CPUID section.
 */
#include "hardware/cpu/cpu_group.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/text.h"
#include "hardware/cpu/intel_cpu.h"

namespace Tamber_Hardware_CPU {
namespace {

using Tamber::Text::AppendFormat;

// The bucket count HashMapOrder models; changing it changes every package and core order.
constexpr uint32_t kBuckets = 17;

// 16807 × k mod 2147483647 by Schrage's method.
int64_t MinimalStandard(uint32_t key) {
  const int64_t k = key;
  // Schrage's split keeps every product inside 64-bit range; for keys below 127773 the second term
  // is zero and h is just 16807 × key, so key 1 gives 16807.
  int64_t h = 16807 * (k % 127773) - 2836 * (k / 127773);
  if (h < 0) h += 2147483647;
  return h;
}

// Groups `items` by `key_of`, the groups in hash-map order and the items of a
// group in the order met.
template <class Item, class KeyOf>
std::vector<std::vector<Item>> GroupInHashOrder(const std::vector<Item>& items, KeyOf key_of) {
  // Distinct keys in first-met order, which decides the order within a bucket.
  std::vector<uint32_t> keys;
  for (const Item& item : items) {
    const uint32_t key = key_of(item);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  std::vector<std::vector<Item>> groups;
  for (uint32_t key : HashMapOrder(keys)) {
    std::vector<Item> group;
    // Each group keeps its items in input order, and no group is empty because each key came from
    // an item.
    for (const Item& item : items)
      if (key_of(item) == key) group.push_back(item);
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace

std::vector<uint32_t> HashMapOrder(const std::vector<uint32_t>& keys) {
  std::vector<std::vector<uint32_t>> buckets(kBuckets);
  for (uint32_t key : keys) {
    // For small keys the bucket is 11 × key mod 17, since 16807 mod 17 is 11: key 2 lands in
    // bucket 5 and key 5 in bucket 4.
    std::vector<uint32_t>& bucket = buckets[static_cast<size_t>(MinimalStandard(key) % kBuckets)];
    bucket.insert(bucket.begin(), key);  // the newest first
  }
  std::vector<uint32_t> order;
  // Concatenating the buckets from 0 to 16 gives the visiting order.
  for (const std::vector<uint32_t>& bucket : buckets) order.insert(order.end(), bucket.begin(), bucket.end());
  return order;
}

CPUGroup::CPUGroup(Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::ISettings* settings) {
  // Any processor number whose snapshot throws is skipped, so threads_ stays in ascending
  // processor order with gaps.
  for (uint32_t n = 0; n < 64; ++n) {
    try {
      threads_.push_back(std::make_unique<CPUID>(n));
    } catch (const std::invalid_argument&) {
      // No such processor (or outside the process's affinity).
    } catch (const std::bad_alloc&) {
    }
  }

  std::vector<CPUID*> threads;
  // Non-owning pointers for grouping; the snapshots stay owned by threads_.
  for (const auto& thread : threads_) threads.push_back(thread.get());
  const auto packages = GroupInHashOrder(threads, [](const CPUID* t) { return t->GetProcessorId(); });

  uint32_t index = 0;
  for (const std::vector<CPUID*>& package : packages) {
    // The cores array sits behind a unique_ptr so the reference handed to the processor keeps its
    // address while packages_ grows.
    auto cores = std::make_unique<CoreList>(GroupInHashOrder(package, [](const CPUID* t) { return t->GetCoreId(); }));
    const CoreList& ref = *cores;
    packages_.push_back(std::move(cores));
    // The first snapshot of the first core decides the vendor; index counts packages in hash
    // order, the same order GetReport numbers them.
    if (ref.front().front()->GetVendor() == kVendorIntel)
      hardware_.push_back(std::make_unique<IntelCPU>(smbios, index, ref, settings));
    else
      hardware_.push_back(std::make_unique<GenericCPU>(index, ref, settings));
    ++index;
  }
}

CPUGroup::~CPUGroup() {
  // The processors refer to the cores arrays and snapshots: they go first.
  hardware_.clear();
  packages_.clear();
  threads_.clear();
}

std::vector<Tamber_Hardware::IHardware*> CPUGroup::GetHardware() const {
  std::vector<Tamber_Hardware::IHardware*> list;
  for (const auto& cpu : hardware_) list.push_back(cpu.get());
  return list;
}

// Without packages the report gets no CPUID section at all.
void CPUGroup::GetReport(std::string& report) {
  if (packages_.empty()) return;
  report += "CPUID\n\n";
  for (size_t p = 0; p < packages_.size(); ++p) {
    const CoreList& cores = *packages_[p];
    // The package header comes from its first snapshot; the leaf tables of every thread follow in
    // core group order.
    const CPUID& first = *cores.front().front();
    AppendFormat(report, "Processor %d\n\n", static_cast<int>(p));
    AppendFormat(report, "Processor Vendor: %s\n", CPUID::VendorName(first.GetVendor()));
    AppendFormat(report, "Processor Brand: %s\n", first.GetBrandString().c_str());
    AppendFormat(report, "Family: 0x%X\n", first.GetFamily());
    AppendFormat(report, "Model: 0x%X\n", first.GetModelExtended());
    AppendFormat(report, "Stepping: 0x%X\n", first.GetStepping());
    report += "\nCPUID Return Values\n\n";
    for (const CoreSnapshots& core : cores)
      for (const CPUID* thread : core) AppendThread(report, *thread);
  }
}

void CPUGroup::AppendThread(std::string& report, const CPUID& thread) const {
  AppendFormat(report, " CPU Thread: %d\n", static_cast<int>(thread.GetThread()));
  AppendFormat(report, " APIC ID: %d\n", static_cast<int>(thread.GetApicId()));
  AppendFormat(report, " Processor ID: %d\n", static_cast<int>(thread.GetProcessorId()));
  AppendFormat(report, " Core ID: %d\n", static_cast<int>(thread.GetCoreId()));
  AppendFormat(report, " Thread ID: %d\n", static_cast<int>(thread.GetThreadId()));
  report += "\n Function  EAX       EBX       ECX       EDX\n";
  auto row = [&report](uint32_t leaf, const CpuidLeaf& r) {
    AppendFormat(report, " %08X  %08X  %08X  %08X  %08X\n", leaf, r.eax, r.ebx, r.ecx, r.edx);
  };
  const std::vector<CpuidLeaf>& standard = thread.StandardLeaves();
  // The table index is the leaf number itself.
  for (size_t i = 0; i < standard.size(); ++i) row(static_cast<uint32_t>(i), standard[i]);
  const std::vector<CpuidLeaf>& extended = thread.ExtendedLeaves();
  // Extended table entries are shown under their real leaf numbers, 0x80000000 plus the index.
  for (size_t i = 0; i < extended.size(); ++i) row(0x80000000u + static_cast<uint32_t>(i), extended[i]);
  report += "\n";
}

// Each call of the returned factory builds a fresh group, probing the processors again.
Tamber_Hardware::Computer::GroupFactory MakeCPUGroupFactory() {
  return [](Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::ISettings* settings) -> std::unique_ptr<Tamber_Hardware::IGroup> {
    return std::make_unique<CPUGroup>(smbios, settings);
  };
}

}  // namespace Tamber_Hardware_CPU

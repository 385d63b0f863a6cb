#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/types.h"

namespace Tamber_Hardware_CPU {

// One row of CPUID answers.
struct CpuidLeaf {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// One cache level as CPUID leaf 4 describes it (one sub-leaf).
class CacheParameters {
 public:
  CacheParameters() = default;
  explicit CacheParameters(const CpuidLeaf& regs) : regs_(regs) {}

  const CpuidLeaf& Registers() const { return regs_; }
  uint32_t Eax() const { return regs_.eax; }
  uint32_t Ebx() const { return regs_.ebx; }
  uint32_t Ecx() const { return regs_.ecx; }
  uint32_t Edx() const { return regs_.edx; }

  // 0 none, 1 data, 2 instruction, 3 unified (EAX bits 4:0).
  uint32_t CacheType() const { return regs_.eax & 0x1F; }
  uint32_t Level() const { return regs_.eax >> 5 & 0x7; }
  bool SelfInitializing() const { return (regs_.eax >> 8 & 1) != 0; }
  bool FullyAssociative() const { return (regs_.eax >> 9 & 1) != 0; }
  uint32_t MaxThreadsSharing() const { return (regs_.eax >> 14 & 0xFFF) + 1; }
  uint32_t MaxCoreIds() const { return (regs_.eax >> 26 & 0x3F) + 1; }
  uint32_t LineSize() const { return (regs_.ebx & 0xFFF) + 1; }
  uint32_t Partitions() const { return (regs_.ebx >> 12 & 0x3FF) + 1; }
  uint32_t Ways() const { return (regs_.ebx >> 22 & 0x3FF) + 1; }
  uint32_t Sets() const { return regs_.ecx + 1; }
  uint64_t SizeBytes() const { return uint64_t{Ways()} * Partitions() * LineSize() * Sets(); }

 private:
  CpuidLeaf regs_;
};

// The CPUID snapshot of one logical processor, taken once.
class CPUID {
 public:
  // Highest leaf read in either range.
  static constexpr uint32_t kMaxLeaves = 1024;
  // Cache sub-leaves read at most (a processor ends the list with type 0).
  static constexpr uint32_t kMaxCacheLevels = 64;
  // The brand text's bytes in leaves 0x80000002 to 0x80000004.
  static constexpr size_t kBrandBytes = 48;
  // Times the snapshot asks for one leaf before it takes a failure as
  // final: one failed read would otherwise stand for the whole run.
  static constexpr int kReadAttempts = 3;

  // Takes the snapshot on logical processor `thread` (0 to 63). Throws
  // std::invalid_argument when the processor cannot be selected (it does not
  // exist, or lies outside the process's affinity) or CPUID cannot run.
  explicit CPUID(uint32_t thread);

  CPUID(const CPUID&) = delete;
  CPUID& operator=(const CPUID&) = delete;

  uint32_t GetThread() const { return thread_; }
  uint64_t GetAffinityMask() const { return uint64_t{1} << (thread_ & 63); }
  CpuVendor GetVendor() const { return vendor_; }
  const std::string& GetBrandString() const { return brand_; }
  const std::string& GetName() const { return name_; }
  uint32_t GetMaxStandardLeaf() const { return max_standard_; }
  uint32_t GetMaxExtendedLeaf() const { return max_extended_; }
  uint32_t GetFamily() const { return family_; }
  uint32_t GetFamilyExtended() const { return family_extended_; }
  uint32_t GetModel() const { return model_; }
  uint32_t GetModelExtended() const { return model_extended_; }
  uint32_t GetStepping() const { return stepping_; }
  uint32_t GetApicId() const { return apic_id_; }
  uint32_t GetThreadIdWidth() const { return thread_id_width_; }
  uint32_t GetCoreIdWidth() const { return core_id_width_; }
  uint32_t GetProcessorId() const { return package_id_; }
  uint32_t GetCoreId() const { return core_id_; }
  uint32_t GetThreadId() const { return thread_id_; }
  // Leaf 1 ECX, leaf 1 EDX, leaf 0x80000001 ECX, leaf 0x80000001 EDX.
  const uint32_t* GetFeatures() const { return features_; }
  // Leaf 1 EAX.
  uint32_t GetSignature() const { return Standard(1).eax; }

  // The tables as read (rows 0 to the maximum); empty when the processor
  // reports no extended leaves.
  const std::vector<CpuidLeaf>& StandardLeaves() const { return standard_; }
  const std::vector<CpuidLeaf>& ExtendedLeaves() const { return extended_; }
  // A row of either table; zero for a leaf beyond the table (every reader
  // treats missing leaves as zero). `index` of Extended counts from
  // 0x80000000.
  CpuidLeaf Standard(uint32_t leaf) const;
  CpuidLeaf Extended(uint32_t index) const;

  // Appends the names of the reported feature bits to the feature text and
  // returns it.
  const std::string& BuildFeatureString();
  const std::string& GetFeatureString() const { return feature_text_; }

  // Reads the cache levels (leaf 4) afresh on this processor; the snapshot
  // keeps the list.
  const std::vector<CacheParameters>& BuildCacheParameters();
  const std::vector<CacheParameters>* GetCacheParameters() const { return caches_.get(); }

  // "Intel" for 1, "AMD" for 2, "Unknown" otherwise.
  static const char* VendorName(uint32_t vendor);

  // The brand text cleaned into a processor name ("Intel(R) Core(TM)
  // i7-8700K CPU @ 3.70GHz" gives "Intel Core i7-8700K").
  static std::string CleanName(const std::string& brand);
  // Bits needed to number k items the way the id widths count them.
  static uint32_t IdBits(uint32_t k);

 private:
  void ReadTables();
  void ReadBrand();
  void DecodeSignature();
  void DecodeTopology();

  uint32_t thread_ = 0;
  CpuVendor vendor_ = kVendorOther;
  std::string brand_;
  std::string name_;
  uint32_t max_standard_ = 0;
  std::vector<CpuidLeaf> standard_;
  uint32_t max_extended_ = 0;
  std::vector<CpuidLeaf> extended_;
  uint32_t family_ = 0;
  uint32_t family_extended_ = 0;
  uint32_t model_ = 0;
  uint32_t model_extended_ = 0;
  uint32_t stepping_ = 0;
  uint32_t apic_id_ = 0;
  uint32_t thread_id_width_ = 0;
  uint32_t core_id_width_ = 0;
  uint32_t package_id_ = 0;
  uint32_t core_id_ = 0;
  uint32_t thread_id_ = 0;
  uint32_t features_[4] = {0, 0, 0, 0};
  std::string feature_text_;
  std::unique_ptr<std::vector<CacheParameters>> caches_;
};

}  // namespace Tamber_Hardware_CPU

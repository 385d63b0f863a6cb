// CPUID snapshots: what is read, how absent processors and short tables show,
// the brand and name, topology ids, feature text and cache list.
#include <stdexcept>

#include <gtest/gtest.h>

#include "hardware/cpu/cpuid.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware_CPU::CPUID;
using Tamber_Hardware_CPU::kVendorAmd;
using Tamber_Hardware_CPU::kVendorIntel;
using Tamber_Hardware_CPU::kVendorOther;
using Tamber_Sim::CpuPreset;

// Uses the shared CPU fixture's simulated machine. Install picks the preset whose CPUID table
// every snapshot reads.
class CpuidTest : public CpuTest {};

TEST_F(CpuidTest, SnapshotOfARecordedCoffeeLake) {
  Install(CpuPreset::kCoffeeLake);
  // A snapshot of logical processor 0 as the simulated machine answers it.
  const CPUID first(0);
  EXPECT_EQ(first.GetVendor(), kVendorIntel);
  EXPECT_EQ(first.GetBrandString(), "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz");
  EXPECT_EQ(first.GetName(), "Intel Core i7-8700K");
  EXPECT_EQ(first.GetMaxStandardLeaf(), 0x16u);
  EXPECT_EQ(first.GetMaxExtendedLeaf(), 8u);
  // Each table holds leaves 0 through its maximum. So a standard maximum of 0x16 gives 0x17 rows,
  // and an extended maximum of 8 gives 9.
  EXPECT_EQ(first.StandardLeaves().size(), 0x17u);
  EXPECT_EQ(first.ExtendedLeaves().size(), 9u);
  EXPECT_EQ(first.GetFamily(), 6u);
  EXPECT_EQ(first.GetFamilyExtended(), 6u);
  EXPECT_EQ(first.GetModel(), 0xEu);
  // Signature 0x906EA splits into stepping 0xA, model 0xE, family 6 and extended model 9. The
  // extended model joins these as 0x9E, while the family stays 6.
  EXPECT_EQ(first.GetModelExtended(), 0x9Eu);
  EXPECT_EQ(first.GetStepping(), 0xAu);
  EXPECT_EQ(first.GetSignature(), 0x906EAu);
  // One bit separates the two threads of a core.
  EXPECT_EQ(first.GetThreadIdWidth(), 1u);
  EXPECT_EQ(first.GetCoreIdWidth(), 3u);  // six cores need three bits

  // Logical processor 11: core 5, second thread.
  const CPUID last(11);
  EXPECT_EQ(last.GetThread(), 11u);
  // APIC id 11 is 0b1011. Its low bit gives thread 1, the next three bits give core 5, and nothing
  // is left above them, so the processor is 0.
  EXPECT_EQ(last.GetApicId(), 11u);
  EXPECT_EQ(last.GetProcessorId(), 0u);
  EXPECT_EQ(last.GetCoreId(), 5u);
  EXPECT_EQ(last.GetThreadId(), 1u);
  EXPECT_EQ(last.GetAffinityMask(), uint64_t{1} << 11);
}

TEST_F(CpuidTest, ProcessorsThatCannotBeSelected) {
  Install(CpuPreset::kCoffeeLake);
  // 12 is past the last of twelve processors, and 64 is past the width of the affinity mask.
  EXPECT_THROW(CPUID(12), std::invalid_argument);  // the machine has 12
  EXPECT_THROW(CPUID(64), std::invalid_argument);
  // Outside the process's affinity.
  ASSERT_TRUE(machine().affinity().SetProcessMask(0xFDF));
  EXPECT_THROW(CPUID(5), std::invalid_argument);
  EXPECT_NO_THROW(CPUID(6));
  // CPUID that does not run.
  machine().faults().FailCpuid(Tamber_Sim::kAnyCpu);
  EXPECT_THROW(CPUID(0), std::invalid_argument);
}

// A failed read is asked again a few times before it counts: as zero for a
// table row, as an absent processor for the first leaves.
TEST_F(CpuidTest, AFailedLeafIsAskedAgainAFewTimes) {
  // Each case makes one leaf fail on processor 2 for a given number of executions, then counts how
  // often that leaf ran.
  struct Case {
    const char* what;
    uint32_t leaf;
    int failures;
    bool taken;          // the snapshot is made
    uint32_t signature;  // leaf 1 EAX it holds
    int executions;      // of the failing leaf (leaf 0 is asked again for the table)
  };
  // The number of times the snapshot tries a leaf before giving up on it.
  const int n = CPUID::kReadAttempts;
  // Leaf 1 failing once runs twice: one failure, then one success. Failing all n times still
  // yields a snapshot, but with a zero signature. Leaf 0 failing once runs 3 times, and leaf
  // 0x80000000 after n-1 failures runs n+1 times, each one more than its failures plus the
  // success. Leaf 0 failing every time leaves no processor.
  const Case cases[] = {
      {"leaf 1, once", 1, 1, true, 0x906EA, 2},
      {"leaf 1, all but the last time", 1, n - 1, true, 0x906EA, n},
      {"leaf 1, every time", 1, n, true, 0, n},
      {"leaf 0, once", 0, 1, true, 0x906EA, 3},
      {"leaf 0x80000000, all but the last time", 0x80000000u, n - 1, true, 0x906EA, n + 1},
      {"leaf 0, every time", 0, n, false, 0, n},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(CpuPreset::kCoffeeLake);
    machine().faults().FailCpuidLeaf(c.leaf, 2, c.failures);
    if (c.taken) {
      const CPUID snapshot(2);
      EXPECT_EQ(snapshot.GetSignature(), c.signature);
      EXPECT_EQ(snapshot.GetVendor(), kVendorIntel);
      EXPECT_EQ(snapshot.GetBrandString(), "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz");
    } else {
      EXPECT_THROW(CPUID(2), std::invalid_argument);
    }
    int executions = 0;
    // Only executions on processor 2 of the failing leaf are counted, taken from the machine's
    // CPUID access log.
    for (const auto& a : machine().log().Entries({Tamber_Sim::AccessKind::kCpuid}))
      if (a.cpu == 2 && a.target == c.leaf) ++executions;
    EXPECT_EQ(executions, c.executions);
    // TearDown and SetUp give the next case a fresh machine and an empty log.
    TearDown();
    SetUp();
  }
}

TEST_F(CpuidTest, ShortTablesReadAsZero) {
  Install(CpuPreset::kCoffeeLake);
  // First, an extended maximum of 0x80000000 leaves no extended leaf. Neither table is kept then,
  // so standard reads, the family and the brand give zero or empty, though the standard maximum
  // still reads 0x16.
  auto& table = machine().processors().cpuid_table();

  // No extended leaves: the maximum and vendor only, no tables.
  table.Set(0x80000000u, {0x80000000u, 0, 0, 0});
  {
    const CPUID snapshot(0);
    EXPECT_EQ(snapshot.GetVendor(), kVendorIntel);
    EXPECT_EQ(snapshot.GetMaxStandardLeaf(), 0x16u);
    EXPECT_TRUE(snapshot.StandardLeaves().empty());
    EXPECT_TRUE(snapshot.ExtendedLeaves().empty());
    EXPECT_EQ(snapshot.Standard(1).eax, 0u);
    EXPECT_EQ(snapshot.GetFamily(), 0u);
    EXPECT_EQ(snapshot.GetBrandString(), "");
  }

  // No standard leaves at all: everything stays zero.
  table.Set(0, {0, 0x756E6547, 0x6C65746E, 0x49656E69});
  // Leaf 0 now reports a maximum of 0. The vendor is not taken, and every field, the APIC id
  // included, stays zero.
  const CPUID empty(0);
  EXPECT_EQ(empty.GetVendor(), kVendorOther);
  EXPECT_EQ(empty.GetMaxStandardLeaf(), 0u);
  EXPECT_EQ(empty.GetApicId(), 0u);
  EXPECT_EQ(empty.Standard(0).eax, 0u);
  EXPECT_EQ(empty.Extended(4).edx, 0u);
}

TEST_F(CpuidTest, LeafMaximaAreCapped) {
  Install(CpuPreset::kCoffeeLake);
  auto& table = machine().processors().cpuid_table();
  Tamber_Sim::CpuidRegisters leaf0 = table.Lookup(0, 0);
  // Both maxima are set far above the bound and come back clamped to kMaxLeaves.
  leaf0.eax = 0x4000;
  table.Set(0, leaf0);
  table.Set(0x80000000u, {0x80004000u, 0, 0, 0});
  const CPUID snapshot(0);
  EXPECT_EQ(snapshot.GetMaxStandardLeaf(), CPUID::kMaxLeaves);
  EXPECT_EQ(snapshot.GetMaxExtendedLeaf(), CPUID::kMaxLeaves);
  EXPECT_EQ(snapshot.StandardLeaves().size(), CPUID::kMaxLeaves + 1);
  EXPECT_EQ(snapshot.ExtendedLeaves().size(), CPUID::kMaxLeaves + 1);
  // Past the table every reader sees zero.
  EXPECT_EQ(snapshot.Standard(CPUID::kMaxLeaves + 1).eax, 0u);
  EXPECT_EQ(snapshot.Extended(5000).ebx, 0u);
}

TEST_F(CpuidTest, BrandFillingAllFortyEightBytes) {
  Install(CpuPreset::kCoffeeLake);
  // Leading and trailing spaces fill all 48 brand bytes, and both ends are stripped.
  const std::string brand = "  Intel(R) Xeon(R) CPU E5-2699 v3 @ 2.30GHz     ";  // 48 bytes, no terminator
  ASSERT_EQ(brand.size(), 48u);
  machine().processors().cpuid_table().SetBrand(brand);
  const CPUID snapshot(0);
  EXPECT_EQ(snapshot.GetBrandString(), "Intel(R) Xeon(R) CPU E5-2699 v3 @ 2.30GHz");
  EXPECT_EQ(snapshot.GetName(), "Intel Xeon E5-2699 v3");
}

TEST(CpuidNameTest, CleanedNames) {
  struct Case {
    const char* brand;
    const char* name;
  };
  // From these cases: the (R), (TM) and (tm) marks, "CPU", the "@ frequency" tail and "N-Core
  // Processor" are removed. Runs of spaces collapse, "Core(TM)2" becomes "Core 2", and an empty
  // brand stays empty.
  const Case cases[] = {
      {"Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz", "Intel Core i7-8700K"},
      {"AMD Ryzen 7 1700X Eight-Core Processor", "AMD Ryzen 7 1700X"},
      {"AMD Ryzen 5 1600 Six-Core Processor", "AMD Ryzen 5 1600"},
      {"AMD Athlon(tm) II X4 640 Quad-Core Processor", "AMD Athlon II X4 640"},
      {"Intel(R) Core(TM)2 Quad CPU    Q6600  @ 2.40GHz", "Intel Core 2 Quad Q6600"},
      {"Genuine Intel(R) CPU 0000 @ 2.20GHz", "Genuine Intel 0000"},
      {"Intel(R) Core(TM) i7 CPU         920  @ 2.67GHz", "Intel Core i7 920"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CPUID::CleanName(c.brand), c.name) << c.brand;
}

TEST(CpuidNameTest, IdBits) {
  // The bits needed for k ids: 0 for 0 or 1, otherwise the base-2 log rounded up. For example, 5
  // to 8 need 3 bits and 9 needs 4.
  const uint32_t expected[] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 4};
  for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(CPUID::IdBits(k), expected[k]) << k;
  EXPECT_EQ(CPUID::VendorName(1), std::string("Intel"));
  EXPECT_EQ(CPUID::VendorName(2), std::string("AMD"));
  EXPECT_EQ(CPUID::VendorName(7), std::string("Unknown"));
}

TEST_F(CpuidTest, IdWidthsOfOtherVendors) {
  Install(CpuPreset::kAmd);
  // On AMD the thread width is 0 and the core count of 16 gives 4 core bits, so processor 3 is
  // core 3, thread 0.
  const CPUID amd(3);
  EXPECT_EQ(amd.GetVendor(), kVendorAmd);
  EXPECT_EQ(amd.GetThreadIdWidth(), 0u);
  EXPECT_EQ(amd.GetCoreIdWidth(), 4u);  // 16 from leaf 0x80000008
  EXPECT_EQ(amd.GetCoreId(), 3u);
  EXPECT_EQ(amd.GetThreadId(), 0u);

  Install(CpuPreset::kUnknownVendor);
  const CPUID other(1);
  EXPECT_EQ(other.GetVendor(), kVendorOther);
  EXPECT_EQ(other.GetThreadIdWidth(), 0u);
  EXPECT_EQ(other.GetCoreIdWidth(), 0u);
  // With both widths 0 nothing is shifted off, so the processor id is the whole APIC id.
  EXPECT_EQ(other.GetProcessorId(), other.GetApicId());
}

TEST_F(CpuidTest, FeatureText) {
  Install(CpuPreset::kCoffeeLake);
  CPUID coffee(0);
  // Standard ECX names come first, then EDX names, then Intel 64, then AVX2 and TSX from leaf 7.
  EXPECT_EQ(coffee.BuildFeatureString(),
            "SSE3, VT-x, SMX, SSSE3, FMA3, SSE4.1, SSE4.2, x2APIC, AES, AVX, MMX, SSE, SSE2, HTT, Intel 64, AVX2, "
            "TSX");

  auto& table = machine().processors().cpuid_table();
  // No reported bit but AVX2: the literal with its separator.
  table.Set(1, {0x906EA, 0, 0, 0});
  table.Set(0x80000001u, {0, 0, 0, 0});
  // Only leaf 7 subleaf 0 EBX bit 5 is set, so the text starts with the separator that the AVX2
  // entry carries.
  table.Set(7, 0, {0, 1u << 5, 0, 0});
  EXPECT_EQ(CPUID(0).BuildFeatureString(), ", AVX2");

  // The unnamed bit 16 of leaf 0x80000001 EDX adds nothing.
  table.Set(1, {0x906EA, 0, 1, 0});
  // Leaf 1 ECX bit 0 gives SSE3, and leaf 0x80000001 EDX bit 29 gives Intel 64.
  table.Set(0x80000001u, {0, 0, 0, 1u << 16 | 1u << 29});
  table.Set(7, 0, {0, 0, 0, 0});
  EXPECT_EQ(CPUID(0).BuildFeatureString(), "SSE3, Intel 64");
}

TEST_F(CpuidTest, CacheList) {
  Install(CpuPreset::kCoffeeLake);
  CPUID snapshot(0);
  // The list is null until BuildCacheParameters runs; afterwards the getter returns that same
  // list.
  EXPECT_EQ(snapshot.GetCacheParameters(), nullptr);
  const auto& caches = snapshot.BuildCacheParameters();
  // The first entry is a type-1, level-1 cache of 32 KiB and the second is type 2. The third is
  // 256 KiB, and the last is a 16-way, 12 MiB level 3.
  ASSERT_EQ(caches.size(), 4u);
  EXPECT_EQ(caches[0].CacheType(), 1u);
  EXPECT_EQ(caches[0].Level(), 1u);
  EXPECT_EQ(caches[0].SizeBytes(), 32u * 1024);
  EXPECT_EQ(caches[1].CacheType(), 2u);
  EXPECT_EQ(caches[2].SizeBytes(), 256u * 1024);
  EXPECT_EQ(caches[3].Level(), 3u);
  EXPECT_EQ(caches[3].Ways(), 16u);
  EXPECT_EQ(caches[3].SizeBytes(), 12u * 1024 * 1024);
  EXPECT_EQ(snapshot.GetCacheParameters(), &caches);

  // A processor that never ends the list is read up to the bound.
  for (uint32_t subleaf = 0; subleaf < 100; ++subleaf)
    machine().processors().cpuid_table().Set(4, subleaf, {0x121, 0x01C0003F, 0x3F, 0});
  // Every subleaf up to 99 now reports the same non-empty cache, so the list stops only at
  // kMaxCacheLevels. Building again on the same snapshot reads the table afresh.
  EXPECT_EQ(snapshot.BuildCacheParameters().size(), CPUID::kMaxCacheLevels);
}

}  // namespace
}  // namespace Tamber::Testing

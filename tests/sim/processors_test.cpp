// Processor model: MSR scopes across siblings, cores and packages; CPUID
// answers consistent with the topology.
#include <gtest/gtest.h>

#include "sim/machine.h"

namespace Tamber_Sim {
namespace {

// Checks the processor model: how a topology numbers logical processors and assigns APIC ids,
// which processors share a model-specific register by its scope, write masks, read-only and
// handler-backed registers, injected per-processor faults, and CPUID answers. A topology
// description gives packages, cores per package, threads per core and a numbering. Derive
// recomputes package, core and thread ids from CPUID leaves 1 and 4 the way enumeration code does,
// and the topology test compares its result, and leaf 0xB, with the model's own ids for several
// shapes.
TEST(SimTopology, NumbersProcessorsCoreByCoreOrWithSiblingsApart) {
  Topology windows({1, 4, 2, Numbering::kCoreByCore});
  // Core by core, a core's two threads are neighbours: core 0 is processors 0 and 1, and processor
  // 5 is core 2's second thread, mask 0x30.
  EXPECT_EQ(windows.CoreMask(0), 0x03u);
  EXPECT_EQ(windows.CoreMask(5), 0x30u);
  Topology linux_style({1, 4, 2, Numbering::kSiblingsApart});
  // With siblings apart, thread 1 of core k is processor 4 + k, so core 0 is 0x11 and processor 6,
  // on core 2, gives 0x44.
  EXPECT_EQ(linux_style.CoreMask(0), 0x11u);
  EXPECT_EQ(linux_style.CoreMask(6), 0x44u);
  EXPECT_EQ(linux_style.Processor(4).apic_id, 1u);  // core 0, thread 1
  Topology two({2, 6, 2, Numbering::kSiblingsApart});
  // 2 packages x 6 cores x 2 threads; processor 6 is the first thread of package 1's core 0.
  EXPECT_EQ(two.Count(), 24u);
  EXPECT_EQ(two.Processor(6).package, 1u);
  EXPECT_EQ(two.Processor(6).apic_id, 16u);  // package bit above 3 core bits and 1 thread bit
  // A shape of 2 x 16 x 4, 128 processors, is refused.
  EXPECT_THROW(Topology({2, 16, 4}), std::invalid_argument);
}

TEST(SimMsr, ScopesDecideWhoSeesAWrite) {
  Processors p;
  p.SetTopology({2, 4, 2, Numbering::kSiblingsApart});  // siblings of 0: 8; package 1: 4..7, 12..15
  p.DefineMsr(0x10, MsrScope::kThread, 0);
  p.DefineMsr(0x20, MsrScope::kCore, 0);
  p.DefineMsr(0x30, MsrScope::kPackage, 0);
  // Every register is written with 0xAA from processor 0 only.
  for (uint32_t index : {0x10u, 0x20u, 0x30u}) ASSERT_TRUE(p.WriteMsr(0, index, 0xAA));

  struct Case {
    unsigned cpu;
    uint64_t thread, core, package;
  };
  const Case cases[] = {
      {0, 0xAA, 0xAA, 0xAA},  // the writer
      {8, 0, 0xAA, 0xAA},     // its sibling thread
      {1, 0, 0, 0xAA},        // another core of the package
      {4, 0, 0, 0},           // the other package
  };
  for (const Case& c : cases) {
    uint64_t v = 1;
    ASSERT_TRUE(p.ReadMsr(c.cpu, 0x10, v));
    EXPECT_EQ(v, c.thread) << c.cpu;
    ASSERT_TRUE(p.ReadMsr(c.cpu, 0x20, v));
    EXPECT_EQ(v, c.core) << c.cpu;
    ASSERT_TRUE(p.ReadMsr(c.cpu, 0x30, v));
    EXPECT_EQ(v, c.package) << c.cpu;
  }
}

TEST(SimMsr, WriteMaskReadOnlyUnknownRegistersAndHandlers) {
  Processors p;
  // Initial value 0xFF00 with write mask 0x00F0: a write of 0xFFFF keeps the bits outside the mask
  // and takes only 0x00F0, giving 0xFFF0.
  p.DefineMsr(0x1A0, MsrScope::kThread, 0xFF00, 0x00F0);
  // The final true makes the register read-only, so the write below fails.
  p.DefineMsr(0xCE, MsrScope::kPackage, 0x1234, ~uint64_t{0}, true);
  ASSERT_TRUE(p.WriteMsr(0, 0x1A0, 0xFFFF));
  uint64_t v = 0;
  ASSERT_TRUE(p.ReadMsr(0, 0x1A0, v));
  EXPECT_EQ(v, 0xFFF0u);
  EXPECT_FALSE(p.WriteMsr(0, 0xCE, 0));
  // An undefined register, or a processor outside the topology, fails the read.
  EXPECT_FALSE(p.ReadMsr(0, 0x999, v));
  EXPECT_FALSE(p.ReadMsr(64, 0x1A0, v));

  // A register with behaviour: counts its reads, refuses odd values.
  int reads = 0;
  // The read handler sees the reading processor: processor 3 on the first read gives 3 * 100 + 1 =
  // 301.
  p.AttachMsr<FunctionMsr>(
      0x150, [&](const LogicalProcessor& lp, uint64_t& out) { out = lp.index * 100 + ++reads; return true; },
      [](const LogicalProcessor&, uint64_t value) { return value % 2 == 0; });
  ASSERT_TRUE(p.ReadMsr(3, 0x150, v));
  EXPECT_EQ(v, 301u);
  EXPECT_TRUE(p.WriteMsr(0, 0x150, 2));
  EXPECT_FALSE(p.WriteMsr(0, 0x150, 3));
}

TEST(SimMachine, InjectedMsrFaultsHitTheirProcessorOnlyAndAreLogged) {
  auto m = std::make_shared<Machine>();
  m->processors().DefineMsr(0x19C, MsrScope::kThread, 5);
  // One failure of register 0x19C, on processor 2 only.
  m->faults().FailMsrRead(0x19C, 2, 1);
  uint64_t v = 0;
  EXPECT_TRUE(m->ReadMsr(1, 0x19C, v));
  EXPECT_FALSE(m->ReadMsr(2, 0x19C, v));
  EXPECT_TRUE(m->ReadMsr(2, 0x19C, v));  // one time only
  auto log = m->log().Entries();
  // Every read is logged, the failed one included.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_FALSE(log[1].ok);
  EXPECT_EQ(log[1].cpu, 2u);
}

// How the processor enumeration derives package, core and thread ids from
// CPUID: thread bits from leaf 1 EBX[23:16] / cores, core bits from leaf 4
// EAX[31:26] + 1.
struct DerivedIds {
  unsigned package, core, thread;
};
// Worked for leaf 1 reporting 12 logical processors and APIC id 16 with leaf 4 giving 6 cores:
// threads = 2, tw = 1, cw = 3, so package = 16 >> 4 = 1, core = (16 >> 1) - 8 = 0, thread = 0.
DerivedIds Derive(const CpuidRegisters& leaf1, const CpuidRegisters& leaf4) {
  // Bit width needed for k distinct values, the ceiling of log2 k: 6 needs 3 bits, 2 needs 1, 1
  // needs none.
  auto bits = [](unsigned k) {
    unsigned n = 0;
    if (k <= 1) return 0u;
    for (unsigned v = k - 1; v; v >>= 1) ++n;
    return n;
  };
  const unsigned cores = (leaf4.eax >> 26) + 1;
  // If leaf 1 reports fewer logical processors than there are cores, this divides to 0, and tw
  // then stays 0.
  const unsigned threads = ((leaf1.ebx >> 16) & 0xFF) / cores;
  const unsigned tw = threads == 0 ? 0 : bits(threads), cw = bits(cores);
  const unsigned apic = leaf1.ebx >> 24;
  const unsigned package = apic >> (tw + cw);
  const unsigned core = (apic >> tw) - (package << cw);
  const unsigned thread = apic - (package << (tw + cw)) - (core << tw);
  return {package, core, thread};
}

TEST(SimCpuid, TopologyLeavesAgreeWithTheTopology) {
  const TopologyDescription shapes[] = {
      {1, 4, 2, Numbering::kCoreByCore}, {1, 6, 2, Numbering::kSiblingsApart}, {2, 6, 2, Numbering::kSiblingsApart},
      {1, 1, 1, Numbering::kCoreByCore}, {1, 3, 1, Numbering::kCoreByCore},    {2, 10, 2, Numbering::kCoreByCore},
  };
  for (const auto& shape : shapes) {
    Processors p;
    p.SetTopology(shape);
    for (const LogicalProcessor& lp : p.topology().Processors()) {
      SCOPED_TRACE(testing::Message() << shape.packages << "x" << shape.cores_per_package << "x"
                                      << shape.threads_per_core << " cpu " << lp.index);
      CpuidRegisters l1, l4, lb0, lb1;
      ASSERT_TRUE(p.Cpuid(lp.index, 1, 0, l1));
      ASSERT_TRUE(p.Cpuid(lp.index, 4, 0, l4));
      ASSERT_TRUE(p.Cpuid(lp.index, 0xB, 0, lb0));
      ASSERT_TRUE(p.Cpuid(lp.index, 0xB, 1, lb1));
      DerivedIds ids = Derive(l1, l4);
      EXPECT_EQ(ids.package, lp.package);
      EXPECT_EQ(ids.core, lp.core);
      EXPECT_EQ(ids.thread, lp.thread);
      EXPECT_EQ(lb0.edx, lp.apic_id);
      // Leaf 0xB level 0 counts threads per core and level 1 logical processors per package; level
      // 1's EAX is the shift that leaves only the package in the APIC id.
      EXPECT_EQ(lb0.ebx, shape.threads_per_core);
      EXPECT_EQ(lb1.ebx, shape.threads_per_core * shape.cores_per_package);
      EXPECT_EQ(lp.apic_id >> lb1.eax, lp.package);
    }
  }
}

TEST(SimCpuid, LeavesBeyondTheRangeAnswerAsTheHighestBasicLeaf) {
  Processors p;
  CpuidRegisters top, beyond, ext_beyond, missing;
  const uint32_t max = p.cpuid_table().MaxBasicLeaf();
  ASSERT_TRUE(p.Cpuid(0, max, 0, top));
  ASSERT_TRUE(p.Cpuid(0, max + 1, 0, beyond));
  ASSERT_TRUE(p.Cpuid(0, 0x80000009u, 0, ext_beyond));
  // A basic leaf past the maximum repeats the highest basic leaf.
  EXPECT_EQ(beyond.eax, top.eax);
  EXPECT_EQ(beyond.edx, top.edx);
  // An extended leaf past the extended range also answers as the highest basic leaf.
  EXPECT_EQ(ext_beyond.ebx, top.ebx);
  ASSERT_TRUE(p.Cpuid(0, 2, 0, missing));  // in range, not in the table
  EXPECT_EQ(missing.eax | missing.ebx | missing.ecx | missing.edx, 0u);
  CpuidRegisters none;
  // Processor 8 is outside the default topology.
  EXPECT_FALSE(p.Cpuid(8, 0, 0, none));
}

TEST(SimCpuid, VendorAndBrandAreReadableTexts) {
  Processors p;
  CpuidRegisters r0, r2;
  ASSERT_TRUE(p.Cpuid(0, 0, 0, r0));
  // Thirteen zeroed bytes leave a terminator after the twelve copied.
  char vendor[13] = {};
  // The vendor text comes in EBX, EDX, ECX order.
  memcpy(vendor, &r0.ebx, 4);
  memcpy(vendor + 4, &r0.edx, 4);
  memcpy(vendor + 8, &r0.ecx, 4);
  EXPECT_STREQ(vendor, "GenuineIntel");
  ASSERT_TRUE(p.Cpuid(0, 0x80000002u, 0, r2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r2.eax), 4), "Inte");
}

}  // namespace
}  // namespace Tamber_Sim

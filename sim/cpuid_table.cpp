/*
 * Stores CPUID answers keyed by leaf and sub-leaf, and reproduces how a processor answers
 * out-of-range or unsupported queries. Lookup clamps leaves beyond the reported maximum to the
 * highest basic leaf, and folds the sub-leaf to 0 for leaves that ignore it. SetVendor, SetBrand
 * and SetBits rewrite entries by reading the current values and writing them back through Set.
 * GenericIntel builds a default table from these setters. CpuidForProcessor takes a Lookup result
 * and overwrites the topology fields of leaves 1, 4 and 0xB from one logical processor's place in
 * the topology.
 */
#include "sim/cpuid_table.h"

#include <cstring>

namespace Tamber_Sim {

bool CpuidTable::TakesSubleaf(uint32_t leaf) {
  switch (leaf) {
    case 0x4: case 0x7: case 0xB: case 0xD: case 0xF: case 0x10: case 0x12: case 0x14: case 0x17: case 0x18:
    case 0x1F:
      return true;
    default:
      return false;
  }
}

uint32_t CpuidTable::MaxBasicLeaf() const {
  auto it = entries_.find({0, 0});
  return it == entries_.end() ? 0 : it->second.eax;
}

uint32_t CpuidTable::MaxExtendedLeaf() const {
  auto it = entries_.find({0x80000000u, 0});
  return it == entries_.end() ? 0 : it->second.eax;
}

CpuidRegisters CpuidTable::Lookup(uint32_t leaf, uint32_t subleaf) const {
  const uint32_t max_basic = MaxBasicLeaf();
  const bool extended = leaf >= 0x80000000u;
  // A table without leaf 0 has a maximum of 0, so every leaf above 0 falls back to leaf 0 and
  // answers zero.
  const bool beyond = extended ? leaf > MaxExtendedLeaf() : leaf > max_basic;
  // Clamping comes before the sub-leaf check: leaf 0x20 sub-leaf 2, on a table whose leaf 0 EAX is
  // 0xB, becomes leaf 0xB sub-leaf 2, which is kept because 0xB takes sub-leaves.
  if (beyond) leaf = max_basic;
  if (!TakesSubleaf(leaf)) subleaf = 0;
  auto it = entries_.find({leaf, subleaf});
  return it == entries_.end() ? CpuidRegisters{} : it->second;
}

void CpuidTable::SetVendor(const std::string& vendor12) {
  char text[12] = {};
  // Shorter text leaves the remaining bytes zero; anything past 12 bytes is cut off.
  std::memcpy(text, vendor12.data(), vendor12.size() < 12 ? vendor12.size() : 12);
  // Going through Lookup keeps leaf 0 EAX, so the maximum basic leaf must be set before the
  // vendor.
  CpuidRegisters regs = Lookup(0, 0);
  std::memcpy(&regs.ebx, text, 4);
  std::memcpy(&regs.edx, text + 4, 4);
  std::memcpy(&regs.ecx, text + 8, 4);
  Set(0, regs);
}

void CpuidTable::SetBrand(const std::string& brand) {
  char text[48] = {};
  // The zero padding means all three brand leaves are always written; a 40-byte brand leaves the
  // last 8 bytes zero.
  std::memcpy(text, brand.data(), brand.size() < 48 ? brand.size() : 48);
  for (uint32_t i = 0; i < 3; ++i) {
    CpuidRegisters regs;
    std::memcpy(&regs.eax, text + 16 * i, 4);
    std::memcpy(&regs.ebx, text + 16 * i + 4, 4);
    std::memcpy(&regs.ecx, text + 16 * i + 8, 4);
    std::memcpy(&regs.edx, text + 16 * i + 12, 4);
    Set(0x80000002u + i, regs);
  }
}

void CpuidTable::SetBits(uint32_t leaf, uint32_t subleaf, int reg, uint32_t bits, bool on) {
  // This reads the map directly rather than through Lookup, so a missing leaf starts from zero
  // instead of the clamped highest leaf's values.
  CpuidRegisters regs = Has(leaf, subleaf) ? entries_[{leaf, subleaf}] : CpuidRegisters{};
  // Any reg other than 0, 1 or 2 selects EDX.
  uint32_t* r = reg == 0 ? &regs.eax : reg == 1 ? &regs.ebx : reg == 2 ? &regs.ecx : &regs.edx;
  *r = on ? (*r | bits) : (*r & ~bits);
  Set(leaf, subleaf, regs);
}

CpuidTable CpuidTable::GenericIntel(uint32_t signature, const std::string& brand) {
  CpuidTable t;
  // This is set before SetVendor, which keeps this EAX of 0xB.
  t.Set(0, {0xB, 0, 0, 0});
  t.SetVendor("GenuineIntel");
  // Leaf 1: signature; features: FPU, TSC (4), MSR (5), CX8, APIC, CMOV, MMX,
  // SSE, SSE2, HTT; SSE3, SSSE3, SSE4.1, SSE4.2, AES, AVX.
  t.Set(1, {signature, 0, 0x02981201u | (1u << 25) | (1u << 28), 0x178BFBFFu});
  // Deterministic cache parameters (EAX bits 31:26 and 25:14 are filled per
  // processor from the topology).
  t.Set(4, 0, {0x00000121, 0x01C0003F, 0x0000003F, 0});  // L1 data, 32 KiB
  t.Set(4, 1, {0x00000122, 0x01C0003F, 0x0000003F, 0});  // L1 instruction
  t.Set(4, 2, {0x00000143, 0x00C0003F, 0x000003FF, 0});  // L2, 256 KiB
  t.Set(4, 3, {0x00000163, 0x03C0003F, 0x00002FFF, 6});  // L3, shared by the package
  t.Set(6, {0x00000077, 0x00000002, 0x00000009, 0});
  t.Set(7, 0, {0, 0x029C67AF, 0, 0});  // includes AVX2 (bit 5)
  t.Set(0x80000000u, {0x80000008u, 0, 0, 0});
  t.Set(0x80000001u, {0, 0, 0x00000121, 0x2C100800});
  t.SetBrand(brand);
  t.Set(0x80000006u, {0, 0, 0x01006040, 0});
  t.Set(0x80000007u, {0, 0, 0, 0x00000100});  // invariant TSC
  t.Set(0x80000008u, {0x00003027, 0, 0, 0});
  return t;
}

CpuidRegisters CpuidForProcessor(const CpuidTable& table, const Topology& topology, unsigned cpu, uint32_t leaf,
                                 uint32_t subleaf) {
  CpuidRegisters r = table.Lookup(leaf, subleaf);
  const uint32_t max_basic = table.MaxBasicLeaf();
  const bool extended = leaf >= 0x80000000u;
  // A leaf beyond the range answers as the highest basic leaf; topology
  // fixes follow the leaf that actually answers.
  uint32_t effective = leaf;
  // This uses the same clamp as Lookup, so an out-of-range leaf gets the fixes of the leaf whose
  // values it returned.
  if (extended ? leaf > table.MaxExtendedLeaf() : leaf > max_basic) effective = max_basic;
  const LogicalProcessor& lp = topology.Processor(cpu);
  const TopologyDescription& d = topology.description();
  const unsigned thread_bits = topology.ThreadIdBits();
  const unsigned core_bits = topology.CoreIdBits();
  const uint32_t addressable_logical = 1u << (thread_bits + core_bits);
  const uint32_t addressable_cores = 1u << core_bits;

  switch (effective) {
    case 1:
      // The low 16 bits of the stored EBX are kept. Bits 23:16 hold the addressable count, and
      // bits 31:24 hold the APIC id.
      r.ebx = (r.ebx & 0x0000FFFF) | (addressable_logical & 0xFF) << 16 | lp.apic_id << 24;
      break;
    case 4:
      // A cache type of 0 marks the end of the cache list, so that entry is left as stored.
      if ((r.eax & 0x1F) != 0) {
        const uint32_t level = (r.eax >> 5) & 0x7;
        // Level 3 is shared by the package, the others by the core's threads.
        const uint32_t sharing = level >= 3 ? addressable_logical : (1u << thread_bits);
        // With 1 thread bit and 3 core bits, L1 and L2 store 1 (2 sharers), L3 stores 15, and the
        // core field stores 7.
        r.eax = (r.eax & 0x00003FFF) | ((sharing - 1) & 0xFFF) << 14 | ((addressable_cores - 1) & 0x3F) << 26;
      }
      break;
    case 0xB:
      if (subleaf == 0) {
        // Sub-leaf 0 is the thread level (type 1) and sub-leaf 1 is the core level (type 2). EAX
        // gives the APIC-id shift to the next level.
        r = {thread_bits, d.threads_per_core, 0x100u, lp.apic_id};
      } else if (subleaf == 1) {
        r = {thread_bits + core_bits, d.threads_per_core * d.cores_per_package, 0x200u | 1u, lp.apic_id};
      } else {
        // Higher sub-leaves report an invalid level: only the sub-leaf number and the x2APIC id
        // are set.
        r = {0, 0, subleaf & 0xFF, lp.apic_id};
      }
      break;
    default:
      break;
  }
  return r;
}

}  // namespace Tamber_Sim

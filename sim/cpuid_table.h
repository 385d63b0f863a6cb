#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "sim/topology.h"

namespace Tamber_Sim {

using Tamber_Platform::CpuidRegisters;

// The CPUID answers of one processor model: leaf/sub-leaf -> registers.
//
// Lookup follows real Intel processors: a leaf above the highest basic leaf
// (leaf 0 EAX), or above the highest extended leaf (leaf 0x80000000 EAX) in
// the extended range, answers with the highest basic leaf's values. A leaf
// within range that the table lacks answers zero. Leaves that take no
// sub-leaf answer the same for every sub-leaf; those that do (4, 7, 0xB, 0xD,
// 0xF, 0x10, 0x12, 0x14, 0x17, 0x18, 0x1F) answer zero for a sub-leaf the
// table lacks.
class CpuidTable {
 public:
  void Set(uint32_t leaf, uint32_t subleaf, const CpuidRegisters& regs) { entries_[{leaf, subleaf}] = regs; }
  void Set(uint32_t leaf, const CpuidRegisters& regs) { Set(leaf, 0, regs); }
  void Erase(uint32_t leaf, uint32_t subleaf = 0) { entries_.erase({leaf, subleaf}); }
  bool Has(uint32_t leaf, uint32_t subleaf = 0) const { return entries_.count({leaf, subleaf}) != 0; }

  CpuidRegisters Lookup(uint32_t leaf, uint32_t subleaf) const;

  uint32_t MaxBasicLeaf() const;
  uint32_t MaxExtendedLeaf() const;  // 0 when there is no leaf 0x80000000

  static bool TakesSubleaf(uint32_t leaf);

  // Vendor text into leaf 0 (EBX, EDX, ECX), keeping EAX.
  void SetVendor(const std::string& vendor12);
  // Brand text (up to 48 bytes) into leaves 0x80000002..4.
  void SetBrand(const std::string& brand);
  // Sets or clears bits of one register of one leaf (0 EAX .. 3 EDX).
  void SetBits(uint32_t leaf, uint32_t subleaf, int reg, uint32_t bits, bool on);

  // A plain Intel processor: vendor GenuineIntel, basic leaves up to 0xB,
  // extended up to 0x80000008, the signature given, MSR and TSC features,
  // invariant TSC, the brand, and cache leaves (L1d, L1i, L2, L3). The
  // topology fields are filled per logical processor by Processors.
  static CpuidTable GenericIntel(uint32_t signature = 0x000906EA,
                                 const std::string& brand = "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz");

 private:
  std::map<std::pair<uint32_t, uint32_t>, CpuidRegisters> entries_;
};

// The table's answer as seen from one logical processor: leaf 1 EBX (APIC id,
// logical processor count), leaf 4 EAX (core and sharing counts) and leaf 0xB
// (x2APIC topology) are made consistent with the topology.
CpuidRegisters CpuidForProcessor(const CpuidTable& table, const Topology& topology, unsigned cpu, uint32_t leaf,
                                 uint32_t subleaf);

}  // namespace Tamber_Sim

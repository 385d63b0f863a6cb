#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "sim/cpuid_table.h"
#include "sim/msr.h"
#include "sim/topology.h"

namespace Tamber_Sim {

// The machine's logical processors: topology, the CPUID table of the
// processor model (with per-processor topology fields and optional
// per-processor overrides) and the MSRs.
//
// An MSR that is not defined faults on every access, as an unimplemented
// register raises a general protection fault. Registers are defined while the
// machine is set up; they are not removed while accesses run.
class Processors {
 public:
  Processors();

  const Topology& topology() const { return topology_; }
  // Replaces the topology (MSR copies keyed by processor are kept as they
  // are; CPUID answers follow the new topology).
  void SetTopology(const TopologyDescription& description);
  unsigned Count() const { return topology_.Count(); }

  CpuidTable& cpuid_table() { return table_; }
  void SetCpuidTable(CpuidTable table) { table_ = std::move(table); }
  // One processor answers `leaf`/`subleaf` differently from the others.
  void OverrideCpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, const CpuidRegisters& regs);
  // What `cpu` answers; false when there is no such processor.
  bool Cpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) const;

  // Defines a stored register (replacing any register at that index).
  StoredMsr& DefineMsr(uint32_t index, MsrScope scope, uint64_t initial, uint64_t write_mask = ~uint64_t{0},
                       bool read_only = false);
  // Attaches a register with behaviour; the machine owns it.
  template <class Register, class... Args>
  Register& AttachMsr(uint32_t index, Args&&... args) {
    auto reg = std::make_unique<Register>(std::forward<Args>(args)...);
    Register& ref = *reg;
    AttachMsrRegister(index, std::move(reg));
    return ref;
  }
  void AttachMsrRegister(uint32_t index, std::unique_ptr<IMsrRegister> reg);
  void RemoveMsr(uint32_t index);
  IMsrRegister* FindMsr(uint32_t index) const;
  // The stored register at `index`, or nullptr (none, or one with its own
  // storage).
  StoredMsr* FindStoredMsr(uint32_t index) const;

  // Accesses on behalf of `cpu` (no log, no injected faults: the machine adds
  // those). False for an unknown processor or register, or a fault.
  bool ReadMsr(unsigned cpu, uint32_t index, uint64_t& value) const;
  bool WriteMsr(unsigned cpu, uint32_t index, uint64_t value) const;

 private:
  mutable std::mutex lock_;
  Topology topology_;
  CpuidTable table_;
  std::map<std::tuple<unsigned, uint32_t, uint32_t>, CpuidRegisters> overrides_;
  std::map<uint32_t, std::unique_ptr<IMsrRegister>> msrs_;
};

}  // namespace Tamber_Sim

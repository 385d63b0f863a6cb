/*
 * Answers CPUID and MSR accesses for each logical processor. CPUID first checks the per-processor
 * override map, then derives the answer from the model table and the topology. MSRs sit in one map
 * by index. ReadMsr and WriteMsr hold the lock only inside FindMsr and call the register unlocked,
 * given the LogicalProcessor of the accessing cpu.
 */
#include "sim/processors.h"

namespace Tamber_Sim {

Processors::Processors() : topology_(TopologyDescription{}), table_(CpuidTable::GenericIntel()) {}

void Processors::SetTopology(const TopologyDescription& description) {
  // The new Topology is built before taking the lock, so the lock is held only for the move.
  Topology topology(description);
  std::lock_guard<std::mutex> guard(lock_);
  topology_ = std::move(topology);
}

void Processors::OverrideCpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, const CpuidRegisters& regs) {
  std::lock_guard<std::mutex> guard(lock_);
  // Overrides match cpu, leaf and subleaf exactly; overriding subleaf 0 leaves subleaf 1 on the
  // table's answer.
  overrides_[{cpu, leaf, subleaf}] = regs;
}

bool Processors::Cpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (cpu >= topology_.Count()) return false;
  auto it = overrides_.find({cpu, leaf, subleaf});
  out = it != overrides_.end() ? it->second : CpuidForProcessor(table_, topology_, cpu, leaf, subleaf);
  return true;
}

StoredMsr& Processors::DefineMsr(uint32_t index, MsrScope scope, uint64_t initial, uint64_t write_mask,
                                 bool read_only) {
  return AttachMsr<StoredMsr>(index, scope, initial, write_mask, read_only);
}

void Processors::AttachMsrRegister(uint32_t index, std::unique_ptr<IMsrRegister> reg) {
  std::lock_guard<std::mutex> guard(lock_);
  // Assignment replaces and destroys any register already at this index.
  msrs_[index] = std::move(reg);
}

void Processors::RemoveMsr(uint32_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  msrs_.erase(index);
}

IMsrRegister* Processors::FindMsr(uint32_t index) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = msrs_.find(index);
  return it == msrs_.end() ? nullptr : it->second.get();
}

// dynamic_cast yields nullptr for a register of another type, so a register with its own storage
// reads as none.
StoredMsr* Processors::FindStoredMsr(uint32_t index) const { return dynamic_cast<StoredMsr*>(FindMsr(index)); }

bool Processors::ReadMsr(unsigned cpu, uint32_t index, uint64_t& value) const {
  IMsrRegister* reg = FindMsr(index);
  if (!reg || cpu >= Count()) return false;
  LogicalProcessor lp = topology().Processor(cpu);
  // Reading into a local means a failed register read leaves the caller's value untouched.
  uint64_t read = 0;
  if (!reg->Read(lp, read)) return false;
  value = read;
  return true;
}

bool Processors::WriteMsr(unsigned cpu, uint32_t index, uint64_t value) const {
  IMsrRegister* reg = FindMsr(index);
  if (!reg || cpu >= Count()) return false;
  LogicalProcessor lp = topology().Processor(cpu);
  return reg->Write(lp, value);
}

}  // namespace Tamber_Sim

/*
 * Builds logical processors from a package/core/thread description and numbers them in one of two
 * orders. Each processor gets an APIC id with the thread bits lowest, then the core bits, then the
 * package. Core and package masks are found by scanning every processor.
 */
#include "sim/topology.h"

#include <stdexcept>

namespace Tamber_Sim {

unsigned Topology::BitsFor(unsigned count) {
  unsigned bits = 0;
  while ((1u << bits) < count) ++bits;
  return bits;
}

Topology::Topology(const TopologyDescription& d) : description_(d) {
  if (d.packages == 0 || d.cores_per_package == 0 || d.threads_per_core == 0)
    throw std::invalid_argument("a topology needs at least one package, core and thread");
  const unsigned total = d.packages * d.cores_per_package * d.threads_per_core;
  if (total > 64) throw std::invalid_argument("at most 64 logical processors");
  thread_bits_ = BitsFor(d.threads_per_core);
  core_bits_ = BitsFor(d.cores_per_package);
  processors_.resize(total);
  const unsigned cores = d.packages * d.cores_per_package;
  for (unsigned p = 0; p < d.packages; ++p) {
    for (unsigned c = 0; c < d.cores_per_package; ++c) {
      for (unsigned t = 0; t < d.threads_per_core; ++t) {
        const unsigned global_core = p * d.cores_per_package + c;
        // With 4 cores x 2 threads, core 1 thread 1 is 1*2+1 = 3 core by core, and 1*4+1 = 5 with
        // siblings apart.
        const unsigned index = d.numbering == Numbering::kCoreByCore ? global_core * d.threads_per_core + t
                                                                     : t * cores + global_core;
        LogicalProcessor& lp = processors_[index];
        lp.index = index;
        lp.package = p;
        lp.core = c;
        lp.thread = t;
        // With 6 cores x 2 threads, thread bits are 1 and core bits 3, so package 1, core 5,
        // thread 1 gives 16 | 10 | 1 = 27.
        lp.apic_id = p << (core_bits_ + thread_bits_) | c << thread_bits_ | t;
      }
    }
  }
}

// Count 64 is handled apart because shifting a 64-bit value by 64 is undefined.
uint64_t Topology::AllMask() const { return Count() >= 64 ? ~uint64_t{0} : (uint64_t{1} << Count()) - 1; }

uint64_t Topology::CoreMask(unsigned index) const {
  // Processor uses at(), so an index of Count or more throws std::out_of_range.
  const LogicalProcessor& me = Processor(index);
  uint64_t mask = 0;
  for (const LogicalProcessor& lp : processors_)
    if (lp.package == me.package && lp.core == me.core) mask |= uint64_t{1} << lp.index;
  return mask;
}

uint64_t Topology::PackageMask(unsigned index) const {
  const LogicalProcessor& me = Processor(index);
  uint64_t mask = 0;
  for (const LogicalProcessor& lp : processors_)
    if (lp.package == me.package) mask |= uint64_t{1} << lp.index;
  return mask;
}

}  // namespace Tamber_Sim

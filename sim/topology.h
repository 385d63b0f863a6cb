#pragma once

#include <cstdint>
#include <vector>

namespace Tamber_Sim {

// How logical processors are numbered.
enum class Numbering {
  // Core by core: the threads of a core are neighbours (0 and 1 are the two
  // threads of core 0), as Windows numbers them.
  kCoreByCore,
  // Thread by thread, as Linux usually does: first thread 0 of every core of
  // every package, then thread 1 of each (on 4 cores x 2 threads, 0 and 4
  // are siblings).
  kSiblingsApart,
};

struct TopologyDescription {
  unsigned packages = 1;
  unsigned cores_per_package = 4;
  unsigned threads_per_core = 2;
  Numbering numbering = Numbering::kCoreByCore;
};

struct LogicalProcessor {
  unsigned index = 0;  // the logical processor number (bit of affinity masks)
  unsigned package = 0;
  unsigned core = 0;    // within the package
  unsigned thread = 0;  // within the core
  uint32_t apic_id = 0;
};

// Packages, cores and threads with their APIC ids, which are laid out as real
// processors do: thread bits, then core bits, each as wide as the next power
// of two of the count needs.
class Topology {
 public:
  Topology() : Topology(TopologyDescription{}) {}
  explicit Topology(const TopologyDescription& description);  // throws std::invalid_argument beyond 64 processors

  const TopologyDescription& description() const { return description_; }
  unsigned Count() const { return static_cast<unsigned>(processors_.size()); }
  const LogicalProcessor& Processor(unsigned index) const { return processors_.at(index); }
  const std::vector<LogicalProcessor>& Processors() const { return processors_; }

  unsigned ThreadIdBits() const { return thread_bits_; }
  unsigned CoreIdBits() const { return core_bits_; }
  // Mask of every logical processor.
  uint64_t AllMask() const;
  // Logical processors sharing the core / package of `index`.
  uint64_t CoreMask(unsigned index) const;
  uint64_t PackageMask(unsigned index) const;

  // Bits needed to number `count` items (0 for 1, 1 for 2, 2 for 3 or 4...).
  static unsigned BitsFor(unsigned count);

 private:
  TopologyDescription description_;
  unsigned thread_bits_ = 0;
  unsigned core_bits_ = 0;
  std::vector<LogicalProcessor> processors_;
};

}  // namespace Tamber_Sim

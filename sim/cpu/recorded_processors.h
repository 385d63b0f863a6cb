#pragma once

#include <cstdint>
#include <span>

namespace Tamber_Sim {

// Register values recorded on real processors: the CPUID leaves of the first
// logical processor, the MSRs the processor code reads, and the overclocking
// mailbox's answers (command, parameter, data).
struct RecordedLeaf {
  uint32_t leaf, subleaf, eax, ebx, ecx, edx;
};
struct RecordedMsr {
  uint32_t index;
  uint64_t value;
};
struct RecordedMailbox {
  uint8_t command;
  uint8_t parameter;
  uint32_t data;
};

struct RecordedProcessor {
  const char* machine;  // the processor it was recorded on
  std::span<const RecordedLeaf> leaves;
  std::span<const RecordedMsr> msrs;        // empty: the recording has none
  std::span<const RecordedMailbox> mailbox;  // empty: the recording has none
};

enum class RecordedModel {
  kHaswell,     // Core i7-4770
  kHaswellE,    // Core i7-5820K
  kBroadwell,   // Core i7-5775C
  kBroadwellE,  // Core i7-6850K
  kSkylake,     // Core i7-6700K
  kKabyLake,    // Core i7-7700K
  kSkylakeX,    // Core i7-7800X
  kKabyLakeX,   // Core i7-7740X (CPUID only)
  kCoffeeLake,  // Core i7-8700K
};

const RecordedProcessor& Recorded(RecordedModel model);

}  // namespace Tamber_Sim

#pragma once

#include <cstdint>

namespace Tamber_Sim {

// The timings a memory controller runs its DRAM with, in DRAM clocks: what
// the memory controller models are fed with. The defaults differ from one
// another, so that a field read from another's place shows.
struct DramTimings {
  uint32_t cl = 16;    // CAS latency
  uint32_t rcd = 18;   // RAS-to-CAS delay
  uint32_t rp = 17;    // RAS precharge
  uint32_t ras = 36;   // cycle time
  uint32_t rrd = 6;    // row to row (the high-end controller's single value)
  uint32_t rrd_s = 4;  // row to row, short
  uint32_t rrd_l = 6;  // row to row, long
  uint32_t faw = 26;   // four-activate window
  uint32_t cwl = 14;   // CAS write latency
  uint32_t wr = 20;    // write recovery
  uint32_t rfc = 467;  // refresh command delay
  // 0 1T, 1 1.5T, 2 2T, 3 3T.
  uint32_t command_rate = 2;
};

}  // namespace Tamber_Sim

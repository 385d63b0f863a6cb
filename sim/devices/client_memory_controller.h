#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

#include "sim/devices/dram_timings.h"
#include "sim/physical_memory.h"

namespace Tamber_Sim {

// The timing registers of a client processor's memory controller in the
// host bridge's MCHBAR window: channel c's block at +0x400 × c from the
// window's base (MCHBAR + 0x4000). Each channel's registers are encoded from
// its timings:
//   0x000  tRCD/tRP 5:0, tRAS 13:8
//   0x004  tFAW 5:0, tRRD_L 11:8, tRRD_S 15:12
//   0x01C  command rate 3:2 (0 1T, 1 2T, 2 3T)
//   0x070  tCL 20:16, tCWL 25:21
//   0x23C  tRFC 25:16
// Other offsets read 0; writes are ignored (the registers are read-only to
// software).
class ClientMemoryController final : public IMemoryDevice {
 public:
  static constexpr uint64_t kWindowOffset = 0x4000;  // from MCHBAR
  static constexpr uint64_t kChannelStride = 0x400;
  static constexpr uint64_t kWindowSize = 2 * kChannelStride;

  bool Read(uint64_t offset, uint32_t size, uint32_t& value) override;
  bool Write(uint64_t, uint32_t, uint32_t) override { return true; }

  void SetTimings(unsigned channel, const DramTimings& timings);
  // One register as the hardware would hold it (raw fields, for the cases
  // the timings cannot express).
  void SetRegister(unsigned channel, uint32_t offset, uint32_t value);

 private:
  std::mutex lock_;
  std::map<uint64_t, uint32_t> registers_;  // by offset in the window
};

}  // namespace Tamber_Sim

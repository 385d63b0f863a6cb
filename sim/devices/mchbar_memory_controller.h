#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "sim/devices/dram_timings.h"
#include "sim/physical_memory.h"

namespace Tamber_Sim {

class Machine;

// The timing registers of a Haswell- or Broadwell-generation desktop
// processor's memory controller in the host bridge's MCHBAR window: channel
// c's block at +0x400 x c from the window's base (MCHBAR + 0x4000), each
// register encoded from the channel's timings:
//   0x000  tRCD 4:0, tRP 9:5, tRAS 15:10, tRRD 29:26
//   0x004  tFAW 11:4, command rate 31:30 (0 1T, 1 1.5T, 2 2T, 3 3T)
//   0x014  tCL 4:0, tCWL 9:5
//   0x298  tRFC 24:16
// Other offsets read 0; writes are ignored.
class MchBarMemoryController final : public IMemoryDevice {
 public:
  static constexpr uint64_t kWindowOffset = 0x4000;  // from MCHBAR
  static constexpr uint64_t kChannelStride = 0x400;
  static constexpr uint64_t kWindowSize = 2 * kChannelStride;

  bool Read(uint64_t offset, uint32_t size, uint32_t& value) override;
  bool Write(uint64_t, uint32_t, uint32_t) override { return true; }

  void SetTimings(unsigned channel, const DramTimings& timings);
  // One register as the hardware would hold it.
  void SetRegister(unsigned channel, uint32_t offset, uint32_t value);

 private:
  std::mutex lock_;
  std::map<uint64_t, uint32_t> registers_;  // by offset in the window
};

// The controller's memory clock word at MCHBAR + 0x5E00: the ratio in bits
// 3:0 and, in bit 4, the 100 MHz reference (clear: 133 MHz).
struct MchBarMemorySetup {
  DramTimings timings;
  uint32_t ratio = 6;
  bool reference_100mhz = false;
};
inline constexpr uint64_t kMchBarMemoryClockOffset = 0x5E00;

// Maps the timing registers at the host bridge's MCHBAR (which must be set)
// with both channels running `timings`, and writes the clock word.
MchBarMemoryController& AttachMchBarMemory(Machine& machine, const MchBarMemorySetup& setup = {});

// The host bridge's MCHBAR (registers 0x48 and 0x4C of 0:0.0, the low 15 bits
// cleared); the machine's default without a host bridge.
uint64_t HostBridgeMchBar(Machine& machine);
// Writes the memory-clock word at MCHBAR + 0x5E00.
void SetMchBarMemoryClock(Machine& machine, uint32_t ratio, bool reference_100mhz);

}  // namespace Tamber_Sim

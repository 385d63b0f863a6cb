#pragma once

#include <cstdint>

#include "sim/devices/dram_timings.h"
#include "sim/pci_space.h"

namespace Tamber_Sim {

class Machine;

// One channel's timing registers of the older high-end desktop platform's
// memory controller (bus 255, device 16), a function with 4 KiB of
// configuration space, encoded from the channel's timings:
//   0x200  tRCD 4:0, tRP 8:5, tCL 13:9, tRAS 24:19
//   0x204  command rate 31:30 (0 1T, 2 2T, 3 3T; 1 is reserved)
//   0x214  tRFC 24:15
class OlderHedtMemoryChannel final : public PciFunction {
 public:
  OlderHedtMemoryChannel() : PciFunction(4096) { SetVendorDevice(0x8086, 0x3CB0); }

  void SetTimings(const DramTimings& t) {
    Set32(0x200, (t.rcd & 0x1F) | (t.rp & 0xF) << 5 | (t.cl & 0x1F) << 9 | (t.ras & 0x3F) << 19);
    Set32(0x204, (t.command_rate & 3) << 30);
    Set32(0x214, (t.rfc & 0x3FF) << 15);
  }
};

// The platform's memory: the memory ratio at bus 255, device 10, function 1,
// register 0x98 (bits 5:0); for each channel c (0 to 3) whose bit is set in
// `populated`, its slot-presence registers (bus 255, device 15, function
// 2 + c, bit 14 of register 0x80) and its timing function (bus 255, device
// 16, function 4, 5, 0, 1 by channel); and the memory-mapped configuration
// window at 0xD0000000 over the PCI space. The host bridge's MCHBAR window
// (which must be set) holds the memory-clock word too: `mchbar_clock_ratio`
// at the 100 MHz reference gives the clock the ratio above does (8 x 100
// MHz = 12 x 66.7 MHz).
struct OlderHedtMemorySetup {
  DramTimings timings;
  uint32_t ratio = 12;
  uint8_t populated = 0xF;
  uint32_t mchbar_clock_ratio = 8;
};
inline constexpr uint64_t kOlderHedtConfigWindow = 0xD0000000;
void AttachOlderHedtMemory(Machine& machine, const OlderHedtMemorySetup& setup = {});

}  // namespace Tamber_Sim

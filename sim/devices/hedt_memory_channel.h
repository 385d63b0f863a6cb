#pragma once

#include "sim/devices/dram_timings.h"
#include "sim/pci_space.h"

namespace Tamber_Sim {

// One channel's timing registers of a high-end desktop processor's memory
// controller, a PCI Express function (4 KiB configuration space) encoded
// from the channel's timings:
//   0x200  tRCD 4:0, tCL 13:9, tCWL 18:14, tRAS 24:19, tRP 31:27
//   0x204  tRRD 2:0, tFAW 21:16, write recovery 28:24, command rate 31:30
//   0x214  tRFC 24:15
class HedtMemoryChannel final : public PciFunction {
 public:
  HedtMemoryChannel() : PciFunction(4096) { SetVendorDevice(0x8086, 0x6FB2); }

  void SetTimings(const DramTimings& t) {
    Set32(0x200, (t.rcd & 0x1F) | (t.cl & 0x1F) << 9 | (t.cwl & 0x1F) << 14 | (t.ras & 0x3F) << 19 |
                     (t.rp & 0x1F) << 27);
    Set32(0x204, (t.rrd & 0x7) | (t.faw & 0x3F) << 16 | (t.wr & 0x1F) << 24 | (t.command_rate & 3) << 30);
    Set32(0x214, (t.rfc & 0x3FF) << 15);
  }
};

}  // namespace Tamber_Sim

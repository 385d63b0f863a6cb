#pragma once

#include <cstdint>

#include "sim/devices/client_memory_controller.h"
#include "sim/devices/dram_timings.h"

namespace Tamber_Sim {

class Machine;

// A client processor's memory: the timing registers in the MCHBAR window (at
// the host bridge's MCHBAR, which must be set) and the memory ratio word the
// overclocking mailbox answers (command 3): `ratio`, the 100 MHz reference
// when `reference_100mhz`, `channels`. Both channels run `timings`.
struct ClientMemorySetup {
  DramTimings timings;
  uint32_t ratio = 16;
  bool reference_100mhz = false;
  uint32_t channels = 2;
};
ClientMemoryController& AttachClientMemory(Machine& machine, const ClientMemorySetup& setup = {});

// A high-end desktop processor's memory: the configuration window at
// `window_base` (PCI 0:5.0 registers 0x90 and 0x94 give it), the
// power-control unit's memory request register (`request_bus`:30.1, register
// 0x98: ratio 5:0, reference code 11:8) and four channel functions with
// `timings`, on bus 255 (devices 20, 20, `upper_device`, `upper_device`,
// functions 0, 1, 0, 1) or, with `bus100`, on bus 100 (devices 10, 10, 12,
// 12, functions 2, 6, 2, 6).
struct HedtMemorySetup {
  DramTimings timings;
  uint64_t window_base = 0x80000000;
  uint32_t request = 0x110;  // ratio 16, reference code 1 (100 MHz)
  uint32_t request_bus = 255;
  uint32_t upper_device = 21;
  bool bus100 = false;
};
void AttachHedtMemory(Machine& machine, const HedtMemorySetup& setup = {});

}  // namespace Tamber_Sim

/*
 * Builds the older high-end platform's memory into a Machine: the ratio function, a presence
 * function for each of the four channels, a timing function for each populated channel, a
 * configuration window at 0xD0000000, and the MCHBAR memory-clock word.
 */
#include "sim/devices/older_hedt_memory.h"

#include "sim/devices/mchbar_memory_controller.h"
#include "sim/devices/pci_config_window.h"
#include "sim/machine.h"

namespace Tamber_Sim {

void AttachOlderHedtMemory(Machine& machine, const OlderHedtMemorySetup& setup) {
  PciSpace& pci = machine.pci();
  PciFunction& ratio = pci.Add(255, 10, 1);
  ratio.SetVendorDevice(0x8086, 0x3CD1);
  ratio.Set32(0x98, setup.ratio & 0x3F);

  constexpr uint32_t kTimingFunction[4] = {4, 5, 0, 1};
  for (unsigned channel = 0; channel < 4; ++channel) {
    // Presence functions exist for every channel, but only populated ones get bit 14 and a timing
    // function; populated 0x5 gives timing functions 4 and 0.
    PciFunction& presence = pci.Add(255, 15, 2 + channel);
    presence.SetVendorDevice(0x8086, 0x3CAC + channel);
    if ((setup.populated >> channel & 1) == 0) continue;
    presence.Set32(0x80, 1u << 14);
    pci.Add<OlderHedtMemoryChannel>(255, 16, kTimingFunction[channel]).SetTimings(setup.timings);
  }

  machine.memory().Unmap(kOlderHedtConfigWindow);
  machine.memory().Map<PciConfigWindow>(kOlderHedtConfigWindow, PciConfigWindow::kSize, pci);
  // The clock word always uses the 100 MHz reference.
  SetMchBarMemoryClock(machine, setup.mchbar_clock_ratio, true);
}

}  // namespace Tamber_Sim

/*
 * Builds a client or a high-end memory controller into a Machine. The client path maps a
 * ClientMemoryController at the host bridge's MCHBAR window and, when MSR 0x150 is an OcMailbox,
 * sets the memory ratio word the mailbox reports. The high-end path adds the 0:5.0 function that
 * holds the configuration window's base, maps a PciConfigWindow over the PCI space there, adds the
 * power-control unit's request function and adds four HedtMemoryChannel functions carrying the
 * timings.
 */
#include "sim/devices/memory_controllers.h"

#include "sim/cpu/oc_mailbox.h"
#include "sim/devices/hedt_memory_channel.h"
#include "sim/devices/mchbar_memory_controller.h"
#include "sim/devices/pci_config_window.h"
#include "sim/machine.h"

namespace Tamber_Sim {

ClientMemoryController& AttachClientMemory(Machine& machine, const ClientMemorySetup& setup) {
  const uint64_t base = HostBridgeMchBar(machine) + ClientMemoryController::kWindowOffset;
  machine.memory().Unmap(base);
  auto& controller = machine.memory().Map<ClientMemoryController>(base, ClientMemoryController::kWindowSize);
  for (unsigned channel = 0; channel < 2; ++channel) controller.SetTimings(channel, setup.timings);
  // Ratio in bits 7:0, reference in bit 8, channel count in bits 11:10: the defaults 16, 133 MHz
  // and 2 give 0x810. Without an OcMailbox at 0x150 no word is set.
  if (IMsrRegister* reg = machine.processors().FindMsr(0x150))
    if (auto* mailbox = dynamic_cast<OcMailbox*>(reg))
      mailbox->SetMemoryRatioWord((setup.ratio & 0xFF) | (setup.reference_100mhz ? 1u << 8 : 0u) |
                                  (setup.channels & 3) << 10);
  return controller;
}

void AttachHedtMemory(Machine& machine, const HedtMemorySetup& setup) {
  PciSpace& pci = machine.pci();
  PciFunction& window = pci.Add(0, 5, 0);
  window.SetVendorDevice(0x8086, 0x6F28);
  // The 64-bit base is split across two registers, low dword first.
  window.Set32(0x90, static_cast<uint32_t>(setup.window_base));
  window.Set32(0x94, static_cast<uint32_t>(setup.window_base >> 32));
  machine.memory().Unmap(setup.window_base);
  machine.memory().Map<PciConfigWindow>(setup.window_base, PciConfigWindow::kSize, pci);

  PciFunction& pcu = pci.Add(setup.request_bus, 30, 1);
  pcu.SetVendorDevice(0x8086, 0x6F99);
  pcu.Set32(0x98, setup.request);

  struct Location {
    uint32_t bus, device, function;
  };
  // Only the bus-255 layout depends on upper_device.
  const Location bus255[4] = {{255, 20, 0}, {255, 20, 1}, {255, setup.upper_device, 0}, {255, setup.upper_device, 1}};
  const Location bus100[4] = {{100, 10, 2}, {100, 10, 6}, {100, 12, 2}, {100, 12, 6}};
  // Exactly four channel functions are added from whichever table applies.
  for (const Location& l : setup.bus100 ? bus100 : bus255)
    pci.Add<HedtMemoryChannel>(l.bus, l.device, l.function).SetTimings(setup.timings);
}

}  // namespace Tamber_Sim

#pragma once

#include <cstdint>

#include "sim/pci_space.h"

namespace Tamber_Sim {

// PCI functions a board carries besides the processor's own: PCI-to-PCI
// bridges, display controllers and their PCI-Express capability.

// A PCI-to-PCI bridge (class 0x060400) whose secondary bus is `secondary`.
PciFunction& AddPciBridge(PciSpace& pci, uint32_t bus, uint32_t device, uint32_t function, uint8_t secondary,
                          uint16_t vendor = 0x8086, uint16_t device_id = 0x1901);

// A display controller (class 0x030000) without a capability list.
PciFunction& AddDisplayController(PciSpace& pci, uint32_t bus, uint32_t device, uint32_t function, uint16_t vendor,
                                  uint16_t device_id);

// Links a capability with `id` at `offset` into the function's list: the
// status register's capability-list bit, the pointer at 0x34 when the list
// is empty, else after the list's last entry.
void AddCapability(PciFunction& function, uint8_t offset, uint8_t id);

// A PCI-Express capability at `offset`: Link Capabilities (maximum width)
// and Link Status (negotiated width).
void AddPciExpressCapability(PciFunction& function, uint8_t offset, uint8_t max_width, uint8_t current_width);

}  // namespace Tamber_Sim

namespace Tamber_Sim {

class Machine;

// The board's graphics: a bridge at 0:1.0 to bus 1 with a PCI-Express card
// at 1:0.0 (x16 slot, running at `current_width`), and on boards with
// integrated graphics its display function at 0:2.0 (Intel's vendor id; a
// test may change it through the PCI space).
void InstallBoardGraphics(Machine& machine, bool integrated_graphics, uint8_t current_width = 16);

}  // namespace Tamber_Sim

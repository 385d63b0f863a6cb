/*
 * Builds PCI functions by writing configuration registers directly. AddPciBridge and
 * AddDisplayController create functions with vendor, class and revision. AddCapability appends
 * entries to a function's capability list, and AddPciExpressCapability writes link widths on top
 * of it. InstallBoardGraphics combines them into the board's graphics.
 */
#include "sim/boards/board_pci.h"

namespace Tamber_Sim {

PciFunction& AddPciBridge(PciSpace& pci, uint32_t bus, uint32_t device, uint32_t function, uint8_t secondary,
                          uint16_t vendor, uint16_t device_id) {
  PciFunction& bridge = pci.Add(bus, device, function);
  bridge.SetVendorDevice(vendor, device_id);
  bridge.SetClass(0x060400, 0x07);
  bridge.Set8(0x0E, 0x01);  // header type 1
  // Sets the primary, secondary and subordinate bus numbers: the bridge's own bus, then
  // `secondary` for both, so one bus sits behind it.
  bridge.Set8(0x18, static_cast<uint8_t>(bus));
  bridge.Set8(0x19, secondary);
  bridge.Set8(0x1A, secondary);
  return bridge;
}

PciFunction& AddDisplayController(PciSpace& pci, uint32_t bus, uint32_t device, uint32_t function, uint16_t vendor,
                                  uint16_t device_id) {
  PciFunction& display = pci.Add(bus, device, function);
  display.SetVendorDevice(vendor, device_id);
  display.SetClass(0x030000, 0xA1);
  return display;
}

void AddCapability(PciFunction& function, uint8_t offset, uint8_t id) {
  // Bit 4 of the status register marks that a capability list exists.
  function.Set16(0x06, static_cast<uint16_t>(function.Get16(0x06) | 0x0010));
  function.Set8(offset, id);
  function.Set8(offset + 1, 0);
  uint8_t pointer = function.Get8(0x34);
  if (pointer == 0) {
    function.Set8(0x34, offset);
    return;
  }
  while (function.Get8(pointer + 1) != 0) pointer = function.Get8(pointer + 1);
  function.Set8(pointer + 1, offset);
}

void AddPciExpressCapability(PciFunction& function, uint8_t offset, uint8_t max_width, uint8_t current_width) {
  AddCapability(function, offset, 0x10);
  function.Set16(offset + 0x02, 0x0002);                                   // version 2, endpoint
  // Width goes in bits 9:4 and speed in bits 3:0, so width 16 gives 0x103.
  function.Set32(offset + 0x0C, uint32_t{max_width & 0x3Fu} << 4 | 0x3);   // 8 GT/s
  function.Set16(offset + 0x12, static_cast<uint16_t>((current_width & 0x3F) << 4 | 0x3));
}

}  // namespace Tamber_Sim

#include "sim/machine.h"

namespace Tamber_Sim {

void InstallBoardGraphics(Machine& machine, bool integrated_graphics, uint8_t current_width) {
  PciSpace& pci = machine.pci();
  // Bridge to bus 1 first, so the card at 1:0.0 sits behind it.
  AddPciBridge(pci, 0, 1, 0, 1);
  PciFunction& card = AddDisplayController(pci, 1, 0, 0, 0x10DE, 0x1B80);
  AddCapability(card, 0x60, 0x01);  // power management
  AddCapability(card, 0x68, 0x05);  // MSI
  AddPciExpressCapability(card, 0x78, 16, current_width);
  if (integrated_graphics) {
    PciFunction& igpu = AddDisplayController(pci, 0, 2, 0, 0x8086, 0x3E92);
    AddCapability(igpu, 0x40, 0x09);  // vendor specific
    AddCapability(igpu, 0xD0, 0x01);
  }
}

}  // namespace Tamber_Sim

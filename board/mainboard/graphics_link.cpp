#include "board/mainboard/graphics_link.h"

#include "hardware/driver/ring0.h"

namespace Tamber_Hardware_Mainboard {
namespace {

constexpr uint32_t kRegClass = 0x08;
constexpr uint32_t kRegSecondaryBus = 0x19;
constexpr uint32_t kRegCapabilities = 0x34;
constexpr uint8_t kCapPciExpress = 0x10;
constexpr uint32_t kLinkCapabilities = 0x0C;
constexpr uint32_t kLinkStatus = 0x12;

bool Read(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value) {
  // Each read at an offset aligned to its size.
  if (reg % size != 0) return false;
  return Ring0::ReadPciConfig(address, reg, size, &value);
}

// The widths from the device's PCI-Express capability; nothing changes when
// any read fails.
void ReadLinks(uint32_t address, GraphicsLink& link) {
  uint32_t pointer = 0;
  if (!Read(address, kRegCapabilities, 1, pointer)) return;
  // A pointer of 0 is an empty list (the walk would otherwise start in the
  // header and take the vendor id for a capability).
  for (int step = 0; step < kMaxCapabilities && pointer != 0; ++step) {
    if (pointer & 1) return;
    uint32_t entry = 0;
    if (!Read(address, pointer, 2, entry)) return;
    if ((entry & 0xFF) == kCapPciExpress) {
      uint32_t capabilities = 0, status = 0;
      if (!Read(address, pointer + kLinkCapabilities, 4, capabilities)) return;
      if (!Read(address, pointer + kLinkStatus, 2, status)) return;
      link.maximum = static_cast<uint8_t>((capabilities >> 4) & 0x3F);
      link.current = static_cast<uint8_t>((status >> 4) & 0x3F);
      return;
    }
    pointer = (entry >> 8) & 0xFF;
  }
}

}  // namespace

bool FindGraphicsLink(uint32_t bus, GraphicsLink& link) {
  for (uint32_t device = 0; device < 32; ++device) {
    for (uint32_t function = 0; function < 8; ++function) {
      const uint32_t address = Ring0::PciAddress(bus, device, function);
      uint32_t value = 0;
      if (!Read(address, kRegClass, 4, value)) continue;
      const uint32_t class_code = value >> 8;
      if ((class_code >> 16) == 0x03) {
        ReadLinks(address, link);
        return true;
      }
      if (class_code == 0x060400 || class_code == 0x060401) {
        uint32_t secondary = 0;
        if (Read(address, kRegSecondaryBus, 1, secondary) && secondary > bus && FindGraphicsLink(secondary, link))
          return true;
      }
    }
  }
  return false;
}

GraphicsLink ScanGraphicsLink() {
  GraphicsLink link;
  for (uint32_t bus = 0; bus < 256; ++bus) {
    if (FindGraphicsLink(bus, link)) break;
    link = GraphicsLink{};
  }
  return link;
}

}  // namespace Tamber_Hardware_Mainboard

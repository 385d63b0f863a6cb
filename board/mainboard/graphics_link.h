#pragma once

#include <cstdint>

namespace Tamber_Hardware_Mainboard {

// The PCI-Express link widths of the graphics device: current and maximum,
// 0 until a display device gives them.
struct GraphicsLink {
  uint8_t current = 0;
  uint8_t maximum = 0;
};

// Scans one PCI bus through the driver: device by device, function by
// function, and at each PCI-to-PCI bridge met on the way the bus behind it.
// The first display controller found is the graphics device: its
// PCI-Express capability gives the widths (left as they are when it cannot
// be read). True when a display device was found on the bus or behind one of
// its bridges. Only bridges to a higher bus number are followed and at most
// kMaxCapabilities entries of a capability list are walked, so a bridge that
// leads back or a looping list cannot hang the scan.
bool FindGraphicsLink(uint32_t bus, GraphicsLink& link);

// Buses 0 to 255 in turn, stopping at the first with a display device; each
// bus without one resets both widths to 0.
GraphicsLink ScanGraphicsLink();

inline constexpr int kMaxCapabilities = 48;

}  // namespace Tamber_Hardware_Mainboard

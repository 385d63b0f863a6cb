#pragma once

// The texts the CPU, Mainboard and Memory pages show, as pure functions of
// the values read.

#include <cstdint>
#include <optional>
#include <string>

#include "hardware/types.h"

namespace Tamber_GUI {

// --- CPU page ---------------------------------------------------------------

// A cache size: "%d KBytes" / "%.3f KBytes" below 1 MiB, "%d MBytes" /
// "%.3f MBytes" below 1 GiB (the whole form when the size is a multiple of
// the unit), empty from 1 GiB up.
std::string FormatCacheSize(uint64_t bytes);

// The process node from picometres: "%d nm" when above 1000 and a multiple
// of 1000, otherwise "%d pm".
std::string FormatLithography(uint32_t picometres);

// The name the page shows: a Core i7-7900X is shown as the Core i9 it was
// sold as.
std::string DisplayedProcessorName(const std::string& name);

// The logo bitmap (301 to 306) for the shown name (the brand tests, with
// case), the name as reported (the extreme-edition test, without case) and
// the microarchitecture; 0 for none.
int ProcessorLogoFor(const std::string& shown_name, const std::string& reported_name,
                     Tamber_Hardware_CPU::Microarchitecture microarchitecture);

// "x %.1f ( %d - %d )": the core clock over the bus clock, with the ratio
// limits.
std::string FormatMultiplier(float core_mhz, float bus_mhz, uint32_t minimum, uint32_t maximum);

// --- Mainboard page ---------------------------------------------------------

// "Intel" for 0x8086, empty for any other vendor id.
std::string GetPciVendorName(uint16_t vendor_id);
// The code name of an Intel host bridge or hub by device id; empty for
// other vendors and unknown ids.
std::string GetPciDeviceName(uint16_t vendor_id, uint16_t device_id);

// --- Memory page ------------------------------------------------------------

// "Single", "Dual", "Triple", "Quad" for 1 to 4 channels, else "Unknown".
std::string ChannelCountText(uint32_t channels);

// Channels holding memory by the SMBIOS memory slot mask (bit i: memory
// device i holds memory): with 8 devices two bits per channel, with 4 one
// bit per channel, with any other number of devices none.
uint32_t ChannelsFromSlotMask(uint8_t slot_mask, size_t device_count);

// The memory type of a reader's code: 0 "DDR3", 1 "DDR4", else "Unknown".
std::string MemoryTypeText(uint32_t code);

// A command-rate code: 0 "1T", 1 "1.5T" (or "Reserved" where the register
// reserves it), 2 "2T", 3 "3T"; none for other codes.
std::optional<std::string> CommandRateText(uint32_t code, bool one_and_a_half_reserved = false);

// The memory total from kilobytes: "%d MBytes" / "%.1f MBytes" below
// 0x100000 KB, "%d GBytes" / "%.1f GBytes" from there up.
std::string FormatMemorySize(uint64_t kilobytes);

// "%.1f MHz".
std::string FormatMegahertz(double mhz);

}  // namespace Tamber_GUI

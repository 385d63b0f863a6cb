#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hardware/types.h"

namespace Tamber_Hardware_CPU {

// The platform controller hub of the X299 chipset (PCI 0:31.0 device id),
// which tells Skylake-X and Kaby Lake-X parts apart from their desktop
// relatives.
inline constexpr uint16_t kX299HubId = 0xA2D2;

// The microarchitecture of an Intel processor from its extended family and
// model, stepping, signature (CPUID leaf 1 EAX) and the hub's device id.
Microarchitecture ClassifyMicroarchitecture(uint32_t family, uint32_t model, uint32_t stepping, uint32_t signature,
                                            uint16_t hub_id);

// "Unknown", "NetBurst", ..., "Coffee Lake"; "Unknown" for a code outside
// the table.
std::string MicroarchitectureName(int32_t microarchitecture);
// Picometres (14000 for 14 nm); 0 for an unknown code.
uint32_t MicroarchitectureLithography(int32_t microarchitecture);

// The stepping name ("U0", "R0", ...). Skylake to Kaby Lake-X match the
// signature alone; the others need the host bridge's revision byte (PCI
// 0:0.0 register 8) and find nothing without it.
std::optional<std::string> FindSteppingName(Microarchitecture microarchitecture, uint32_t signature,
                                            std::optional<uint8_t> host_bridge_revision);

// "Socket 1151 LGA", "Socket 2066 LGA", or nothing known.
std::optional<std::string> FindSocket(Microarchitecture microarchitecture, uint32_t signature);

}  // namespace Tamber_Hardware_CPU

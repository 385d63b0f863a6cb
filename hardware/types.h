#pragma once

#include <cstdint>

// Codes shared across the hardware core, the board devices and the pages.
namespace Tamber_Hardware {

// The supported boards (0 to 35, 35 being the Intel SHARKBAY platform) and
// 36 for a board not recognised. Every board-specific table is indexed by it.
using BoardModel = int32_t;
inline constexpr BoardModel kBoardModelCount = 36;
inline constexpr BoardModel kBoardNotRecognised = 36;

// Who made the board.
enum Manufacturer : int32_t {
  kManufacturerVos = 0,
  kManufacturerOrlo = 1,
  kManufacturerIntel = 2,
  kManufacturerOther = 3,
};

// Where a getter takes its value from: the saved setting, the value last set
// (or loaded), or the value read back from the hardware.
enum class ValueSource : int32_t {
  Settings = 0,
  Cached = 1,
  Hardware = 2,
};

}  // namespace Tamber_Hardware

namespace Tamber_Hardware_CPU {

enum CpuVendor : uint32_t {
  kVendorOther = 0,
  kVendorIntel = 1,
  kVendorAmd = 2,
};

enum Microarchitecture : int32_t {
  kUnknown = 0,
  kNetBurst = 1,
  kCore = 2,
  kAtom = 3,
  kNehalem = 4,
  kSandyBridge = 5,
  kSandyBridgeE = 6,
  kIvyBridge = 7,
  kIvyBridgeE = 8,
  kHaswell = 9,
  kHaswellE = 10,
  kBroadwell = 11,
  kBroadwellE = 12,
  kSkylake = 13,
  kKabyLake = 14,
  kSkylakeX = 15,
  kKabyLakeX = 16,
  kCoffeeLake = 17,
};

// The overclocking mailbox's voltage domains.
enum VoltagePlane : uint8_t {
  kPlaneIaCores = 0,
  kPlaneGt = 1,
  kPlaneRing = 2,
  kPlaneSystemAgent = 3,
  kPlaneAnalogIo = 4,
  kPlaneDigitalIo = 5,
};

}  // namespace Tamber_Hardware_CPU

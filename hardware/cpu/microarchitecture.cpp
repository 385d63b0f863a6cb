/*
 * Classifies an Intel processor into a microarchitecture code, then turns that code into a display
 * name, a lithography and, for some parts, a stepping name and a socket. ClassifyMicroarchitecture
 * handles only family 6 models and uses the X299 hub id to split the workstation parts from the
 * desktop ones. The name and lithography lookups index kArchitectures by the code.
 * FindSteppingName scans kSteppings in table order and returns the first hit.
 */
#include "hardware/cpu/microarchitecture.h"

#include <array>

namespace Tamber_Hardware_CPU {
namespace {

struct ArchitectureInfo {
  const char* name;
  uint32_t lithography;
};

// A row's position is the code that MicroarchitectureName and MicroarchitectureLithography index
// with, so inserting a row shifts the answer for every later code.
constexpr std::array<ArchitectureInfo, 18> kArchitectures = {{
    {"Unknown", 0},
    {"NetBurst", 65000},
    {"Core", 65000},
    {"Atom", 32000},
    {"Nehalem", 45000},
    {"Sandy Bridge", 32000},
    {"Sandy Bridge-E", 32000},
    {"Ivy Bridge", 22000},
    {"Ivy Bridge-E", 22000},
    {"Haswell", 22000},
    {"Haswell-E/EP", 22000},
    {"Broadwell", 14000},
    {"Broadwell-E/EP", 14000},
    {"Skylake", 14000},
    {"Kaby Lake", 14000},
    {"Skylake-X", 14000},
    {"Kaby Lake-X", 14000},
    {"Coffee Lake", 14000},
}};

// A row matches in one of two ways, as FindSteppingName shows: either by signature plus revision,
// or by the masked signature together with a separate revision byte.
struct SteppingRow {
  uint32_t signature;
  uint32_t mask;
  uint8_t revision;
  const char* name;
};

// Searched in this order.
constexpr std::array<SteppingRow, 29> kSteppings = {{
    {0x906EA, 0xFFFFFFFF, 7, "U0"}, {0x806EA, 0xFFFFFFFF, 8, "D0"}, {0x906EB, 0xFFFFFFFF, 8, "B0"},
    {0x50654, 0xFFFFFFFF, 0, "H0"}, {0x506E8, 0xFFFFFFFF, 0, "A0"}, {0x906E9, 0xFFFFFFFF, 0, "B0"},
    {0x506E0, 0xFFFFFFFF, 0, "P0"}, {0x506E0, 0xFFFFFFFF, 1, "Q0"}, {0x506E0, 0xFFFFFFFF, 2, "M0"},
    {0x506E0, 0xFFFFFFFF, 3, "R0"}, {0x506E0, 0xFFFFFFFF, 4, "N0"}, {0x306F2, 0xFFFFFFFF, 2, "M0"},
    {0x306C1, 0xFFFFFFFF, 1, "A0"}, {0x306C2, 0xFFFFFFFF, 2, "B0"}, {0x306C2, 0xFFFFFFFF, 5, "C0"},
    {0x306C3, 0xFFFFFFFF, 5, "C0"}, {0x306C3, 0xFFFFFFFF, 6, "C0"}, {0x40650, 0xFFFFFFFF, 1, "A0"},
    {0x40650, 0xFFFFFFFF, 2, "B0"}, {0x40650, 0xFFFFFFFF, 3, "B1"}, {0x40651, 0xFFFFFFFF, 9, "C0"},
    {0x40660, 0xFFFFFFFF, 2, "B0"}, {0x206D0, 0xFFFFFFF0, 0, "A0"}, {0x206D0, 0xFFFFFFF0, 1, "A1"},
    {0x206D0, 0xFFFFFFF0, 2, "B0"}, {0x206D0, 0xFFFFFFF0, 3, "B1"}, {0x206D0, 0xFFFFFFF0, 5, "C0"},
    {0x206D0, 0xFFFFFFF0, 6, "C1"}, {0x206D0, 0xFFFFFFF0, 7, "C2"},
}};

// The range covers every code from kSkylake through kKabyLakeX, so it relies on the enum keeping
// those codes together.
bool MatchesBySignature(Microarchitecture m) { return m >= kSkylake && m <= kKabyLakeX; }

}  // namespace

Microarchitecture ClassifyMicroarchitecture(uint32_t family, uint32_t model, uint32_t stepping, uint32_t signature,
                                            uint16_t hub_id) {
  // Every family other than 6 yields kUnknown, whatever the model.
  if (family != 6) return kUnknown;
  const bool x299 = hub_id == kX299HubId;
  switch (model) {
    case 0x1A:
    case 0x1E:
    case 0x1F:
    case 0x25:
    case 0x2C:
    case 0x2E:
    case 0x2F:
      return kNehalem;
    case 0x2A:
      return kSandyBridge;
    case 0x2D:
      return kSandyBridgeE;
    case 0x3A:
      return kIvyBridge;
    case 0x3E:
      return kIvyBridgeE;
    case 0x3C:
      return kHaswell;
    case 0x3F:
      return kHaswellE;
    case 0x47:
      return kBroadwell;
    case 0x4F:
      return kBroadwellE;
    case 0x55:
      return kSkylakeX;
    case 0x5E:
      // Only signature 0x506E8 counts as Kaby Lake here, and every other stepping of model 0x5E is
      // Skylake; in both cases the X299 hub picks the -X variant.
      if (signature == 0x506E8) return x299 ? kKabyLakeX : kKabyLake;
      return x299 ? kSkylakeX : kSkylake;
    case 0x9E:
      // Stepping 9 is Kaby Lake (or Kaby Lake-X beside the X299 hub); 10
      // and the later steppings (the 8th and 9th generation parts, 0x906EB
      // to 0x906ED) are Coffee Lake.
      if (stepping >= 10) return kCoffeeLake;
      return x299 ? kKabyLakeX : kKabyLake;
    default:
      return kUnknown;
  }
}

std::string MicroarchitectureName(int32_t microarchitecture) {
  if (microarchitecture < 0 || microarchitecture >= static_cast<int32_t>(kArchitectures.size())) return "Unknown";
  return kArchitectures[static_cast<size_t>(microarchitecture)].name;
}

uint32_t MicroarchitectureLithography(int32_t microarchitecture) {
  if (microarchitecture < 0 || microarchitecture >= static_cast<int32_t>(kArchitectures.size())) return 0;
  return kArchitectures[static_cast<size_t>(microarchitecture)].lithography;
}

std::optional<std::string> FindSteppingName(Microarchitecture microarchitecture, uint32_t signature,
                                            std::optional<uint8_t> host_bridge_revision) {
  if (MatchesBySignature(microarchitecture)) {
    for (const SteppingRow& row : kSteppings)
      if (row.signature + row.revision == signature) return std::string(row.name);
    return std::nullopt;
  }
  if (!host_bridge_revision) return std::nullopt;
  for (const SteppingRow& row : kSteppings)
    if ((row.mask & signature) == row.signature && row.revision == *host_bridge_revision) return std::string(row.name);
  return std::nullopt;
}

std::optional<std::string> FindSocket(Microarchitecture microarchitecture, uint32_t signature) {
  // Only signatures 0x506E0 through 0x506EF get a socket; a model 0x55 signature such as 0x50654
  // masks to 0x50650 and finds none.
  if ((signature & 0xFFFFFFF0u) != 0x506E0) return std::nullopt;
  if (microarchitecture == kSkylake || microarchitecture == kKabyLake) return std::string("Socket 1151 LGA");
  if (microarchitecture == kSkylakeX || microarchitecture == kKabyLakeX) return std::string("Socket 2066 LGA");
  return std::nullopt;
}

}  // namespace Tamber_Hardware_CPU

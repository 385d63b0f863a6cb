#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/cpu/oc_mailbox.h"
#include "sim/topology.h"

namespace Tamber_Sim {

class Machine;

// Processors the simulated machine can be: one for every microarchitecture
// the processor code classifies, an AMD part and a part of a vendor the code
// does not know.
enum class CpuPreset {
  kNehalem,       // Core i7-920
  kSandyBridge,   // Core i7-2600K
  kSandyBridgeE,  // Core i7-3930K
  kIvyBridge,     // Core i7-3770K
  kIvyBridgeE,    // Core i7-4960X
  kHaswell,       // Core i7-4770 (recorded)
  kHaswellE,      // Core i7-5820K (recorded)
  kBroadwell,     // Core i7-5775C (recorded)
  kBroadwellE,    // Core i7-6850K (recorded)
  kSkylake,       // Core i7-6700K (recorded)
  kKabyLake,      // Core i7-7700K (recorded)
  kSkylakeX,      // Core i7-7800X (recorded)
  kKabyLakeX,     // Core i7-7740X (CPUID recorded)
  kCoffeeLake,    // Core i7-8700K (recorded)
  kAmd,           // Ryzen 7 1700X
  kUnknownVendor, // a VIA part
};

std::vector<CpuPreset> AllCpuPresets();
const char* CpuPresetName(CpuPreset preset);

struct CpuPresetOptions {
  unsigned packages = 1;
  unsigned cores = 0;             // per package; 0: as the processor has
  unsigned threads_per_core = 0;  // 0: as the processor has
  Numbering numbering = Numbering::kCoreByCore;
  // Device id of the platform controller hub at PCI 0:31.0; nullopt: the
  // chipset the processor came with (X299, 0xA2D2, for Skylake-X and Kaby
  // Lake-X).
  std::optional<uint16_t> hub_id;

  CpuPresetOptions WithPackages(unsigned n) const { return With(&CpuPresetOptions::packages, n); }
  CpuPresetOptions WithCores(unsigned n) const { return With(&CpuPresetOptions::cores, n); }
  CpuPresetOptions WithThreadsPerCore(unsigned n) const { return With(&CpuPresetOptions::threads_per_core, n); }
  CpuPresetOptions WithNumbering(Numbering n) const { return With(&CpuPresetOptions::numbering, n); }
  CpuPresetOptions WithHub(uint16_t id) const {
    CpuPresetOptions copy = *this;
    copy.hub_id = id;
    return copy;
  }

 private:
  template <class T>
  CpuPresetOptions With(T CpuPresetOptions::*field, T value) const {
    CpuPresetOptions copy = *this;
    copy.*field = value;
    return copy;
  }
};

// What a preset is made of, for tests that check against it.
struct CpuPresetFacts {
  uint32_t signature = 0;  // CPUID leaf 1 EAX
  unsigned cores = 0;      // per package, as the processor has
  unsigned threads_per_core = 0;
  uint16_t hub_id = 0;
  uint16_t host_bridge_id = 0;
  uint8_t host_bridge_revision = 0;
  uint32_t non_turbo_ratio = 0;  // MSR 0xCE bits 15:8; 0 for parts without it
  uint32_t base_clock_khz = 0;   // the reference clock
  bool has_mailbox = false;
};
CpuPresetFacts PresetFacts(CpuPreset preset);

// Makes the machine's processors those of the preset: topology, CPUID table,
// MSRs (thermal status 0x19C, TjMax 0x1A2 and performance status 0x198 per
// core; package registers per package), the overclocking mailbox at 0x150
// on Haswell and later, the host bridge and the hub, and the time-stamp
// counter's rate. Thermal status readouts differ by core (core c of the
// machine reads c degrees warmer than core 0) so that tests can tell cores
// apart. Returns the mailbox, or null for processors without one.
OcMailbox* InstallCpuPreset(Machine& machine, CpuPreset preset, const CpuPresetOptions& options = {});

}  // namespace Tamber_Sim

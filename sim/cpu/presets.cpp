#include "sim/cpu/presets.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "sim/cpu/locked_msr.h"
#include "sim/cpu/recorded_processors.h"
#include "sim/devices/memory_controllers.h"
#include "sim/machine.h"

namespace Tamber_Sim {
namespace {

// The MSRs of one processor before the per-machine adjustments.
using MsrValues = std::map<uint32_t, uint64_t>;

struct PresetData {
  const char* name;
  std::optional<RecordedModel> recorded;  // CPUID (and MSRs, mailbox) from a real machine
  // For processors without a recording (invented from the processor's
  // published data sheet values): signature, brand, leaf 6 EAX, ratio,
  // TjMax, TDP.
  uint32_t signature;
  const char* brand;
  uint32_t leaf6_eax;
  uint32_t ratio;
  uint32_t tjmax;
  uint32_t tdp;
  unsigned cores;
  unsigned threads;
  uint16_t hub_id;
  uint16_t host_bridge_id;
  uint8_t host_bridge_revision;
  uint32_t base_clock_khz;
  bool mailbox;
  bool rapl;  // power unit 0x606 and package power info 0x614, package thermal status 0x1B1
};

// Hub and host-bridge ids are those of the chipset each processor shipped
// with; host-bridge revisions were chosen so that the stepping names resolve
// where the processor code knows them.
const PresetData& Data(CpuPreset preset) {
  static const std::map<CpuPreset, PresetData> kPresets = {
      {CpuPreset::kNehalem,
       {"Nehalem", std::nullopt, 0x106A5, "Intel(R) Core(TM) i7 CPU         920  @ 2.67GHz", 0x00000003, 20, 100, 130,
        4, 2, 0x3A16, 0x3405, 0x13, 133333, false, false}},
      {CpuPreset::kSandyBridge,
       {"Sandy Bridge", std::nullopt, 0x206A7, "Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz", 0x00000077, 34, 98, 95, 4, 2,
        0x1C44, 0x0100, 0x09, 100000, false, true}},
      {CpuPreset::kSandyBridgeE,
       {"Sandy Bridge-E", std::nullopt, 0x206D7, "Intel(R) Core(TM) i7-3930K CPU @ 3.20GHz", 0x00000077, 32, 100,
        130, 6, 2, 0x1D41, 0x3C00, 0x07, 100000, false, true}},
      {CpuPreset::kIvyBridge,
       {"Ivy Bridge", std::nullopt, 0x306A9, "Intel(R) Core(TM) i7-3770K CPU @ 3.50GHz", 0x00000077, 35, 105, 77, 4, 2,
        0x1E44, 0x0150, 0x09, 100000, false, true}},
      {CpuPreset::kIvyBridgeE,
       {"Ivy Bridge-E", std::nullopt, 0x306E4, "Intel(R) Core(TM) i7-4960X CPU @ 3.60GHz", 0x00000077, 36, 100, 130,
        6, 2, 0x1D41, 0x0E00, 0x04, 100000, false, true}},
      {CpuPreset::kHaswell,
       {"Haswell", RecordedModel::kHaswell, 0, nullptr, 0, 0, 0, 0, 4, 2, 0x8C44, 0x0C00, 0x06, 100000, true, true}},
      {CpuPreset::kHaswellE,
       {"Haswell-E", RecordedModel::kHaswellE, 0, nullptr, 0, 0, 0, 0, 6, 2, 0x8D47, 0x2F00, 0x02, 100000, true,
        true}},
      {CpuPreset::kBroadwell,
       {"Broadwell", RecordedModel::kBroadwell, 0, nullptr, 0, 0, 0, 0, 4, 2, 0x8CC4, 0x1610, 0x0A, 100000, true,
        true}},
      {CpuPreset::kBroadwellE,
       {"Broadwell-E", RecordedModel::kBroadwellE, 0, nullptr, 0, 0, 0, 0, 6, 2, 0x8D47, 0x6F00, 0x01, 100000, true,
        true}},
      {CpuPreset::kSkylake,
       {"Skylake", RecordedModel::kSkylake, 0, nullptr, 0, 0, 0, 0, 4, 2, 0xA145, 0x191F, 0x07, 100000, true, true}},
      {CpuPreset::kKabyLake,
       {"Kaby Lake", RecordedModel::kKabyLake, 0, nullptr, 0, 0, 0, 0, 4, 2, 0xA2C5, 0x591F, 0x05, 100000, true,
        true}},
      {CpuPreset::kSkylakeX,
       {"Skylake-X", RecordedModel::kSkylakeX, 0, nullptr, 0, 0, 0, 0, 6, 2, 0xA2D2, 0x2020, 0x04, 100000, true,
        true}},
      {CpuPreset::kKabyLakeX,
       {"Kaby Lake-X", RecordedModel::kKabyLakeX, 0, nullptr, 0, 43, 100, 112, 4, 2, 0xA2D2, 0x2020, 0x04, 100000,
        true, true}},
      {CpuPreset::kCoffeeLake,
       {"Coffee Lake", RecordedModel::kCoffeeLake, 0, nullptr, 0, 0, 0, 0, 6, 2, 0xA2C9, 0x3EC2, 0x07, 100000, true,
        true}},
      {CpuPreset::kAmd,
       {"AMD", std::nullopt, 0x800F11, "AMD Ryzen 7 1700X Eight-Core Processor", 0x00000004, 34, 0, 0, 8, 2, 0x790E,
        0x1450, 0x00, 100000, false, false}},
      {CpuPreset::kUnknownVendor,
       {"Unknown vendor", std::nullopt, 0x6FE, "VIA Nano U3500@1000MHz", 0x00000003, 10, 0, 0, 2, 1, 0x8353, 0x0351,
        0x00, 100000, false, false}},
  };
  return kPresets.at(preset);
}

bool IsIntel(CpuPreset preset) { return preset != CpuPreset::kAmd && preset != CpuPreset::kUnknownVendor; }

CpuidTable RecordedTable(const RecordedProcessor& recorded) {
  CpuidTable table;
  for (const RecordedLeaf& leaf : recorded.leaves)
    table.Set(leaf.leaf, leaf.subleaf, {leaf.eax, leaf.ebx, leaf.ecx, leaf.edx});
  return table;
}

// CPUID of a processor without a recording.
CpuidTable InventedTable(CpuPreset preset, const PresetData& d) {
  if (preset == CpuPreset::kAmd) {
    CpuidTable t;
    t.Set(0, {0xD, 0, 0, 0});
    t.SetVendor("AuthenticAMD");
    t.Set(1, {d.signature, 0, 0x7ED8320B, 0x178BFBFF});
    t.Set(6, {d.leaf6_eax, 0, 1, 0});
    t.Set(7, 0, {0, 0x209C01A9, 0, 0});
    t.Set(0x80000000u, {0x8000001F, 0, 0, 0});
    t.Set(0x80000001u, {0, 0, 0x35C233FF, 0x2FD3FBFF});
    t.SetBrand(d.brand);
    t.Set(0x80000007u, {0, 0x3B, 0, 0x6799});  // invariant TSC
    t.Set(0x80000008u, {0x3030, 0x7, 0x0000400F, 0});  // 16 logical processors
    return t;
  }
  if (preset == CpuPreset::kUnknownVendor) {
    CpuidTable t;
    t.Set(0, {0xA, 0, 0, 0});
    t.SetVendor("CentaurHauls");
    t.Set(1, {d.signature, 0, 0x00C4E3BD, 0xAFC9FBFF});
    t.Set(0x80000000u, {0x80000008u, 0, 0, 0});
    t.Set(0x80000001u, {0, 0, 1, 0x20100800});
    t.SetBrand(d.brand);
    t.Set(0x80000008u, {0x3024, 0, 0, 0});
    return t;
  }
  CpuidTable t = CpuidTable::GenericIntel(d.signature, d.brand);
  t.Set(6, {d.leaf6_eax, 2, 9, 0});
  if (preset == CpuPreset::kNehalem) t.Erase(7);
  return t;
}

// MSRs of a processor without a recording; every value is invented from
// the processor's published ratio, TjMax and TDP.
MsrValues InventedMsrs(const PresetData& d) {
  MsrValues m;
  const uint64_t ratio = d.ratio;
  m[0xCE] = uint64_t{12} << 40 | 1u << 28 | ratio << 8;
  m[0x194] = 0;
  m[0x198] = uint64_t{0x2CCD} << 32 | ratio << 8;
  m[0x199] = ratio << 8;
  m[0x19C] = 0x88400000;
  m[0x1A0] = 0x850089;
  m[0x1A2] = uint64_t{d.tjmax} << 16;
  m[0x1AD] = (ratio + 4) * 0x0101010101010101ull;
  m[0x1AE] = 0;
  m[0x1AF] = 0;
  m[0x601] = 0;
  m[0x610] = 0;
  m[0x611] = 0;
  m[0x619] = 0;
  m[0x620] = (ratio + 4) | uint64_t{8} << 8;
  m[0x621] = ratio;
  m[0x639] = 0;
  m[0x641] = 0;
  if (d.rapl) {
    m[0x1B1] = 0x88420000;
    m[0x606] = 0xA0E03;
    m[0x614] = uint64_t{d.tdp} * 8;
  }
  return m;
}

MsrScope ScopeOf(uint32_t index) {
  switch (index) {
    case 0x199:
      return MsrScope::kThread;
    case 0x198:
    case 0x19C:
    case 0x1A2:
      return MsrScope::kCore;
    default:
      return MsrScope::kPackage;
  }
}

}  // namespace

std::vector<CpuPreset> AllCpuPresets() {
  return {CpuPreset::kNehalem,    CpuPreset::kSandyBridge, CpuPreset::kSandyBridgeE, CpuPreset::kIvyBridge,
          CpuPreset::kIvyBridgeE, CpuPreset::kHaswell,     CpuPreset::kHaswellE,     CpuPreset::kBroadwell,
          CpuPreset::kBroadwellE, CpuPreset::kSkylake,     CpuPreset::kKabyLake,     CpuPreset::kSkylakeX,
          CpuPreset::kKabyLakeX,  CpuPreset::kCoffeeLake,  CpuPreset::kAmd,          CpuPreset::kUnknownVendor};
}

const char* CpuPresetName(CpuPreset preset) { return Data(preset).name; }

namespace {

CpuidTable TableOf(CpuPreset preset) {
  const PresetData& d = Data(preset);
  return d.recorded ? RecordedTable(Recorded(*d.recorded)) : InventedTable(preset, d);
}

MsrValues MsrsOf(CpuPreset preset) {
  const PresetData& d = Data(preset);
  if (!IsIntel(preset)) return {};
  if (!d.recorded) return InventedMsrs(d);
  const RecordedProcessor& recorded = Recorded(*d.recorded);
  // The Kaby Lake-X recording has no MSRs: they are invented from its ratio,
  // TjMax and TDP.
  MsrValues m = recorded.msrs.empty() ? InventedMsrs(d) : MsrValues{};
  for (const RecordedMsr& msr : recorded.msrs) m[msr.index] = msr.value;
  // Registers a recording lacks (the ratio-limit extensions exist on the
  // extreme parts only).
  for (uint32_t index : {0x1AEu, 0x1AFu})
    if (!m.count(index)) m[index] = 0;
  return m;
}

}  // namespace

CpuPresetFacts PresetFacts(CpuPreset preset) {
  const PresetData& d = Data(preset);
  CpuPresetFacts facts;
  facts.signature = TableOf(preset).Lookup(1, 0).eax;
  facts.cores = d.cores;
  facts.threads_per_core = d.threads;
  facts.hub_id = d.hub_id;
  facts.host_bridge_id = d.host_bridge_id;
  facts.host_bridge_revision = d.host_bridge_revision;
  const MsrValues msrs = MsrsOf(preset);
  auto ce = msrs.find(0xCE);
  facts.non_turbo_ratio = ce == msrs.end() ? 0 : static_cast<uint32_t>(ce->second >> 8 & 0xFF);
  facts.base_clock_khz = d.base_clock_khz;
  facts.has_mailbox = d.mailbox;
  return facts;
}

OcMailbox* InstallCpuPreset(Machine& machine, CpuPreset preset, const CpuPresetOptions& options) {
  const PresetData& d = Data(preset);
  Processors& processors = machine.processors();

  TopologyDescription topology;
  topology.packages = options.packages;
  topology.cores_per_package = options.cores ? options.cores : d.cores;
  topology.threads_per_core = options.threads_per_core ? options.threads_per_core : d.threads;
  topology.numbering = options.numbering;
  processors.SetTopology(topology);
  processors.SetCpuidTable(TableOf(preset));

  // Every register of the default machine goes; the preset's take their place.
  for (uint32_t index : {0x35u, 0xCEu, 0x150u, 0x194u, 0x198u, 0x199u, 0x19Cu, 0x1A0u, 0x1A2u, 0x1ADu, 0x1AEu,
                         0x1AFu, 0x1B1u, 0x601u, 0x606u, 0x610u, 0x611u, 0x614u, 0x619u, 0x620u, 0x621u, 0x639u,
                         0x641u})
    processors.RemoveMsr(index);

  const MsrValues msrs = MsrsOf(preset);
  for (const auto& [index, value] : msrs) processors.DefineMsr(index, ScopeOf(index), value);
  // The current and power limits lock with bit 15 and bit 63.
  for (auto [index, lock_bit] : {std::pair{0x601u, 15u}, std::pair{0x610u, 63u}}) {
    auto it = msrs.find(index);
    if (it != msrs.end()) processors.AttachMsr<LockedMsr>(index, MsrScope::kPackage, it->second, lock_bit);
  }
  // Ivy Bridge-E commits its turbo ratio limits with bit 63 of 0x1AE,
  // Haswell-E with bit 63 of 0x1AF: a write-only bit that reads 0.
  const uint64_t without_commit = ~(uint64_t{1} << 63);
  if (preset == CpuPreset::kIvyBridgeE) processors.DefineMsr(0x1AE, MsrScope::kPackage, msrs.at(0x1AE), without_commit);
  if (preset == CpuPreset::kHaswellE) processors.DefineMsr(0x1AF, MsrScope::kPackage, msrs.at(0x1AF), without_commit);
  if (IsIntel(preset)) {
    // Core and thread counts follow the machine's topology.
    const uint64_t cores = topology.cores_per_package;
    processors.DefineMsr(0x35, MsrScope::kPackage, cores << 16 | cores * topology.threads_per_core);
    // Core c (within its package) reads c degrees warmer than core 0.
    auto recorded_thermal = msrs.find(0x19C);
    StoredMsr* thermal = processors.FindStoredMsr(0x19C);
    if (thermal && recorded_thermal != msrs.end()) {
      for (const LogicalProcessor& lp : processors.topology().Processors()) {
        const uint64_t value = recorded_thermal->second;
        const uint64_t readout = value >> 16 & 0x7F;
        const uint64_t warmer = readout > lp.core ? readout - lp.core : 0;
        thermal->Poke(lp, (value & ~(uint64_t{0x7F} << 16)) | warmer << 16);
      }
    }
  }

  OcMailbox* mailbox = nullptr;
  if (d.mailbox) {
    mailbox = &processors.AttachMsr<OcMailbox>(0x150);
    std::span<const RecordedMailbox> recorded;
    if (d.recorded) recorded = Recorded(*d.recorded).mailbox;
    // The Kaby Lake-X recording has no mailbox answers: those of the Kaby
    // Lake part stand in for them.
    if (recorded.empty() && preset == CpuPreset::kKabyLakeX) recorded = Recorded(RecordedModel::kKabyLake).mailbox;
    uint8_t domains = 0;
    for (const RecordedMailbox& m : recorded) {
      switch (m.command) {
        case 0x05:
          mailbox->SetBaseClockKhz(m.data);
          break;
        case 0x10:
          mailbox->SetDomainConfig(m.parameter, m.data);
          domains = std::max<uint8_t>(domains, static_cast<uint8_t>(m.parameter + 1));
          break;
        case 0x16:
          mailbox->SetCurrentLimitWord(m.data);
          break;
        case 0x1C:
          mailbox->SetCoreRatioLimitWord(m.data);
          break;
        default:
          break;
      }
    }
    if (domains > 0) mailbox->SetDomainCount(domains);
  }

  PciSpace& pci = machine.pci();
  PciFunction& host_bridge = pci.Add(0, 0, 0);
  host_bridge.SetVendorDevice(IsIntel(preset) ? 0x8086 : (preset == CpuPreset::kAmd ? 0x1022 : 0x1106),
                              d.host_bridge_id);
  host_bridge.SetClass(0x060000, d.host_bridge_revision);
  host_bridge.Set32(0x48, Machine::kDefaultMchBar);
  const uint16_t hub = options.hub_id.value_or(d.hub_id);
  PciFunction& lpc = pci.Add(0, 31, 0);
  lpc.SetVendorDevice(IsIntel(preset) ? 0x8086 : (preset == CpuPreset::kAmd ? 0x1022 : 0x1106), hub);
  lpc.SetClass(0x060100, 0);

  if (preset == CpuPreset::kSandyBridge || preset == CpuPreset::kSandyBridgeE || preset == CpuPreset::kIvyBridge ||
      preset == CpuPreset::kIvyBridgeE) {
    // The all-core ratio register (0xFF:10.0, 0xD8), invented: no all-core
    // ratio set (255).
    PciFunction& uncore = pci.Add(0xFF, 10, 0);
    uncore.SetVendorDevice(0x8086, 0x3CF4);
    uncore.Set32(0xD8, 0xFF);
  }
  if (preset == CpuPreset::kHaswell) {
    // MCHBAR 0x5990, the all-core ratio (invented: none set).
    machine.memory().Poke32((Machine::kDefaultMchBar & ~1u) + 0x5990, 0xFF);
  }
  if (preset == CpuPreset::kHaswellE) {
    // The power-control unit's copies of the power and current limits
    // (0xFF:30.0), as the recorded MSR 0x610 and 0x601 hold them.
    PciFunction& pcu = pci.Add(0xFF, 30, 0);
    pcu.SetVendorDevice(0x8086, 0x2F98);
    pcu.Set32(0xE8, static_cast<uint32_t>(msrs.at(0x610)));
    pcu.Set32(0xEC, static_cast<uint32_t>(msrs.at(0x610) >> 32));
    pcu.Set32(0xF8, static_cast<uint32_t>(msrs.at(0x601)));
  }

  // The memory controller, with invented DDR4 timings (the defaults of the
  // setups): client parts keep theirs in MCHBAR and report the memory ratio
  // through the mailbox, the extreme parts in PCI configuration space.
  if (preset == CpuPreset::kSkylake || preset == CpuPreset::kKabyLake || preset == CpuPreset::kKabyLakeX ||
      preset == CpuPreset::kCoffeeLake)
    AttachClientMemory(machine);
  if (preset == CpuPreset::kHaswellE || preset == CpuPreset::kBroadwellE || preset == CpuPreset::kSkylakeX)
    AttachHedtMemory(machine);

  const uint32_t ratio = PresetFacts(preset).non_turbo_ratio;
  if (ratio != 0) machine.clock().SetTscFrequency(uint64_t{ratio} * d.base_clock_khz * 1000);
  return mailbox;
}

}  // namespace Tamber_Sim

// The Intel processor's identification, sensors, parameters, clock-generator
// choice and report, on the simulated presets.
#include <gtest/gtest.h>

#include "hardware/clock/processor_clock.h"
#include "hardware/cpu/microarchitecture.h"
#include "hardware/cpu/intel_cpu.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ISensor;
using Tamber_Hardware_CPU::IntelCPU;
using Tamber_Hardware_CPU::Microarchitecture;
using Tamber_Sim::CpuPreset;
using Tamber_Sim::CpuPresetOptions;
using namespace Tamber_Hardware_CPU;

// Adds nothing to CpuTest and only names the suite.
class IntelCpuTest : public CpuTest {};

// One row of the identification table. An empty hub keeps the preset's own hub id, and a set one
// replaces it. The later fields are what each getter must return for that preset and hub.
struct IdentityCase {
  CpuPreset preset;
  std::optional<uint16_t> hub;
  Microarchitecture arch;
  const char* name;
  uint32_t lithography;
  const char* revision;
  const char* socket;
  uint32_t tdp;
  double tsc_multiplier;
};

// The same preset can appear twice with different hubs. Skylake beside the X299 hub becomes
// Skylake-X with a 2066 socket, and Kaby Lake-X beside hub 0xA2C5 becomes plain Kaby Lake, so the
// hub alone changes the classification.
TEST_F(IntelCpuTest, IdentifiesEveryPreset) {
  // TDP and multipliers of the recorded parts are those their registers
  // held; the stepping names follow the presets' host-bridge revisions.
  const IdentityCase cases[] = {
      {CpuPreset::kNehalem, {}, kNehalem, "Nehalem", 45000, "", "Unknown", 0, 20},
      {CpuPreset::kSandyBridge, {}, kSandyBridge, "Sandy Bridge", 32000, "", "Unknown", 95, 34},
      {CpuPreset::kSandyBridgeE, {}, kSandyBridgeE, "Sandy Bridge-E", 32000, "C2", "Unknown", 130, 32},
      {CpuPreset::kIvyBridge, {}, kIvyBridge, "Ivy Bridge", 22000, "", "Unknown", 77, 35},
      {CpuPreset::kIvyBridgeE, {}, kIvyBridgeE, "Ivy Bridge-E", 22000, "", "Unknown", 130, 36},
      {CpuPreset::kHaswell, {}, kHaswell, "Haswell", 22000, "C0", "Unknown", 84, 34},
      {CpuPreset::kHaswellE, {}, kHaswellE, "Haswell-E/EP", 22000, "M0", "Unknown", 140, 33},
      {CpuPreset::kBroadwell, {}, kBroadwell, "Broadwell", 14000, "", "Unknown", 65, 33},
      {CpuPreset::kBroadwellE, {}, kBroadwellE, "Broadwell-E/EP", 14000, "", "Unknown", 140, 36},
      {CpuPreset::kSkylake, {}, kSkylake, "Skylake", 14000, "R0", "Socket 1151 LGA", 95, 40},
      {CpuPreset::kSkylake, Tamber_Hardware_CPU::kX299HubId, kSkylakeX, "Skylake-X", 14000, "R0", "Socket 2066 LGA",
       95, 40},
      {CpuPreset::kKabyLake, {}, kKabyLake, "Kaby Lake", 14000, "B0", "Unknown", 91, 42},
      {CpuPreset::kSkylakeX, {}, kSkylakeX, "Skylake-X", 14000, "H0", "Unknown", 122, 35},
      {CpuPreset::kSkylakeX, 0xA2C9, kSkylakeX, "Skylake-X", 14000, "H0", "Unknown", 122, 35},
      {CpuPreset::kKabyLakeX, {}, kKabyLakeX, "Kaby Lake-X", 14000, "B0", "Unknown", 112, 43},
      {CpuPreset::kKabyLakeX, 0xA2C5, kKabyLake, "Kaby Lake", 14000, "B0", "Unknown", 112, 43},
      {CpuPreset::kCoffeeLake, {}, kCoffeeLake, "Coffee Lake", 14000, "U0", "Unknown", 95, 37},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(Tamber_Sim::CpuPresetName(c.preset));
    CpuPresetOptions options;
    // Only cases that name a hub override the preset's default.
    if (c.hub) options = options.WithHub(*c.hub);
    // The machine is installed anew and the group rebuilt on every iteration, so no state from an
    // earlier preset reaches the next case.
    Install(c.preset, options);
    MakeGroup();
    IntelCPU& cpu = Intel();
    EXPECT_EQ(cpu.GetMicroarchitecture(), c.arch);
    EXPECT_EQ(cpu.GetMicroarchitectureName(), c.name);
    EXPECT_EQ(cpu.GetLithography(), c.lithography);
    EXPECT_EQ(cpu.GetRevision(), c.revision);
    EXPECT_EQ(cpu.GetSocket(), c.socket);
    EXPECT_EQ(cpu.GetTdp(), c.tdp);
    EXPECT_EQ(cpu.GetTscMultiplier(), c.tsc_multiplier);
    // On every preset the maximum non-turbo ratio is the multiplier truncated to an integer, so
    // 34.0 gives 34.
    EXPECT_EQ(cpu.GetMaxNonTurboRatio(), static_cast<uint32_t>(c.tsc_multiplier));
    // The expected core count is the preset's enumerated count, not a number fixed in the table.
    EXPECT_EQ(cpu.GetCoreCount(), static_cast<int32_t>(Tamber_Sim::PresetFacts(c.preset).cores));
    // IsTurboAvailable returns an unsigned flag, hence 1u rather than true.
    EXPECT_EQ(cpu.IsTurboAvailable(), 1u);
    ASSERT_NE(cpu.GetMsrList(), nullptr);
    // The MSR list must have 17 entries on every preset, whatever its microarchitecture.
    EXPECT_EQ(cpu.GetMsrList()->size(), 17u);
  }
}

// The expected counts show the rule: the core count is the smaller of the register's count and the
// enumerated one, and a zero count is ignored. With 6 enumerated, 8 gives 6, 4 gives 4 and 0 gives
// 6.
TEST_F(IntelCpuTest, CoreCountFromMsr0x35) {
  Install(CpuPreset::kCoffeeLake);
  // The register reports 8 cores where 6 were enumerated: 6.
  machine().processors().DefineMsr(0x35, Tamber_Sim::MsrScope::kPackage, 0x0008'0010);
  // The register is read when the group is built, so each redefinition needs its own MakeGroup
  // before the count changes.
  MakeGroup();
  EXPECT_EQ(Cpu().GetCoreCount(), 6);
  // 4 reported of 6 enumerated: 4, and only 4 cores get sensors.
  machine().processors().DefineMsr(0x35, Tamber_Sim::MsrScope::kPackage, 0x0004'0008);
  MakeGroup();
  EXPECT_EQ(Cpu().GetCoreCount(), 4);
  EXPECT_EQ(Intel().GetCoreTemperatures().size(), 4u);
  // The core ratios follow the reduced count too, not only the temperatures.
  EXPECT_EQ(Cpu().GetCoreRatios(Tamber_Hardware::ValueSource::Cached).size(), 4u);
  // A register that reports no cores says nothing: the enumerated count stays.
  machine().processors().DefineMsr(0x35, Tamber_Sim::MsrScope::kPackage, 0);
  MakeGroup();
  EXPECT_EQ(Cpu().GetCoreCount(), 6);
  EXPECT_EQ(Intel().GetCoreTemperatures().size(), 6u);
}

// The TDP needs both registers. Failing the read of 0x606 alone drops it to 0 instead of producing
// a value from 0x614 by itself.
TEST_F(IntelCpuTest, TdpFromPowerUnitAndPackageInfo) {
  Install(CpuPreset::kHaswellE);
  machine().processors().DefineMsr(0x606, Tamber_Sim::MsrScope::kPackage, 0xA0E03);
  machine().processors().DefineMsr(0x614, Tamber_Sim::MsrScope::kPackage, 0x460);
  MakeGroup();
  EXPECT_EQ(Intel().GetTdp(), 140u);
  // The fault is set before MakeGroup, because the TDP is read only when the group is built.
  machine().faults().FailMsrRead(0x606);
  MakeGroup();
  EXPECT_EQ(Intel().GetTdp(), 0u);
}

// Turns each sensor into "identifier name", so a whole list can be compared as strings in order.
std::vector<std::string> Describe(const std::vector<ISensor*>& sensors) {
  std::vector<std::string> out;
  for (const ISensor* s : sensors) out.push_back(s->GetIdentifier().ToString() + " " + s->GetName());
  return out;
}

// The expected list is in activation order, not identifier order. Temperatures come first, with
// the package last at index 6, then the core clocks, voltages and controls. Bus Speed and NB
// Frequency come at the end because the first refresh activates them.
TEST_F(IntelCpuTest, SensorsOfACoffeeLakeInActivationOrder) {
  Install(CpuPreset::kCoffeeLake);
  MakeGroup();
  IntelCPU& cpu = Intel();
  // Core clocks start at index 3. Indices 0, 1 and 2 belong to bus speed, NB frequency and DRAM
  // frequency.
  const std::vector<std::string> expected = {
      "/intelcpu/0/temperature/0 CPU Core #1", "/intelcpu/0/temperature/1 CPU Core #2",
      "/intelcpu/0/temperature/2 CPU Core #3", "/intelcpu/0/temperature/3 CPU Core #4",
      "/intelcpu/0/temperature/4 CPU Core #5", "/intelcpu/0/temperature/5 CPU Core #6",
      "/intelcpu/0/temperature/6 CPU Package", "/intelcpu/0/clock/3 CPU Core #1",
      "/intelcpu/0/clock/4 CPU Core #2",       "/intelcpu/0/clock/5 CPU Core #3",
      "/intelcpu/0/clock/6 CPU Core #4",       "/intelcpu/0/clock/7 CPU Core #5",
      "/intelcpu/0/clock/8 CPU Core #6",       "/intelcpu/0/voltage/0 CPU Core #1",
      "/intelcpu/0/voltage/1 CPU Core #2",     "/intelcpu/0/voltage/2 CPU Core #3",
      "/intelcpu/0/voltage/3 CPU Core #4",     "/intelcpu/0/voltage/4 CPU Core #5",
      "/intelcpu/0/voltage/5 CPU Core #6",
      // The processor voltage controls of a board not recognised; the offset
      // sensor has no control.
      "/intelcpu/0/control/0 Vcore Target Voltage", "/intelcpu/0/control/1 Vcore Offset Voltage",
      // Activated by the first refresh, which found the mailbox's base clock.
      "/intelcpu/0/clock/0 Bus Speed",         "/intelcpu/0/clock/1 NB Frequency",
  };
  // DRAM Frequency (clock/2) exists but is absent from this list, so it is not active here.
  EXPECT_EQ(Describe(cpu.GetSensors()), expected);
  EXPECT_EQ(cpu.GetDramFrequency()->GetIdentifier().ToString(), "/intelcpu/0/clock/2");
  EXPECT_EQ(cpu.GetDramFrequency()->GetName(), "DRAM Frequency");

  // Parameters of a core and of the package sensor.
  const auto& core = *cpu.GetCoreTemperatures()[1]->GetParameters();
  ASSERT_EQ(core.size(), 2u);
  EXPECT_EQ(core[0]->GetName(), "TjMax [°C]");
  EXPECT_EQ(core[0]->GetIdentifier().ToString(), "/intelcpu/0/temperature/1/parameter/tjmax[°c]");
  EXPECT_EQ(core[0]->GetDescription(), "TjMax temperature of the core sensor.\nTemperature = TjMax - TSlope * Value.");
  EXPECT_EQ(core[0]->GetDefaultValue(), 100.0f);
  EXPECT_EQ(core[1]->GetName(), "TSlope [°C]");
  EXPECT_EQ(core[1]->GetIdentifier().ToString(), "/intelcpu/0/temperature/1/parameter/tslope[°c]");
  EXPECT_EQ(core[1]->GetDescription(),
            "Temperature slope of the digital thermal sensor.\nTemperature = TjMax - TSlope * Value.");
  EXPECT_EQ(core[1]->GetDefaultValue(), 1.0f);
  const auto& package = *cpu.GetPackageTemperature()->GetParameters();
  EXPECT_EQ(package[0]->GetDescription(),
            "TjMax temperature of the package sensor.\nTemperature = TjMax - TSlope * Value.");
  // The package sensor shares the TSlope description with the cores and differs only in the TjMax
  // wording.
  EXPECT_EQ(package[1]->GetDescription(), core[1]->GetDescription());
  // The package index equals the number of core sensors, six here.
  EXPECT_EQ(cpu.GetPackageTemperature()->GetIndex(), 6);
}

TEST_F(IntelCpuTest, EachCoreSensorGetsTheTjMaxOfItsOwnCore) {
  // Linux numbering, six cores: core id c has TjMax 90 + c. The cores array
  // runs 0, 5, 2, 4, 1, 3, and sensor i takes the TjMax of the i-th core.
  Install(CpuPreset::kCoffeeLake, CpuPresetOptions().WithNumbering(Tamber_Sim::Numbering::kSiblingsApart));
  // The preset must store 0x1A2, or the loop below has nothing to poke.
  auto* tjmax = machine().processors().FindStoredMsr(0x1A2);
  ASSERT_NE(tjmax, nullptr);
  // Each logical processor gets 90 plus its own core id at bit 16, so sibling threads of one core
  // hold the same value.
  for (const auto& lp : machine().processors().topology().Processors())
    tjmax->Poke(lp, uint64_t{90 + lp.core} << 16);
  MakeGroup();
  // Sensor i reads the TjMax of the i-th entry in the cores array, whose core ids are 0, 5, 2, 4,
  // 1, 3. With 90 + id that gives 90, 95, 92, 94, 91, 93.
  const float expected[] = {90, 95, 92, 94, 91, 93};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ((*Intel().GetCoreTemperatures()[i]->GetParameters())[0]->GetDefaultValue(), expected[i]) << i;
  // The package sensor takes the first core's TjMax, 90, and GetTjMax reports the same value.
  EXPECT_EQ((*Intel().GetPackageTemperature()->GetParameters())[0]->GetDefaultValue(), 90.0f);
  EXPECT_EQ(Intel().GetTjMax(), 90.0f);
}

// A TjMax that could not be read at start-up (100 stands in for it) is read
// again by the refresh: it becomes the default of its core's sensor, and of
// the package sensor for the first core, and their value unless the user
// set one. The Ivy Bridge of boards 30 to 32 has TjMax 105.
TEST_F(IntelCpuTest, ATjMaxUnreadAtStartUpIsReadByTheRefresh) {
  // failing_cpu selects the logical processor whose 0x1A2 read fails; kAnyCpu fails them all.
  struct Case {
    const char* what;
    int failing_cpu;
    std::optional<float> user_tjmax;  // set on the first core's sensor
    std::vector<float> defaults_at_start;
  };
  const Case cases[] = {
      {"every core", Tamber_Sim::kAnyCpu, std::nullopt, {100, 100, 100, 100}},
      {"the first core", 0, std::nullopt, {100, 105, 105, 105}},
      {"the first core, with a TjMax the user set", 0, 98.0f, {100, 105, 105, 105}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(CpuPreset::kIvyBridge);
    machine().faults().FailMsrRead(0x1A2, c.failing_cpu);
    // Board 30 is one of the boards the comment above gives TjMax 105.
    MakeGroup(30);
    // Faults are cleared after construction, so only start-up misses the register and the refresh
    // can read it.
    machine().faults().Clear();
    IntelCPU& cpu = Intel();
    auto tjmax = [](const ISensor& sensor) { return (*sensor.GetParameters())[0].get(); };
    std::vector<float> defaults;
    for (const auto& t : cpu.GetCoreTemperatures()) defaults.push_back(tjmax(*t)->GetDefaultValue());
    EXPECT_EQ(defaults, c.defaults_at_start);
    // GetTjMax follows the first core. It stays 100 even when only that core failed and the others
    // already read 105.
    EXPECT_EQ(cpu.GetTjMax(), 100.0f);
    // The user value goes on the first core's sensor before the refresh, to show that the refresh
    // replaces only the default.
    if (c.user_tjmax) tjmax(*cpu.GetCoreTemperatures()[0])->SetValue(*c.user_tjmax);

    cpu.Update();
    // After one refresh every core's default is 105, including those already read at start-up.
    for (const auto& t : cpu.GetCoreTemperatures()) EXPECT_EQ(tjmax(*t)->GetDefaultValue(), 105.0f);
    const ISensor& first = *cpu.GetCoreTemperatures()[0];
    const float first_tjmax = c.user_tjmax.value_or(105.0f);
    EXPECT_EQ(tjmax(first)->GetValue(), first_tjmax);
    // The parameter stays at its default only when the user set nothing.
    EXPECT_EQ(tjmax(first)->GetIsDefault(), !c.user_tjmax);
    // With TSlope 1 the temperature is TjMax minus the readout: 105 − 64 = 41, or 98 − 64 = 34
    // with the user value.
    EXPECT_EQ(first.GetValue(), first_tjmax - 64);  // core 0's thermal readout is 64
    const ISensor& package = *cpu.GetPackageTemperature();
    EXPECT_EQ(tjmax(package)->GetDefaultValue(), 105.0f);
    // A user value on the first core's sensor does not carry to the package sensor, whose value
    // stays at 105.
    EXPECT_EQ(tjmax(package)->GetValue(), 105.0f);
    EXPECT_EQ(package.GetValue(), 105.0f - 66);
    EXPECT_EQ(cpu.GetTjMax(), 105.0f);

    // Read once: later refreshes do not read it again.
    machine().log().Clear();
    cpu.Update();
    for (const auto& a : machine().log().Entries({Tamber_Sim::AccessKind::kMsrRead})) EXPECT_NE(a.target, 0x1A2u);
  }
}

// MSR 0xCE unread at start-up is read by the refresh, for the maximum
// non-turbo ratio and, where the microarchitecture is known, for the
// time-stamp-counter multiplier; a processor this code does not know keeps
// its multiplier 0.
TEST_F(IntelCpuTest, APlatformInfoUnreadAtStartUpIsReadByTheRefresh) {
  // signature is written into leaf 1 EAX to choose the microarchitecture independently of the
  // preset.
  struct Case {
    const char* what;
    uint32_t signature;  // leaf 1 EAX
    double multiplier;
  };
  const Case cases[] = {
      {"Coffee Lake", 0x906EA, static_cast<double>(Tamber_Sim::PresetFacts(CpuPreset::kCoffeeLake).non_turbo_ratio)},
      {"an unknown microarchitecture", 0xA0671, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(CpuPreset::kCoffeeLake);
    // The first call clears every bit of leaf 1 EAX and the second sets the signature's bits, so
    // the field ends up exactly the signature.
    machine().processors().cpuid_table().SetBits(1, 0, 0, 0xFFFFFFFF, false);
    machine().processors().cpuid_table().SetBits(1, 0, 0, c.signature, true);
    machine().faults().FailMsrRead(0xCE);
    MakeGroup(5);
    machine().faults().Clear();
    IntelCPU& cpu = Intel();
    // Both values stay 0 while 0xCE is unread at start-up.
    EXPECT_EQ(cpu.GetMaxNonTurboRatio(), 0u);
    EXPECT_EQ(cpu.GetTscMultiplier(), 0.0);

    cpu.Update();
    // The ratio is filled by the refresh whatever the microarchitecture; only the multiplier
    // depends on it.
    EXPECT_EQ(cpu.GetMaxNonTurboRatio(), Tamber_Sim::PresetFacts(CpuPreset::kCoffeeLake).non_turbo_ratio);
    EXPECT_EQ(cpu.GetTscMultiplier(), c.multiplier);

    machine().log().Clear();
    cpu.Update();
    for (const auto& a : machine().log().Entries({Tamber_Sim::AccessKind::kMsrRead})) EXPECT_NE(a.target, 0xCEu);
  }
}

TEST_F(IntelCpuTest, SingleCoreAndPackageIndex) {
  // With one core the names lose the "#n" suffix.
  Install(CpuPreset::kSkylake, CpuPresetOptions().WithCores(1));
  MakeGroup();
  EXPECT_EQ(Intel().GetCoreTemperatures()[0]->GetName(), "CPU Core");
  EXPECT_EQ(Intel().GetCoreClocks()[0]->GetName(), "CPU Core");
  EXPECT_EQ(Intel().GetCoreVoltages()[0]->GetName(), "CPU Core");
  Install(CpuPreset::kSkylake);
  MakeGroup();
  // The default Skylake preset puts the package sensor at index 4, again right after its core
  // sensors.
  EXPECT_EQ(Intel().GetPackageTemperature()->GetIndex(), 4);
}

TEST_F(IntelCpuTest, NehalemHasTemperaturesAndClocksButNoClockGenerator) {
  Install(CpuPreset::kNehalem);
  MakeGroup(10);
  IntelCPU& cpu = Intel();
  EXPECT_EQ(cpu.GetCoreTemperatures().size(), 4u);
  EXPECT_EQ(cpu.GetPackageTemperature(), nullptr);  // no package thermal management
  EXPECT_EQ(cpu.GetClock(), nullptr);
  const auto& active = cpu.GetSensors();
  // The core clocks are active even with no clock generator.
  for (const auto& clock : cpu.GetCoreClocks())
    EXPECT_NE(std::find(active.begin(), active.end(), clock.get()), active.end());
}

TEST_F(IntelCpuTest, UnknownMicroarchitecture) {
  // A family 6 model this code does not know (the 0xA7 of a newer desktop
  // part).
  Install(CpuPreset::kCoffeeLake);
  // Same two-step overwrite of leaf 1 EAX as in the platform-info test, giving a family 6 model
  // the classification does not know.
  machine().processors().cpuid_table().SetBits(1, 0, 0, 0xFFFFFFFF, false);
  machine().processors().cpuid_table().SetBits(1, 0, 0, 0xA0671, true);
  MakeGroup(5);
  IntelCPU& cpu = Intel();
  EXPECT_EQ(cpu.GetMicroarchitecture(), kUnknown);
  EXPECT_TRUE(cpu.GetCoreTemperatures().empty());
  EXPECT_EQ(cpu.GetPackageTemperature(), nullptr);
  EXPECT_EQ(cpu.GetClock(), nullptr);
  EXPECT_EQ(cpu.GetTscMultiplier(), 0.0);
  EXPECT_EQ(cpu.GetLithography(), 0u);
  // Only the voltage identifiers are active, and read 0.
  std::vector<std::string> expected;
  // Six voltage sensors are active, none of them temperatures or clocks.
  for (int i = 0; i < 6; ++i) expected.push_back("/intelcpu/0/voltage/" + std::to_string(i) + " CPU Core #" + std::to_string(i + 1));
  EXPECT_EQ(Describe(cpu.GetSensors()), expected);
  for (const auto& v : cpu.GetCoreVoltages()) EXPECT_EQ(v->GetValue(), 0.0f);
}

TEST_F(IntelCpuTest, WithoutTheDriver) {
  // CPUID still works; every MSR and PCI read fails.
  Tamber_Sim::InstallCpuPreset(machine(), CpuPreset::kCoffeeLake);
  // Removing the driver file makes Ring0::Open fail, so only CPUID-derived facts remain available.
  machine().driver_host().RemoveFile(Tamber_Sim::Machine::kDefaultDriverFile);
  ASSERT_FALSE(Ring0::Open());
  MakeGroup(5);
  IntelCPU& cpu = Intel();
  EXPECT_EQ(cpu.GetMicroarchitecture(), kCoffeeLake);
  // The hub id needs a PCI read, so it falls back to 0.
  EXPECT_EQ(cpu.GetHubId(), 0u);
  EXPECT_EQ(cpu.GetCoreCount(), 6);
  EXPECT_EQ(cpu.GetTdp(), 0u);
  EXPECT_EQ(cpu.GetTscMultiplier(), 0.0);
  EXPECT_EQ(cpu.GetRevision(), "");
  EXPECT_EQ(cpu.GetSocket(), "Unknown");
  EXPECT_EQ(cpu.IsTurboAvailable(), 1u);  // from CPUID leaf 6
  for (const auto& t : cpu.GetCoreTemperatures())
    EXPECT_EQ((*t->GetParameters())[0]->GetDefaultValue(), 100.0f);

  cpu.Update();
  for (const auto& t : cpu.GetCoreTemperatures()) EXPECT_EQ(t->GetMin(), 3.4e38f);  // never written
  // The package temperature reads 0, while the core sensors were never written at all.
  EXPECT_EQ(cpu.GetPackageTemperature()->GetValue(), 0.0f);
  for (const auto& v : cpu.GetCoreVoltages()) EXPECT_EQ(v->GetValue(), 0.0f);
  const auto& active = cpu.GetSensors();
  // Bus Speed stays inactive because the refresh could not reach the mailbox.
  EXPECT_EQ(std::find(active.begin(), active.end(), cpu.GetBusSpeed()), active.end());
  std::string report;
  cpu.GetReport(report);
  // No row for 0xCE appears under the first core's MSR table when every MSR read fails.
  EXPECT_EQ(report.find("MSR Core #1\n\n MSR       EDX       EAX\n 000000CE"), std::string::npos);
}

TEST_F(IntelCpuTest, ReportEndsWithMicroarchitectureAndMultiplier) {
  Install(CpuPreset::kCoffeeLake);
  // The value is chosen so that the report shows a multiplier of 36.
  machine().processors().DefineMsr(0xCE, Tamber_Sim::MsrScope::kPackage, 0x2400);
  MakeGroup();
  std::string report;
  Cpu().GetReport(report);
  const std::string tail = "Microarchitecture: Coffee Lake\nTime Stamp Counter Multiplier: 36\n\n";
  ASSERT_GE(report.size(), tail.size());
  // The report must end with these two lines followed by a blank line.
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  // rfind with position 0 returns 0 only when the report starts with the heading.
  EXPECT_EQ(report.rfind("Intel CPU\n\n", 0), 0u);
}

}  // namespace
}  // namespace Tamber::Testing

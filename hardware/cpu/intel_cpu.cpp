/*
 * Builds the Intel processor package object on top of GenericCPU. The constructor reads the core
 * count, microarchitecture, TjMax, revision, socket, TDP, ratio and turbo state through MSRs and
 * PCI config. It then creates the temperature, clock, voltage and control sensors and picks a
 * clock generator. Some reads that fail here are remembered, in unread_tjmax_ and the two unread
 * flags, so RereadTjMax and RereadPlatformInfo can fill them in later. Package-wide MSRs are read
 * on the first logical processor, and per-core ones on a processor the topology picks for that
 * core. The steps are ordered: the core count comes first, the microarchitecture comes before
 * TjMax and the sensors, and the board model comes before the controls and the clock.
 */
#include "hardware/cpu/intel_cpu.h"

#include <algorithm>

#include "common/text.h"
#include "hardware/clock/processor_clock.h"
#include "hardware/cpu/haswell_voltage.h"
#include "hardware/cpu/microarchitecture.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/parameter.h"
#include "hardware/smbios/smbios.h"

namespace Tamber_Hardware_CPU {
namespace {

using Tamber_Hardware::ParameterDescription;
using Tamber_Hardware::Sensor;
using Tamber_Hardware::SensorType;

// The MSRs the report dumps per core.
const std::vector<uint32_t> kReportMsrs = {0xCE,  0x194, 0x198, 0x199, 0x19C, 0x1A0, 0x1A2, 0x1AD, 0x1B1,
                                           0x606, 0x611, 0x614, 0x619, 0x620, 0x621, 0x639, 0x641};

// Used wherever a TjMax cannot be read, and for processors outside the known range.
constexpr float kDefaultTjMax = 100.0f;

// The core and package sensors use the same parameter names and differ only in their descriptions.
constexpr const char* kTjMaxName = "TjMax [°C]";
constexpr const char* kTSlopeName = "TSlope [°C]";
// The saved parameters believed: TjMax within what the processor's own 8-bit
// target field can hold, a slope that keeps the readings' direction and
// stays within 16 degrees per step.
constexpr float kLowestTjMax = 0.0f;
constexpr float kHighestTjMax = 255.0f;
constexpr float kLowestTSlope = 0.0f;
constexpr float kHighestTSlope = 16.0f;
constexpr const char* kCoreTjMaxDescription = "TjMax temperature of the core sensor.\nTemperature = TjMax - TSlope * Value.";
constexpr const char* kPackageTjMaxDescription =
    "TjMax temperature of the package sensor.\nTemperature = TjMax - TSlope * Value.";
constexpr const char* kTSlopeDescription =
    "Temperature slope of the digital thermal sensor.\nTemperature = TjMax - TSlope * Value.";

// Relies on Nehalem to Coffee Lake being contiguous in the enum. Processors outside that range get
// no temperature sensors, no active core clocks and a zero counter multiplier.
bool Known(Microarchitecture m) { return m >= kNehalem && m <= kCoffeeLake; }

}  // namespace

IntelCPU::IntelCPU(Tamber_Hardware::SMBIOS* smbios, uint32_t processor_index, const CoreList& cores,
                   Tamber_Hardware::ISettings* settings)
    : GenericCPU(processor_index, cores, settings), settings_(settings), smbios_(smbios) {
  // Comes first because core_count_ sizes the ratio array, the TjMax list and every per-core
  // sensor list.
  ReadCoreCount();
  oem_digit_ = smbios_ ? smbios_->GetOemDigit() : 0;
  per_core_ratio_mode_ = 0;
  msr_list_ = kReportMsrs;

  uint16_t hub = 0;
  // A failed read leaves the hub id at 0 for the classification.
  if (!Ring0::ReadPciConfigWord(kHubAddress, 0x02, &hub)) hub = 0;
  hub_id_ = hub;
  microarchitecture_ =
      ClassifyMicroarchitecture(family_, model_, stepping_, FirstThread().GetSignature(), hub_id_);
  // For an unknown microarchitecture every core gets the default, and nothing is queued for
  // rereading.
  std::vector<float> tjmax = Known(microarchitecture_)
                                 ? ReadTjMaxPerCore(&unread_tjmax_)
                                 : std::vector<float>(static_cast<size_t>(core_count_), kDefaultTjMax);
  lithography_ = MicroarchitectureLithography(microarchitecture_);
  IdentifyRevision();
  if (auto socket = FindSocket(microarchitecture_, FirstThread().GetSignature())) socket_ = *socket;
  ReadTdp();
  ReadRatioState();
  ReadTurboAvailability();
  ReadNonTurboRatio();

  CreateTemperatureSensors(tjmax);
  // Only a TjMax that some sensor takes as its default is read again.
  std::erase_if(unread_tjmax_, [this](size_t core) {
    // Drops cores that got no core sensor. Core 0 is kept while a package sensor exists, because
    // the package sensor also takes core 0's TjMax.
    return core >= core_temperatures_.size() && !(core == 0 && package_temperature_);
  });
  CreateClockAndVoltageSensors();
  board_model_ = smbios_ ? smbios_->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;
  CreateVoltageControls();
  ChooseClockGenerator();
  RestoreRingRatioAndTurbo();

  // On Skylake-X with board models 7 to 9, only the clock sensors are refreshed at the end; every
  // other case runs a full Update.
  const bool board_clock_chip = board_model_ >= 7 && board_model_ <= 9;
  if (microarchitecture_ == kSkylakeX && board_clock_chip)
    RefreshClockSensors();
  else
    Update();
}

IntelCPU::~IntelCPU() = default;

void IntelCPU::ReadCoreCount() {
  uint32_t eax = 0, edx = 0;
  const int32_t enumerated = static_cast<int32_t>(cores_.size());
  if (ReadPackageMsr(kMsrCoreThreadCount, &eax, &edx)) {
    // A register that reports no cores (seen under some hypervisors) says
    // nothing: the enumerated count stands.
    const int32_t reported = static_cast<int32_t>(eax >> 16);
    // The reported count comes from bits 31:16 and is capped by the enumerated cores: a register
    // saying 8 with 6 enumerated gives 6. A failed read keeps the enumerated count.
    if (reported > 0) core_count_ = std::min(reported, enumerated);
  }
  core_ratios_.assign(static_cast<size_t>(core_count_), 0);
}

std::vector<float> IntelCPU::ReadTjMaxPerCore(std::vector<size_t>* unread) const {
  std::vector<float> tjmax;
  // The list can be shorter than core_count_ when the topology knows fewer cores.
  const size_t count = std::min(static_cast<size_t>(core_count_), topology_.CoreCount());
  tjmax.reserve(count);
  for (size_t core = 0; core < count; ++core) {
    float value = kDefaultTjMax;
    // Each failed core keeps the default and is queued for RereadTjMax.
    if (!ReadTjMax(core, &value) && unread != nullptr) unread->push_back(core);
    tjmax.push_back(value);
  }
  return tjmax;
}

bool IntelCPU::ReadTjMax(size_t core, float* tjmax) const {
  // The cores array's order: sensor i takes the TjMax of the i-th core
  // there as its default.
  uint32_t eax = 0, edx = 0;
  if (!Ring0::ReadMsrOn(topology_.HashOrderFirstProcessor(core), kMsrTemperatureTarget, &eax, &edx)) return false;
  *tjmax = static_cast<float>(eax >> 16 & 0xFF);
  return true;
}

void IntelCPU::IdentifyRevision() {
  std::optional<uint8_t> host_revision;
  // Skylake to Kaby Lake-X need no host revision. For the others, a failed read of the host
  // bridge's revision byte (offset 0x08) returns early and leaves revision_ as it was.
  if (microarchitecture_ < kSkylake || microarchitecture_ > kKabyLakeX) {
    // The other processors' stepping names need the host bridge's revision;
    // without it the revision text stays as it is.
    uint32_t value = 0;
    if (!Ring0::ReadPciConfig(kHostBridgeAddress, 0x08, 1, &value)) return;
    host_revision = static_cast<uint8_t>(value);
  }
  if (auto name = FindSteppingName(microarchitecture_, FirstThread().GetSignature(), host_revision)) revision_ = *name;
}

void IntelCPU::ReadTdp() {
  uint32_t unit = 0, power = 0, edx = 0;
  if (!ReadPackageMsr(kMsrRaplPowerUnit, &unit, &edx) || !ReadPackageMsr(kMsrPackagePowerInfo, &power, &edx)) {
    tdp_ = 0;
    return;
  }
  // Power bits 14:0 are shifted right by the unit in bits 3:0: a power field of 760 with unit 3
  // gives 95 W. Either read failing gives 0.
  tdp_ = (power & 0x7FFF) >> (unit & 0xF);
}

void IntelCPU::ReadTurboAvailability() {
  uint32_t eax = 0, edx = 0;
  const bool by_cpuid = (FirstThread().Standard(6).eax >> 1 & 1) != 0;
  // Bit 38: turbo present but switched off.
  const bool switched_off = ReadPackageMsr(kMsrMiscEnable, &eax, &edx) && (edx >> 6 & 1) != 0;
  // Turbo counts as available when CPUID reports it or when the misc-enable MSR shows it switched
  // off.
  turbo_available_ = by_cpuid || switched_off ? 1 : 0;
}

void IntelCPU::ReadNonTurboRatio() {
  uint32_t eax = 0, edx = 0;
  // A failed read is recorded so that RereadPlatformInfo can fill the value in later.
  non_turbo_ratio_unread_ = !ReadPackageMsr(kMsrPlatformInfo, &eax, &edx);
  if (!non_turbo_ratio_unread_) max_non_turbo_ratio_ = eax >> 8 & 0xFF;
  // Processors this code does not know keep the multiplier 0: their clocks
  // are not computed.
  tsc_multiplier_ = 0;
  tsc_multiplier_unread_ = false;
  if (Known(microarchitecture_)) {
    tsc_multiplier_unread_ = !ReadPackageMsr(kMsrPlatformInfo, &eax, &edx);
    if (!tsc_multiplier_unread_) tsc_multiplier_ = static_cast<double>(eax >> 8 & 0xFF);
  }
}

// Nothing is read when no value is pending. A failed read leaves both flags set for the next call.
void IntelCPU::RereadPlatformInfo() {
  if (!non_turbo_ratio_unread_ && !tsc_multiplier_unread_) return;
  uint32_t eax = 0, edx = 0;
  if (!ReadPackageMsr(kMsrPlatformInfo, &eax, &edx)) return;
  const uint32_t ratio = eax >> 8 & 0xFF;
  if (non_turbo_ratio_unread_) max_non_turbo_ratio_ = ratio;
  if (tsc_multiplier_unread_) tsc_multiplier_ = static_cast<double>(ratio);
  non_turbo_ratio_unread_ = tsc_multiplier_unread_ = false;
}

void IntelCPU::RereadTjMax() {
  // Erasing from the list never allocates.
  std::erase_if(unread_tjmax_, [this](size_t core) {
    float tjmax = kDefaultTjMax;
    if (!ReadTjMax(core, &tjmax)) return false;
    TakeLateTjMax(core, tjmax);
    return true;
  });
}

// Only the first parameter, TjMax, gets the new default, and a sensor whose first parameter is not
// a Parameter is skipped. Core 0 also updates the package sensor and package_tjmax_.
void IntelCPU::TakeLateTjMax(size_t core, float tjmax) {
  auto take = [tjmax](Sensor& sensor) {
    if (auto* parameter = dynamic_cast<Tamber_Hardware::Parameter*>((*sensor.GetParameters())[0].get()))
      parameter->SetDefaultValue(tjmax);
  };
  if (core < core_temperatures_.size()) take(*core_temperatures_[core]);
  if (core == 0 && package_temperature_) {
    take(*package_temperature_);
    package_tjmax_ = tjmax;
  }
}

void IntelCPU::CreateTemperatureSensors(const std::vector<float>& tjmax) {
  if (!Known(microarchitecture_)) return;
  // Leaf 6 EAX bit 0 enables the per-core sensors and bit 6 the package sensor. The package sensor
  // takes index core_count_, just after the last core.
  const uint32_t leaf6 = FirstThread().Standard(6).eax;
  Tamber_Hardware::ISettings* settings = GetSettings();
  if (leaf6 & 1) {
    for (int32_t core = 0; core < core_count_; ++core) {
      std::vector<ParameterDescription> parameters = {
          ParameterDescription(kTjMaxName, kCoreTjMaxDescription, tjmax[static_cast<size_t>(core)], kLowestTjMax,
                               kHighestTjMax),
          ParameterDescription(kTSlopeName, kTSlopeDescription, 1.0f, kLowestTSlope, kHighestTSlope)};
      core_temperatures_.push_back(std::make_unique<Sensor>(CoreSensorName(core), core, SensorType::Temperature,
                                                            this, std::move(parameters), settings));
      ActivateSensor(core_temperatures_.back().get());
    }
  }
  if (leaf6 >> 6 & 1) {
    // Falls back to the default when no core TjMax was read.
    const float package_tjmax = tjmax.empty() ? kDefaultTjMax : tjmax[0];
    std::vector<ParameterDescription> parameters = {
        ParameterDescription(kTjMaxName, kPackageTjMaxDescription, package_tjmax, kLowestTjMax, kHighestTjMax),
        ParameterDescription(kTSlopeName, kTSlopeDescription, 1.0f, kLowestTSlope, kHighestTSlope)};
    package_temperature_ = std::make_unique<Sensor>("CPU Package", core_count_, SensorType::Temperature, this,
                                                    std::move(parameters), settings);
    ActivateSensor(package_temperature_.get());
    package_tjmax_ = package_tjmax;
  }
}

void IntelCPU::CreateClockAndVoltageSensors() {
  Tamber_Hardware::ISettings* settings = GetSettings();
  // The bus, uncore and DRAM clocks take indexes 0 to 2 and are not activated here. Core clocks
  // start at index 3.
  bus_speed_ = std::make_unique<Sensor>("Bus Speed", 0, SensorType::Clock, this, settings);
  uncore_frequency_ = std::make_unique<Sensor>("NB Frequency", 1, SensorType::Clock, this, settings);
  dram_frequency_ = std::make_unique<Sensor>("DRAM Frequency", 2, SensorType::Clock, this, settings);
  const bool clocks_active = HasTsc() && Known(microarchitecture_);
  for (int32_t core = 0; core < core_count_; ++core) {
    core_clocks_.push_back(std::make_unique<Sensor>(CoreSensorName(core), core + 3, SensorType::Clock, this, settings));
    if (clocks_active) ActivateSensor(core_clocks_.back().get());
  }
  // Core voltage sensors are always activated, whatever the microarchitecture.
  for (int32_t core = 0; core < core_count_; ++core) {
    core_voltages_.push_back(std::make_unique<Sensor>(CoreSensorName(core), core, SensorType::Voltage, this, settings));
    ActivateSensor(core_voltages_.back().get());
  }
}

void IntelCPU::CreateVoltageControls() {
  const std::vector<ProcessorControlRow> rows =
      ProcessorVoltageControlRows(microarchitecture_, board_model_, oem_digit_, core_count_, HasIntegratedGraphics());
  Tamber_Hardware::ISettings* settings = GetSettings();
  // A row without a control still becomes an active sensor, just without a HaswellVoltage.
  for (const ProcessorControlRow& row : rows) {
    auto sensor = std::make_unique<Sensor>(row.name, row.index, SensorType::Control, this, settings);
    if (row.has_control)
      sensor->SetControl(std::make_unique<HaswellVoltage>(*sensor, settings, row.plane, row.minimum_mv,
                                                          row.maximum_mv, row.step_mv, row.default_mv,
                                                          row.default_mode));
    voltage_controls_.push_back(std::move(sensor));
    ActivateSensor(voltage_controls_.back().get());
  }
}

void IntelCPU::ChooseClockGenerator() {
  clock_ = Tamber_ICCS::GetProcessorClockInstance(Tamber_ICCS::ChooseProcessorClock(microarchitecture_, board_model_),
                                                  microarchitecture_);
}

std::string IntelCPU::GetMicroarchitectureName() const { return MicroarchitectureName(microarchitecture_); }

// Appends the microarchitecture and counter multiplier after the generic report. The multiplier
// prints as 0 when it is unknown or unread.
void IntelCPU::GetReport(std::string& report) {
  GenericCPU::GetReport(report);
  report += "Microarchitecture: ";
  report += GetMicroarchitectureName();
  report += "\n";
  Tamber::Text::AppendFormat(report, "Time Stamp Counter Multiplier: %.0f\n", tsc_multiplier_);
  report += "\n";
}

bool IntelCPU::ReadCoreMsr(size_t core, uint32_t msr, uint32_t* eax, uint32_t* edx) const {
  // Cores beyond the topology fail without a driver call. This uses FirstProcessor, while TjMax
  // reads and report rows use HashOrderFirstProcessor.
  if (core >= topology_.CoreCount()) return false;
  return Ring0::ReadMsrOn(topology_.FirstProcessor(core), msr, eax, edx);
}

bool IntelCPU::ReadPackageMsr(uint32_t msr, uint32_t* eax, uint32_t* edx) const {
  // Package-wide MSRs are always read on the first logical processor of the first core.
  return Ring0::ReadMsrOn(FirstThread().GetThread(), msr, eax, edx);
}

}  // namespace Tamber_Hardware_CPU

/*
 * The CPU page fills its identification, cache and count texts once at initialisation. It takes
 * them from the profile's processor and mainboard and from CPUID of logical processor 0. A
 * one-second timer then refreshes the clocks, the multiplier and the core voltage. DoDataExchange
 * binds member strings to controls, so each fill ends in UpdateData(false). OnInitDialog must run
 * first: it collects sensors_, the core voltage sensor and cores_, which each tick relies on.
 * OnActivatePage stops the timer on deactivation and restarts it, with an immediate tick, on
 * reactivation.
 */
#include "app/cpu_page.h"

#include <memory>
#include <stdexcept>

#include "app/info_format.h"
#include "app/profile.h"
#include "app/tamber_app.h"
#include "board/mainboard/mainboard.h"
#include "common/text.h"
#include "hardware/cpu/cpuid.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/isensor.h"

using Tamber::Text::Format;
using Tamber_Hardware::ISensor;
using Tamber_Hardware::SensorType;

namespace {

// The control ids of template 201.
enum : int {
  // DoDataExchange binds 1101 to 1115 and 1120 to 1130 except 1116 to 1119, which are written
  // straight to their controls, so UpdateData never overwrites the logo, speeds or multiplier.
  IDC_NAME = 1101,
  IDC_CODE_NAME = 1102,
  IDC_TDP = 1103,
  IDC_PACKAGE = 1104,
  IDC_TECHNOLOGY = 1105,
  IDC_CORE_VOLTAGE = 1106,
  IDC_TJMAX = 1107,
  IDC_PROCESSOR_VERSION = 1108,
  IDC_FAMILY = 1109,
  IDC_MODEL = 1110,
  IDC_STEPPING = 1111,
  IDC_EXT_FAMILY = 1112,
  IDC_EXT_MODEL = 1113,
  IDC_REVISION = 1114,
  IDC_INSTRUCTIONS = 1115,
  IDC_LOGO = 1116,
  IDC_CORE_SPEED = 1117,
  IDC_MULTIPLIER = 1118,
  IDC_BUS_SPEED = 1119,
  IDC_L1_DATA = 1120,
  IDC_L1_DATA_WAYS = 1121,
  IDC_L1_INST = 1122,
  IDC_L1_INST_WAYS = 1123,
  IDC_L2 = 1124,
  IDC_L2_WAYS = 1125,
  IDC_L3 = 1126,
  IDC_L3_WAYS = 1127,
  IDC_SELECTION = 1128,
  IDC_CORES = 1129,
  IDC_THREADS = 1130,
};

// The sensor of the selected core has index selection + 3 (0 is the bus
// clock, 1 and 2 the ring and the package).
constexpr int kFirstCoreClockIndex = 3;

// Board models whose core voltage is the processor's own voltage sensor.
bool CoreVoltageFromProcessor(Tamber_Hardware::BoardModel model) { return model >= 18 && model <= 29; }

}  // namespace

// Passes null when there is no application object, which leaves the processor and board fields
// empty.
CCpu::CCpu() : CCpu(AfxGetTamberApp() ? AfxGetTamberApp()->GetProfileManager() : nullptr) {}

CCpu::CCpu(Orlo_Utility::CProfile* profile) : Dialog(IDD), profile_(profile) {
  // Only a GenericCPU is kept; any other processor type leaves processor_ null, so the processor
  // fields, counts and clocks stay empty.
  if (profile_) processor_ = dynamic_cast<Tamber_Hardware_CPU::GenericCPU*>(profile_->GetProcessor());
  OnTimer([this](unsigned) { OnTimerTick(); });
  OnActivate([this](int state) { OnActivatePage(state); });
  OnCtlColor([](Tamber_UI::CtlColor& color) {
    // Static controls with a real id get blue text; those with id -1 keep the default colour.
    if (color.kind == Tamber_UI::CTLCOLOR_STATIC && color.id != -1) color.SetTextColor(Tamber_UI::RGB(0, 0, 255));
  });
}

void CCpu::DoDataExchange(Tamber_UI::DataExchange& dx) {
  using Tamber_UI::DDX_Text;
  DDX_Text(dx, IDC_NAME, name_);
  DDX_Text(dx, IDC_CODE_NAME, code_name_);
  DDX_Text(dx, IDC_TDP, tdp_);
  DDX_Text(dx, IDC_PACKAGE, package_);
  DDX_Text(dx, IDC_TECHNOLOGY, technology_);
  DDX_Text(dx, IDC_CORE_VOLTAGE, core_voltage_);
  DDX_Text(dx, IDC_TJMAX, tjmax_);
  DDX_Text(dx, IDC_PROCESSOR_VERSION, processor_version_);
  DDX_Text(dx, IDC_FAMILY, family_);
  DDX_Text(dx, IDC_MODEL, model_);
  DDX_Text(dx, IDC_STEPPING, stepping_);
  DDX_Text(dx, IDC_EXT_FAMILY, ext_family_);
  DDX_Text(dx, IDC_EXT_MODEL, ext_model_);
  DDX_Text(dx, IDC_REVISION, revision_);
  DDX_Text(dx, IDC_INSTRUCTIONS, instructions_);
  DDX_Text(dx, IDC_L1_DATA, l1_data_);
  DDX_Text(dx, IDC_L1_DATA_WAYS, l1_data_ways_);
  DDX_Text(dx, IDC_L1_INST, l1_inst_);
  DDX_Text(dx, IDC_L1_INST_WAYS, l1_inst_ways_);
  DDX_Text(dx, IDC_L2, l2_);
  DDX_Text(dx, IDC_L2_WAYS, l2_ways_);
  DDX_Text(dx, IDC_L3, l3_);
  DDX_Text(dx, IDC_L3_WAYS, l3_ways_);
  Tamber_UI::DDX_CBIndex(dx, IDC_SELECTION, selection_);
  DDX_Text(dx, IDC_CORES, cores_);
  DDX_Text(dx, IDC_THREADS, threads_);
}

bool CCpu::OnInitDialog() {
  Dialog::OnInitDialog();

  // Family, model and stepping of logical processor 0.
  try {
    // Family is shown in decimal, model and stepping in hexadecimal.
    const Tamber_Hardware_CPU::CPUID cpuid(0);
    family_ = Format("%d", static_cast<int>(cpuid.GetFamily()));
    ext_family_ = Format("%d", static_cast<int>(cpuid.GetFamilyExtended()));
    model_ = Format("%X", cpuid.GetModel());
    ext_model_ = Format("%X", cpuid.GetModelExtended());
    stepping_ = Format("%X", cpuid.GetStepping());
  } catch (const std::invalid_argument&) {
    // No CPUID on processor 0: the fields stay empty.
  }

  if (profile_) mainboard_ = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(profile_->GetMainboard());
  // Set before FindCoreVoltageSensor, which chooses its source by this model: the Mainboard's
  // model first, then the profile's, else not recognised.
  board_model_ = mainboard_ ? mainboard_->GetBoardModel()
                            : (profile_ ? profile_->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised);
  if (mainboard_) {
    package_ = mainboard_->GetSocketName();
    processor_version_ = mainboard_->GetProcessorName();
  }
  // The processor's own socket fills in when no mainboard is known or the board reports "Unknown".
  if (processor_ && (!mainboard_ || package_ == "Unknown")) package_ = processor_->GetSocket();

  if (processor_) {
    sensors_ = processor_->GetSensors();
    FindCoreVoltageSensor();
    FillIdentification();
    FillCaches();
    cores_ = processor_->GetCoreCount();
    // Threads are cores times the entries of the first core; e.g. 6 cores with 2 entries each give
    // 12.
    threads_ = cores_ * static_cast<int>(processor_->GetCores().front().size());
  }

  const Tamber_UI::Control selection = GetDlgItem(IDC_SELECTION);
  // One entry per core, from "Processor #1"; selection 0 picks the first, -1 none when there are
  // no cores.
  for (int core = 1; core <= cores_; ++core) selection.AddString(Format("Processor #%d", core));
  selection_ = cores_ > 0 ? 0 : -1;

  UpdateData(false);
  // OnActivatePage starts a timer only while timer_ is 0, so this one is not doubled by a later
  // activation.
  timer_ = SetTimer(kTimer, kPeriodMs);
  return true;
}

void CCpu::FindCoreVoltageSensor() {
  core_voltage_sensor_ = nullptr;
  // These boards take the processor's first voltage sensor and never search the mainboard; a null
  // result leaves each tick reading the MSR instead.
  if (CoreVoltageFromProcessor(board_model_)) {
    for (ISensor* sensor : sensors_) {
      if (sensor->GetSensorType() == SensorType::Voltage) {
        core_voltage_sensor_ = sensor;
        return;
      }
    }
    return;
  }
  if (!mainboard_) return;
  for (Tamber_Hardware::IHardware* hardware : mainboard_->GetSubHardware()) {
    for (ISensor* sensor : hardware->GetSensors()) {
      if (sensor->GetSensorType() == SensorType::Voltage && sensor->GetName() == "CPU Vcore") {
        core_voltage_sensor_ = sensor;
        return;
      }
    }
  }
}

void CCpu::FillIdentification() {
  const std::string reported = processor_->GetName();
  name_ = Tamber_GUI::DisplayedProcessorName(reported);
  if (const int logo = Tamber_GUI::ProcessorLogoFor(name_, reported, processor_->GetMicroarchitecture()); logo != 0)
    GetDlgItem(IDC_LOGO).SetBitmap(logo);

  code_name_ = processor_->GetMicroarchitectureName();
  revision_ = processor_->GetRevision();
  tdp_ = Format("%d W", static_cast<int>(processor_->GetTdp()));
  technology_ = Tamber_GUI::FormatLithography(processor_->GetLithography());
  tjmax_ = Format("%.1f °C", static_cast<double>(processor_->GetTjMax()));
  Tamber_Hardware_CPU::CPUID& first = *processor_->GetCores().front().front();
  // Built once per snapshot: building again would repeat every name.
  instructions_ = first.GetFeatureString().empty() ? first.BuildFeatureString() : first.GetFeatureString();
}

void CCpu::FillCaches() {
  Tamber_Hardware_CPU::CPUID& first = *processor_->GetCores().front().front();
  const int cores = processor_->GetCoreCount();
  for (const Tamber_Hardware_CPU::CacheParameters& cache : first.BuildCacheParameters()) {
    // EAX bits 5 to 7 give the level, bits 0 to 4 the type; EBX holds ways, partitions and line
    // size, each stored minus one, and ECX the sets minus one.
    const uint32_t level = cache.Eax() >> 5 & 0x7;
    const uint32_t type = cache.Eax() & 0x1F;
    const uint32_t ways = (cache.Ebx() >> 22) + 1;
    // E.g. 8 ways, 1 partition, 64-byte lines and 64 sets give 8 x 1 x 64 x 64 = 32768 bytes,
    // computed in 64 bits.
    const uint64_t size = uint64_t{ways} * ((cache.Ebx() >> 12 & 0x3FF) + 1) * ((cache.Ebx() & 0xFFF) + 1) *
                          (uint64_t{cache.Ecx()} + 1);
    const std::string per_core = Format("%d x %s", cores, Tamber_GUI::FormatCacheSize(size).c_str());
    const std::string way_text = Format("%d-way", static_cast<int>(ways));
    // Level-1 entries of other types and levels above 3 are ignored; L3 is shown as one size,
    // without the core count.
    if (level == 1 && type == 1) {
      l1_data_ = per_core;
      l1_data_ways_ = way_text;
    } else if (level == 1 && type == 2) {
      l1_inst_ = per_core;
      l1_inst_ways_ = way_text;
    } else if (level == 2) {
      l2_ = per_core;
      l2_ways_ = way_text;
    } else if (level == 3) {
      l3_ = Tamber_GUI::FormatCacheSize(size);
      l3_ways_ = way_text;
    }
  }
}

void CCpu::TakeBusClock(const ISensor& sensor) {
  // Stored even when 0, which then stops core speed and multiplier updates in OnTimerTick until a
  // non-zero bus clock arrives.
  bus_clock_ = sensor.GetValue();
  if (bus_clock_ != 0.0f)
    SetDlgItemText(IDC_BUS_SPEED, Format("%.2f MHz", static_cast<double>(bus_clock_)));
}

void CCpu::OnTimerTick() {
  // The combo box's own selection picks the core, since selection_ is never read back from the
  // control.
  const int selected = GetDlgItem(IDC_SELECTION).GetCurSel();
  for (ISensor* sensor : sensors_) {
    if (sensor->GetSensorType() != SensorType::Clock) continue;
    const int index = sensor->GetIndex();
    if (index == 0) {
      TakeBusClock(*sensor);
    } else if (index == selected + kFirstCoreClockIndex) {
      const float core = sensor->GetValue();
      // A zero clock leaves the previous speed and multiplier texts shown.
      if (bus_clock_ == 0.0f || core == 0.0f) continue;
      SetDlgItemText(IDC_CORE_SPEED, Format("%.2f MHz", static_cast<double>(core)));
      // The presets stay unless GetRatioLimits writes other values.
      uint32_t minimum = kPresetMinimumRatio;
      uint32_t maximum = kPresetMaximumRatio;
      uint32_t one_core = 0;
      processor_->GetRatioLimits(&minimum, &maximum, &one_core);
      const MultiplierInputs inputs{core, bus_clock_, minimum, maximum};
      // The first pass always formats, as multiplier_shown_ starts empty.
      if (inputs == multiplier_shown_) continue;
      multiplier_shown_ = inputs;
      SetDlgItemText(IDC_MULTIPLIER, Tamber_GUI::FormatMultiplier(core, bus_clock_, minimum, maximum));
    }
  }

  // Without a sensor the voltage is read from the MSR each tick; a failed read leaves the last
  // text shown.
  if (core_voltage_sensor_) {
    core_voltage_ = Format("%.3f V", static_cast<double>(core_voltage_sensor_->GetValue()));
  } else {
    uint32_t low = 0;
    uint32_t high = 0;
    if (Ring0::ReadMsr(0x198, &low, &high)) core_voltage_ = Format("%.3f V", static_cast<double>(high) / 8192.0);
  }
  // The core voltage reaches its control here, with every other bound field.
  UpdateData(false);
}

void CCpu::OnActivatePage(int state) {
  // The bus clock is refreshed first so the immediate tick uses a current value even for core
  // sensors listed before it.
  if (state == Tamber_UI::WA_ACTIVE && timer_ == 0) {
    for (ISensor* sensor : sensors_) {
      if (sensor->GetSensorType() == SensorType::Clock && sensor->GetIndex() == 0) {
        TakeBusClock(*sensor);
        break;
      }
    }
    OnTimerTick();
    timer_ = SetTimer(kTimer, kPeriodMs);
  } else if (state == Tamber_UI::WA_INACTIVE) {
    // Any other state leaves the timer as it is.
    if (timer_ != 0) KillTimer(timer_);
    timer_ = 0;
  }
}

// The Intel processor's once-a-second refresh.
#include <algorithm>

#include "hardware/cpu/affinity_scope.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/driver/oc_mailbox.h"
#include "hardware/driver/ring0.h"
#include "platform/platform.h"

namespace Tamber_Hardware_CPU {
namespace {

bool BoardClockChip(Tamber_Hardware::BoardModel board) { return board >= 7 && board <= 9; }

// Processors whose base clock the overclocking mailbox reports.
bool BaseClockFromMailbox(Microarchitecture m) {
  return m == kSkylake || m == kKabyLake || m == kKabyLakeX || m == kCoffeeLake;
}

}  // namespace

float IntelCPU::Temperature(const Tamber_Hardware::Sensor& sensor, uint32_t eax) {
  const Tamber_Hardware::ParameterArray& parameters = *sensor.GetParameters();
  const float tjmax = parameters[0]->GetValue();
  const float tslope = parameters[1]->GetValue();
  return tjmax - tslope * static_cast<float>(eax >> 16 & 0x7F);
}

bool IntelCPU::ReadClockGenerator(float* bus) const {
  if (clock_ == nullptr) return false;
  Tamber_ICCS::ClockSettings settings;
  if (clock_->GetFrequency(Tamber_ICCS::kUsageBaseClock, &settings) != Tamber_ICCS::kClockOk) return false;
  *bus = static_cast<float>(settings.frequency) * clock_->GetStrapRatio() / 1000000.0f;
  return true;
}

float IntelCPU::MeasuredBusClock() const {
  if (!(tsc_multiplier_ > 0)) return 0;
  return static_cast<float>(GetTscFrequency() / tsc_multiplier_);
}

void IntelCPU::Update() {
  GenericCPU::Update();
  RereadPlatformInfo();
  RereadTjMax();
  UpdateTemperatures();
  UpdateClocks();
  UpdateVoltages();
}

void IntelCPU::UpdateTemperatures() {
  for (size_t core = 0; core < core_temperatures_.size(); ++core) {
    uint32_t eax = 0, edx = 0;
    if (!ReadCoreMsr(core, kMsrThermStatus, &eax, &edx)) continue;  // the sensor keeps its value
    Tamber_Hardware::Sensor& sensor = *core_temperatures_[core];
    sensor.SetValue((eax & 0x80000000u) != 0 ? Temperature(sensor, eax) : 0.0f);
  }
  if (package_temperature_) {
    uint32_t eax = 0, edx = 0;
    const bool read = ReadPackageMsr(kMsrPackageThermStatus, &eax, &edx);
    package_temperature_->SetValue(read ? Temperature(*package_temperature_, eax) : 0.0f);
  }
}

void IntelCPU::UpdateClocks() {
  if (microarchitecture_ == kSkylakeX && BoardClockChip(board_model_)) {
    // The clock sensors are the clock-only refresh's; it is made again
    // while its last run was incomplete, each time after twice as many
    // ticks as the last, so a clock chip that does not answer costs one
    // failed ask now and then rather than every second.
    if (!clock_sensors_incomplete_ || --clock_retry_countdown_ > 0) return;
    RefreshClockSensors();
    if (clock_sensors_incomplete_) {
      clock_retry_interval_ = std::min(clock_retry_interval_ * 2, kMaxClockRetryInterval);
      clock_retry_countdown_ = clock_retry_interval_;
    }
    return;
  }
  if (!HasTsc() || !(tsc_multiplier_ > 0)) return;
  const float tsc_mhz = static_cast<float>(GetTscFrequency());
  float bus = 0;
  const bool from_mailbox = BaseClockFromMailbox(microarchitecture_);
  // A clock generator that failed is not asked again in the same pass: each
  // failed ask can cost a bus wait.
  bool ask_generator = true;
  for (size_t core = 0; core < core_clocks_.size(); ++core) {
    Tamber_Hardware::Sensor& sensor = *core_clocks_[core];
    uint32_t eax = 0, edx = 0;
    if (from_mailbox) {
      // The mailbox transaction must stay on one processor: the status and
      // the base clock are read there, pinned.
      ThreadAffinityScope pin(topology_.CoreMask(core));
      if (!pin.ok() || !Ring0::ReadMsr(kMsrPerfStatus, &eax, &edx)) {
        sensor.SetValue(tsc_mhz);
        continue;
      }
      // A failed read keeps the previous core's base clock.
      uint32_t khz = 0;
      if (Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &khz)) bus = static_cast<float>(khz) / 1000.0f;
    } else {
      if (!ReadCoreMsr(core, kMsrPerfStatus, &eax, &edx)) {
        sensor.SetValue(tsc_mhz);
        continue;
      }
      if (ask_generator) ask_generator = ReadClockGenerator(&bus);
    }
    // No base clock from anywhere (no generator for this board or
    // generation, no clock library, a failed read): the counter's measured
    // frequency over the multiplier, so no running core shows 0 MHz.
    if (!(bus > 0)) bus = MeasuredBusClock();
    const uint32_t ratio = microarchitecture_ == kNehalem ? (eax & 0xFF) : (eax >> 8 & 0xFF);
    sensor.SetValue(static_cast<float>(ratio) * bus);
  }
  PublishBusClock(bus, kMsrUncorePerfStatus);
}

bool IntelCPU::PublishBusClock(float bus, uint32_t uncore_msr) {
  if (!(bus > 0)) return false;
  bus_speed_->SetValue(bus);
  ActivateSensor(bus_speed_.get());
  uint32_t eax = 0, edx = 0;
  if (!ReadPackageMsr(uncore_msr, &eax, &edx)) return false;
  uncore_frequency_->SetValue(static_cast<float>(eax & 0x7F) * bus);
  ActivateSensor(uncore_frequency_.get());
  return true;
}

void IntelCPU::UpdateVoltages() {
  const bool has_vid = microarchitecture_ >= kSandyBridge && microarchitecture_ <= kCoffeeLake;
  for (size_t core = 0; core < core_voltages_.size(); ++core) {
    Tamber_Platform::Time().Sleep(1);
    uint32_t eax = 0, edx = 0;
    float volts = 0;
    if (ReadCoreMsr(core, kMsrPerfStatus, &eax, &edx) && has_vid) volts = static_cast<float>(edx & 0xFFFF) / 8192.0f;
    core_voltages_[core]->SetValue(volts);
  }
}

void IntelCPU::RefreshClockSensors() {
  clock_sensors_incomplete_ = false;
  if (board_model_ == 2 || !HasTsc() || core_clocks_.empty()) return;
  // A multiplier not read yet may still come (the refresh reads it again).
  clock_sensors_incomplete_ = !(tsc_multiplier_ > 0);
  if (clock_sensors_incomplete_) return;
  const float tsc_mhz = static_cast<float>(GetTscFrequency());
  // A core whose ratio is below every cached ratio has not risen to its
  // turbo ratio yet; polling it keeps it busy until it does.
  auto below_every_cached = [this](uint32_t ratio) {
    return !core_ratios_.empty() &&
           std::all_of(core_ratios_.begin(), core_ratios_.end(),
                       [ratio](int32_t cached) { return static_cast<int64_t>(ratio) < cached; });
  };
  float bus = 0;
  bool ask_generator = true;  // as in UpdateClocks: one failed ask a pass
  for (size_t core = 0; core < core_clocks_.size(); ++core) {
    Tamber_Hardware::Sensor& sensor = *core_clocks_[core];
    bool read = false;
    uint32_t ratio = 0;
    for (int reads = 0; reads <= kMaxClockRereads; ++reads) {
      uint32_t eax = 0, edx = 0;
      read = ReadCoreMsr(core, kMsrPerfStatus, &eax, &edx);
      if (!read) break;
      ratio = eax >> 8 & 0xFF;
      if (!below_every_cached(ratio)) break;
    }
    if (!read) {
      sensor.SetValue(tsc_mhz);
      clock_sensors_incomplete_ = true;
      continue;
    }
    // After the last re-read the clock shows the last ratio read.
    if (ask_generator && !ReadClockGenerator(&bus)) {
      ask_generator = false;
      clock_sensors_incomplete_ = true;
    }
    if (!(bus > 0)) bus = MeasuredBusClock();
    sensor.SetValue(static_cast<float>(ratio) * bus);
  }
  if (!PublishBusClock(bus, kMsrRingRatioLimit)) clock_sensors_incomplete_ = true;
  if (!clock_sensors_incomplete_) {
    // Complete: should a later one fail, the regular refresh tries again a
    // tick later.
    clock_retry_interval_ = 1;
    clock_retry_countdown_ = 1;
  }
}

}  // namespace Tamber_Hardware_CPU

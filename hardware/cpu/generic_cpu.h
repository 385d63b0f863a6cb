#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/cpu/core_topology.h"
#include "hardware/cpu/cpuid.h"
#include "hardware/model/hardware.h"
#include "hardware/types.h"

namespace Tamber_Hardware_CPU {

// Up to `core_count` active cores may run at `ratio` (Skylake-X turbo
// groups).
struct TurboGroup {
  int32_t ratio = 0;
  int32_t core_count = 0;
};
using TurboGroups = std::array<TurboGroup, 8>;

// The hardware object of one processor package. The processor group makes
// one for each package whose first logical processor is not an Intel one;
// IntelCPU derives from it. The processor operations (GetMicroarchitectureName
// to GetMsrList) are what the pages and the voltage sets call on whatever
// processor the model holds: here each answers with a neutral default, and
// the Intel processor overrides them. A generic processor has no sensors.
class GenericCPU : public Tamber_Hardware::Hardware {
 public:
  // `cores` (owned by the processor group, which outlives this object) must
  // hold at least one core with at least one snapshot; otherwise
  // std::invalid_argument.
  GenericCPU(uint32_t processor_index, const CoreList& cores, Tamber_Hardware::ISettings* settings);
  ~GenericCPU() override = default;

  // /intelcpu/N for vendor 1, /genericcpu/N for any other vendor.
  static Tamber_Hardware::Identifier MakeIdentifier(uint32_t vendor, uint32_t index);

  // IHardware.
  void GetReport(std::string& report) override;
  // The cleaned brand of the first logical processor (a name stored with
  // SetName does not change it).
  std::string GetName() const override;
  Tamber_Hardware::HardwareType GetHardwareType() const override { return Tamber_Hardware::HardwareType::CPU; }
  // Measures the time-stamp-counter frequency.
  void Update() override;

  // Processor operations.
  virtual std::string GetMicroarchitectureName() const;
  virtual Microarchitecture GetMicroarchitecture() const;
  virtual const std::string& GetSocket() const;
  virtual uint32_t GetLithography() const;  // picometres
  virtual const std::string& GetRevision() const;
  virtual uint32_t GetTdp() const;  // W
  // The same array every time; the caller may change its elements.
  virtual std::vector<int32_t>& GetCoreRatios(Tamber_Hardware::ValueSource source);
  virtual bool SetCoreRatios(uint32_t skip_refresh, const TurboGroups* groups);
  virtual uint32_t GetOrloTamberRatio(Tamber_Hardware::ValueSource source);
  virtual bool SetOrloTamberRatio(uint32_t ratio);
  virtual uint32_t GetRingRatio(Tamber_Hardware::ValueSource source);
  virtual bool SetRingRatio(uint32_t ratio);
  // Outputs are left untouched on false. Where a processor reports no
  // limits, ratios are held to the preset range below (the Overclocking
  // page's sliders start with it too).
  static constexpr uint32_t kPresetRatioMinimum = 8;
  static constexpr uint32_t kPresetRatioMaximum = 80;
  virtual bool GetRatioLimits(uint32_t* minimum, uint32_t* maximum, uint32_t* one_core_limit);
  virtual uint32_t GetTurboMode(Tamber_Hardware::ValueSource source);
  virtual bool SetTurboMode(uint32_t on);
  virtual bool GetCurrentLimit(uint32_t* milliamperes, uint32_t* locked);
  virtual bool SetCurrentLimit(uint32_t milliamperes);
  virtual bool GetPowerLimit1(uint32_t* watts, uint32_t* enabled);
  virtual bool SetPowerLimit1(uint32_t watts, int32_t enable);
  virtual bool GetPowerLimit2(uint32_t* watts, uint32_t* enabled);
  virtual bool SetPowerLimit2(uint32_t watts, int32_t enable);
  // The MSRs the report dumps per core; null for none.
  virtual const std::vector<uint32_t>* GetMsrList() const;

  // Fields other parts read.
  const CoreList& GetCores() const { return cores_; }
  const CoreTopology& GetTopology() const { return topology_; }
  int32_t GetCoreCount() const { return core_count_; }
  float GetTjMax() const { return package_tjmax_; }
  uint32_t IsOrloTamberRatioAvailable() const { return all_core_ratio_available_; }
  uint32_t IsTurboAvailable() const { return turbo_available_; }
  uint32_t GetMaxNonTurboRatio() const { return max_non_turbo_ratio_; }
  double GetTscFrequency() const { return tsc_frequency_; }
  CpuVendor GetVendor() const { return vendor_; }
  uint32_t GetProcessorIndex() const { return processor_index_; }
  bool HasMsr() const { return has_msr_ != 0; }
  bool HasTsc() const { return has_tsc_ != 0; }
  bool HasInvariantTsc() const { return invariant_tsc_ != 0; }

  // "CPU Core" for a single core, otherwise "CPU Core #n" with n = index + 1.
  std::string CoreSensorName(int32_t core_index) const;

 protected:
  // The first snapshot of the first core.
  const CPUID& FirstThread() const { return *cores_.front().front(); }

  // One report row: the MSR read on `processor`; nothing when the thread
  // cannot be pinned there or the read fails.
  static void AppendMsrRow(std::string& report, uint32_t msr, uint32_t processor);

  // Fields the Intel processor fills.
  const CoreList& cores_;
  CoreTopology topology_;
  uint32_t family_;
  uint32_t model_;
  uint32_t stepping_;
  std::string revision_;
  uint32_t tdp_ = 0;
  std::vector<int32_t> core_ratios_;
  uint32_t all_core_ratio_available_ = 0;
  uint32_t all_core_ratio_ = 0;
  uint32_t ring_ratio_ = 0;
  uint32_t turbo_available_ = 0;
  uint32_t turbo_mode_ = 0;
  int32_t core_count_;
  float package_tjmax_ = 100.0f;
  std::string socket_ = "Unknown";
  uint32_t max_non_turbo_ratio_ = 0;

 private:
  uint64_t last_tsc_ = 0;
  int64_t last_counter_ = 0;
  double tsc_frequency_ = 0;  // MHz
  CpuVendor vendor_;
  uint32_t processor_index_;
  uint32_t has_msr_;
  uint32_t has_tsc_;
  uint32_t invariant_tsc_;
};

}  // namespace Tamber_Hardware_CPU

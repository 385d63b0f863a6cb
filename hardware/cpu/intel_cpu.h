#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hardware/clock/iclock.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/model/sensor.h"
#include "hardware/types.h"

namespace Tamber_Hardware {
class SMBIOS;
}

namespace Tamber_Hardware_CPU {

// MSRs the Intel processor reads.
inline constexpr uint32_t kMsrCoreThreadCount = 0x35;
inline constexpr uint32_t kMsrPlatformInfo = 0xCE;
inline constexpr uint32_t kMsrPerfStatus = 0x198;
inline constexpr uint32_t kMsrPerfControl = 0x199;
inline constexpr uint32_t kMsrThermStatus = 0x19C;
inline constexpr uint32_t kMsrMiscEnable = 0x1A0;
inline constexpr uint32_t kMsrTemperatureTarget = 0x1A2;
inline constexpr uint32_t kMsrTurboRatioLimit = 0x1AD;
inline constexpr uint32_t kMsrTurboRatioLimit1 = 0x1AE;
inline constexpr uint32_t kMsrTurboRatioLimit2 = 0x1AF;
inline constexpr uint32_t kMsrPackageThermStatus = 0x1B1;
inline constexpr uint32_t kMsrCurrentConfig = 0x601;
inline constexpr uint32_t kMsrRaplPowerUnit = 0x606;
inline constexpr uint32_t kMsrPackagePowerLimit = 0x610;
inline constexpr uint32_t kMsrPackagePowerInfo = 0x614;
inline constexpr uint32_t kMsrRingRatioLimit = 0x620;
inline constexpr uint32_t kMsrUncorePerfStatus = 0x621;

// PCI addresses (bus << 8 | device << 3 | function) the processor reads.
inline constexpr uint32_t kHostBridgeAddress = 0x0000;  // 0:0.0
inline constexpr uint32_t kHubAddress = 0x00F8;         // 0:31.0
inline constexpr uint32_t kAllCoreRatioAddress = 0xFF50;  // 0xFF:10.0, register 0xD8
inline constexpr uint32_t kAllCoreRatioRegister = 0xD8;
inline constexpr uint32_t kMchBarAllCoreRatio = 0x5990;   // offset in MCHBAR (Haswell)
// Haswell-E keeps copies of the power and current limits at 0xFF:30.0.
inline constexpr uint32_t kPowerControlAddress = 0xFFF0;
inline constexpr uint32_t kPowerLimitLowCopy = 0xE8;
inline constexpr uint32_t kPowerLimitHighCopy = 0xEC;
inline constexpr uint32_t kCurrentConfigCopy = 0xF8;

// The hardware object of one Intel processor package: identification
// (microarchitecture, lithography, stepping name, socket, TDP, TjMax of each
// core), the temperature, clock and voltage-identifier sensors, the clock
// generator that gives the base clock, and the refresh.
//
// Per-core work addresses the cores through the topology view (GetTopology):
// sensor i and its ratio belong to the package's i-th core by core id; the
// TjMax default sensor i receives is read on the i-th core of the cores
// array. Per-core and package reads go to the processor's registers without
// moving the thread where the platform allows it (Ring0::ReadMsrOn).
class IntelCPU : public GenericCPU {
 public:
  // Re-reads of one core in RefreshClockSensors while its ratio is below
  // every cached per-core ratio.
  static constexpr int kMaxClockRereads = 10;
  // The longest interval, in regular refreshes, between two tries of an
  // incomplete clock-only refresh.
  static constexpr int kMaxClockRetryInterval = 64;

  // `smbios` may be null (no tables): board model 36 and OEM digit 0.
  IntelCPU(Tamber_Hardware::SMBIOS* smbios, uint32_t processor_index, const CoreList& cores,
           Tamber_Hardware::ISettings* settings);
  ~IntelCPU() override;

  void GetReport(std::string& report) override;
  // Time-stamp counter, core and package temperatures, clocks, voltage
  // identifiers.
  void Update() override;
  // Only the clock sensors, with the base clock from the clock generator and
  // the uncore clock from the ring ratio limit.
  void RefreshClockSensors();

  std::string GetMicroarchitectureName() const override;
  Microarchitecture GetMicroarchitecture() const override { return microarchitecture_; }
  uint32_t GetLithography() const override { return lithography_; }
  uint32_t GetTdp() const override { return tdp_; }
  const std::vector<uint32_t>* GetMsrList() const override { return &msr_list_; }

  // Ratios and turbo (intel_cpu_ratios.cpp). Every Set saves its value first
  // and keeps it when the hardware refuses; a value that does not fit its
  // register field is refused with nothing saved or written.
  std::vector<int32_t>& GetCoreRatios(Tamber_Hardware::ValueSource source) override;
  bool SetCoreRatios(uint32_t skip_refresh, const TurboGroups* groups) override;
  uint32_t GetOrloTamberRatio(Tamber_Hardware::ValueSource source) override;
  bool SetOrloTamberRatio(uint32_t ratio) override;
  uint32_t GetRingRatio(Tamber_Hardware::ValueSource source) override;
  bool SetRingRatio(uint32_t ratio) override;
  bool GetRatioLimits(uint32_t* minimum, uint32_t* maximum, uint32_t* one_core_limit) override;
  uint32_t GetTurboMode(Tamber_Hardware::ValueSource source) override;
  bool SetTurboMode(uint32_t on) override;

  // Current and power limits (intel_cpu_limits.cpp); every Get reads the
  // hardware.
  bool GetCurrentLimit(uint32_t* milliamperes, uint32_t* locked) override;
  bool SetCurrentLimit(uint32_t milliamperes) override;
  bool GetPowerLimit1(uint32_t* watts, uint32_t* enabled) override;
  bool SetPowerLimit1(uint32_t watts, int32_t enable) override;
  bool GetPowerLimit2(uint32_t* watts, uint32_t* enabled) override;
  bool SetPowerLimit2(uint32_t watts, int32_t enable) override;

  // Broadwell-E: one short-lived worker per core, pinned to the core's first
  // logical processor, raises the core's ratio limit to 80 through the
  // mailbox. Waits (bounded) for the workers it started; true only when every
  // core's worker was started, ended in time and had its request answered.
  // A worker still running after its wait is waited for again before this
  // processor's next mailbox transaction on its processor.
  bool StartRatioLimitThreads();
  // A worker's body, on the processor it runs on: that core's ratio limit
  // goes to 80. True when the mailbox took the request.
  static bool RatioLimitThreadProc();
  // How long a mailbox transaction waits for a worker on its processor;
  // when the worker is still running then, the transaction is not issued and
  // its operation fails.
  static constexpr int kRatioWorkerWaitMs = 2000;
  static void SetRatioWorkerWaitForTesting(int milliseconds);
  // Workers still running after their bounded wait.
  size_t PendingRatioWorkers();

  // TjMax of each core (°C), read on the core's first logical processor;
  // 100 where it cannot be read, and that core's index added to `unread`
  // when one is given.
  std::vector<float> ReadTjMaxPerCore(std::vector<size_t>* unread = nullptr) const;

  // Fields the other processor operations use.
  const std::vector<std::unique_ptr<Tamber_Hardware::Sensor>>& GetCoreTemperatures() const { return core_temperatures_; }
  Tamber_Hardware::Sensor* GetPackageTemperature() const { return package_temperature_.get(); }
  const std::vector<std::unique_ptr<Tamber_Hardware::Sensor>>& GetCoreClocks() const { return core_clocks_; }
  Tamber_Hardware::Sensor* GetBusSpeed() const { return bus_speed_.get(); }
  Tamber_Hardware::Sensor* GetUncoreFrequency() const { return uncore_frequency_.get(); }
  Tamber_Hardware::Sensor* GetDramFrequency() const { return dram_frequency_.get(); }
  const std::vector<std::unique_ptr<Tamber_Hardware::Sensor>>& GetCoreVoltages() const { return core_voltages_; }
  const std::vector<std::unique_ptr<Tamber_Hardware::Sensor>>& GetVoltageControls() const { return voltage_controls_; }
  Tamber_ICCS::IClock* GetClock() const { return clock_; }
  Tamber_Hardware::ISettings* GetSettingsStore() const { return settings_; }
  Tamber_Hardware::SMBIOS* GetSmbios() const { return smbios_; }
  uint32_t GetPerCoreRatioMode() const { return per_core_ratio_mode_; }
  uint32_t GetOemDigit() const { return oem_digit_; }
  Tamber_Hardware::BoardModel GetBoardModel() const { return board_model_; }
  double GetTscMultiplier() const { return tsc_multiplier_; }
  uint16_t GetHubId() const { return hub_id_; }

 private:
  // Construction steps.
  void ReadCoreCount();
  void IdentifyRevision();
  void ReadTdp();
  void ReadRatioState();
  void ReadTurboAvailability();
  void ReadNonTurboRatio();
  void CreateTemperatureSensors(const std::vector<float>& tjmax);
  void CreateClockAndVoltageSensors();
  void CreateVoltageControls();
  void ChooseClockGenerator();
  void RestoreRingRatioAndTurbo();

  // Ratio steps (intel_cpu_ratios.cpp).
  void ReadStartupRatiosSkylakeX();
  void RestoreSavedCoreRatios();
  std::string RatioKey(const std::string& part) const;
  std::string CoreRatioKey(size_t core) const;
  // The saved value, or `fallback` when none is saved or it is not a number
  // from `low` to `high`.
  int32_t SavedValue(const std::string& key, int32_t fallback, int32_t low, int32_t high) const;
  void SaveValue(const std::string& key, int64_t value);
  // Cores the per-core loops visit: the smaller of the core count and the
  // cores of the topology.
  size_t LoopCores() const;
  // MSR 0x199 bits 15:8 of every thread of every core (core k's threads get
  // `ratio(k)`).
  template <class RatioOfCore>
  void WriteTargetRatios(RatioOfCore ratio);
  // The 0x10/0x11 (IA domain) or 0x1C/0x1D pair on the first logical
  // processor of every core, under the process affinity; true only when
  // every core was written.
  bool WritePerCoreMailbox(uint8_t read_command, uint8_t write_command);
  // The Haswell-E and Broadwell-E steps after MSR 0x1AD.
  bool CommitHaswellE();
  bool CommitBroadwellE();
  // Waits (bounded) for the workers pinned to `processor` (~0u: every
  // worker); false when one of them still runs.
  bool MailboxFree(uint32_t processor);
  uint32_t CurrentProcessor() const;

  // Power limit 1 (EAX of MSR 0x610) or 2 (EDX).
  bool SetPowerLimit(bool second, uint32_t watts, int32_t enable);

  // Package-wide registers, accessed on the package's first logical
  // processor.
  bool ReadPackageMsr64(uint32_t msr, uint64_t* value) const;
  bool WritePackageMsr64(uint32_t msr, uint64_t value) const;
  uint32_t PackageProcessor() const;

  // Refresh steps.
  void UpdateTemperatures();
  void UpdateClocks();
  void UpdateVoltages();
  // False when there is no bus clock or the uncore ratio cannot be read.
  bool PublishBusClock(float bus, uint32_t uncore_msr);
  // The base clock from the measured time-stamp-counter frequency and the
  // multiplier (MHz); 0 before the first measurement.
  float MeasuredBusClock() const;
  // The base clock from the clock generator (MHz); false without one or
  // when it answers with a non-zero status.
  bool ReadClockGenerator(float* bus) const;
  // The sensor's TjMax and TSlope parameters applied to a thermal status.
  static float Temperature(const Tamber_Hardware::Sensor& sensor, uint32_t eax);

  // MSR reads pinned to a core's processors, or to the package's first
  // processor (package-wide registers); false when pinning or the read fails.
  bool ReadCoreMsr(size_t core, uint32_t msr, uint32_t* eax, uint32_t* edx) const;
  bool ReadPackageMsr(uint32_t msr, uint32_t* eax, uint32_t* edx) const;

  // Sensors; all empty until created, so operations that run during
  // construction find nothing to update.
  std::vector<std::unique_ptr<Tamber_Hardware::Sensor>> core_temperatures_;
  std::unique_ptr<Tamber_Hardware::Sensor> package_temperature_;
  std::vector<std::unique_ptr<Tamber_Hardware::Sensor>> core_clocks_;
  std::unique_ptr<Tamber_Hardware::Sensor> bus_speed_;
  std::unique_ptr<Tamber_Hardware::Sensor> uncore_frequency_;
  std::unique_ptr<Tamber_Hardware::Sensor> dram_frequency_;
  std::vector<std::unique_ptr<Tamber_Hardware::Sensor>> core_voltages_;
  std::vector<std::unique_ptr<Tamber_Hardware::Sensor>> voltage_controls_;
  Tamber_ICCS::IClock* clock_ = nullptr;  // not owned
  Microarchitecture microarchitecture_ = kUnknown;
  uint32_t lithography_ = 0;
  double tsc_multiplier_ = 0;
  Tamber_Hardware::ISettings* settings_;  // not owned
  Tamber_Hardware::SMBIOS* smbios_;       // not owned
  std::vector<uint32_t> msr_list_;
  uint32_t per_core_ratio_mode_ = 0;
  uint32_t oem_digit_ = 0;
  Tamber_Hardware::BoardModel board_model_ = Tamber_Hardware::kBoardNotRecognised;
  uint16_t hub_id_ = 0;

  struct RatioWorker;
  std::vector<std::shared_ptr<RatioWorker>> ratio_workers_;

  // Start-up reads that failed, made again by the regular refresh until they
  // succeed: one failed read must not leave a sensor wrong for the run.
  // MSR 0x1A2 bits 23:16 of the `core`-th core of the cores array; false
  // when pinning or the read fails.
  bool ReadTjMax(size_t core, float* tjmax) const;
  // A TjMax read late: the new default of the core's temperature sensor (and
  // of the package sensor, for the first core), and its value while the user
  // has not set one.
  void TakeLateTjMax(size_t core, float tjmax);
  void RereadTjMax();
  void RereadPlatformInfo();
  // Cores whose TjMax is still unread and feeds a temperature sensor.
  std::vector<size_t> unread_tjmax_;
  // MSR 0xCE still unread for the maximum non-turbo ratio, for the
  // time-stamp-counter multiplier.
  bool non_turbo_ratio_unread_ = false;
  bool tsc_multiplier_unread_ = false;
  // The last RefreshClockSensors met a failed read or found no base clock.
  bool clock_sensors_incomplete_ = false;
  // While it is incomplete, the regular refreshes until the next try, and
  // the interval after that try should it fail too: 1, 2, 4, ... up to
  // kMaxClockRetryInterval; a complete one starts again from 1.
  int clock_retry_countdown_ = 1;
  int clock_retry_interval_ = 1;
};

}  // namespace Tamber_Hardware_CPU

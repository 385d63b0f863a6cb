#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hardware/types.h"
#include "ui/dialog.h"

namespace Orlo_Utility {
class CProfile;
}
namespace Tamber_Hardware {
class ISensor;
}
namespace Tamber_Hardware_CPU {
class GenericCPU;
}
namespace Tamber_Hardware_Mainboard {
class Mainboard;
}

// The "CPU" page (template 201): the processor's identification, caches,
// core and thread counts, the bus and core clocks with the multiplier, and
// the core voltage. It reads the model, CPUID and MSR 0x198; it changes
// nothing. Its display timer starts in its own initialisation (the first
// page gets no activation) and then runs while the page is shown.
class CCpu : public Tamber_UI::Dialog {
 public:
  static constexpr int IDD = 201;
  static constexpr unsigned kTimer = 1;
  static constexpr unsigned kPeriodMs = 1000;
  static constexpr uint32_t kPresetMinimumRatio = 8;
  static constexpr uint32_t kPresetMaximumRatio = 80;

  // The processor and mainboard of the application's profile manager.
  CCpu();
  // Those of `profile` (may be null: nothing to show).
  explicit CCpu(Orlo_Utility::CProfile* profile);

  // The handlers, as the messages reach them.
  void OnTimerTick();
  void OnActivatePage(int state);

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  void FillIdentification();
  void FillCaches();
  void FindCoreVoltageSensor();
  // The bus clock from the index-0 clock sensor, shown when not 0.
  void TakeBusClock(const Tamber_Hardware::ISensor& sensor);

  Orlo_Utility::CProfile* profile_;
  // Value texts by control: 1101 to 1115 and 1120 to 1127.
  std::string name_, code_name_, tdp_, package_, technology_, core_voltage_, tjmax_, processor_version_;
  std::string family_, model_, stepping_, ext_family_, ext_model_, revision_, instructions_;
  std::string l1_data_, l1_data_ways_, l1_inst_, l1_inst_ways_, l2_, l2_ways_, l3_, l3_ways_;
  int selection_ = -1;
  int cores_ = 0;
  int threads_ = 0;
  std::vector<Tamber_Hardware::ISensor*> sensors_;
  unsigned timer_ = 0;
  Tamber_Hardware_CPU::GenericCPU* processor_ = nullptr;
  Tamber_Hardware_Mainboard::Mainboard* mainboard_ = nullptr;
  Tamber_Hardware::ISensor* core_voltage_sensor_ = nullptr;
  float bus_clock_ = 0.0f;
  // What the multiplier text was made from: its text outgrows a short
  // string's own buffer, so it is made again only when one of these changed.
  struct MultiplierInputs {
    float core = 0.0f;
    float bus = 0.0f;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    bool operator==(const MultiplierInputs&) const = default;
  };
  std::optional<MultiplierInputs> multiplier_shown_;
  Tamber_Hardware::BoardModel board_model_ = Tamber_Hardware::kBoardNotRecognised;
};

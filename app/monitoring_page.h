#pragma once

#include <list>
#include <string>
#include <vector>

#include "hardware/types.h"
#include "ui/dialog.h"

namespace Tamber_Hardware {
class IHardware;
class ISensor;
}  // namespace Tamber_Hardware
namespace Orlo_Utility {
class CProfile;
}

// The "Monitoring" page (template 204): the board's voltages, temperatures
// and fans as the board sensor hardware measures them, and the processor's
// temperatures, each in a row of a label (the sensor's current name) and a
// value. The board sensors are collected and ordered once, at
// initialisation; while the page is shown it fills its rows once a second
// from what the main refresh left in the model, with a few per-board
// corrections.
class CMonitoring : public Tamber_UI::Dialog {
 public:
  static constexpr int IDD = 204;
  static constexpr unsigned kTimer = 1;
  static constexpr unsigned kPeriodMs = 1000;

  // Row tables: label id of row r (from 0); the value is the next id.
  static constexpr int kVoltageRows = 14;
  static constexpr int kBoardTemperatureRows = 5;
  static constexpr int kCpuTemperatureRows = 19;
  static constexpr int kFanRows = 8;
  static constexpr int VoltageLabel(int r) { return 1401 + 2 * r; }
  static constexpr int BoardTemperatureLabel(int r) { return 1441 + 2 * r; }
  static constexpr int CpuTemperatureLabel(int r) { return 1451 + 2 * r; }
  static constexpr int FanLabel(int r) { return 1501 + 2 * r; }
  // True for the value controls of the four row tables (drawn in blue).
  static bool IsValueId(int id);

  // The application's profile manager.
  CMonitoring();
  // Not owned; may be null (the page then shows nothing).
  explicit CMonitoring(Orlo_Utility::CProfile* profile);
  ~CMonitoring() override;

  // The handlers, as the messages reach them.
  void OnTimer(unsigned id);
  void OnActivate(int state);

  // The board sensors in the order they are shown.
  std::vector<Tamber_Hardware::ISensor*> GetMonitoringList() const;
  // The value shown for a board sensor of this name on `board`.
  static float CorrectedValue(const std::string& name, float value, Tamber_Hardware::BoardModel board);

 protected:
  bool OnInitDialog() override;

 private:
  void BuildMonitoringList();
  void ShowRow(int label_id, const std::string& label, const std::string& value);
  void ShowValue(int value_id, const std::string& value);
  // MSR 0x198 bits 32-47 in volts, "%.3f"; empty when it cannot be read.
  static std::string ReadCoreVoltage();

  Orlo_Utility::CProfile* profile_;
  Tamber_Hardware::IHardware* mainboard_ = nullptr;
  Tamber_Hardware::IHardware* cpu_ = nullptr;
  Tamber_Hardware::BoardModel board_ = Tamber_Hardware::kBoardNotRecognised;
  std::list<Tamber_Hardware::ISensor*> monitoring_list_;  // the sensors are not owned
  const std::vector<Tamber_Hardware::ISensor*>* cpu_sensors_ = nullptr;
  int cpu_core_count_ = -1;
  unsigned timer_ = 0;
};

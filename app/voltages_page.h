#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/subject.h"
#include "hardware/types.h"
#include "ui/dialog.h"

namespace Tamber_Hardware {
class IControl;
class IHardware;
class ISensor;
class ISettings;
}  // namespace Tamber_Hardware
namespace Tamber_Hardware_Voltage {
class IComboVoltage;
class IVoltage;
}  // namespace Tamber_Hardware_Voltage
namespace Orlo_Utility {
class CProfile;
}

// The "Voltages" page (template 207): up to 14 writable voltages, each a row
// with the sensor's name, its live reading and a drop-down of the values its
// control can produce, applied together after every row has been checked
// against its control's range. Processor voltage planes are row pairs
// (target and offset) that share one Adaptive/Override radio pair. Boards
// with a voltage set take their rows from it; on the others the page lists
// the processor's and the board's control sensors itself.
//
// As a profile observer it shows and applies a loaded profile, applies what
// it shows before a save (or after a resume) and puts its stored values
// back, without writing, on a suspend.
class CVoltages : public Tamber_UI::Dialog, public Orlo_Utility::IObserver {
 public:
  static constexpr int kTemplateId = 207;
  static constexpr int kRows = 14;
  static constexpr int kLabel = 2001;    // + row
  static constexpr int kReading = 2021;  // + row
  static constexpr int kValue = 2041;    // + row
  static constexpr int kRadio = 2061;    // + row; rows 2j and 2j + 1 are radio group j
  static constexpr int kRestore = 1998;
  static constexpr int kApply = 1999;
  static constexpr unsigned kTimer = 1;
  static constexpr unsigned kTimerPeriodMs = 1000;

  // Takes the settings store and the profile manager from the running
  // application and attaches to the profile manager.
  CVoltages();
  // Detaches; deletes the voltage set.
  ~CVoltages() override;

  // The observer's slots.
  void OnProfileLoaded() override;
  void OnApply() override { OnBnClickedApply(); }
  void OnSuspend() override { OnBnClickedRestore(); }

  // The handlers, as the messages reach them.
  void OnBnClickedApply();
  void OnBnClickedRestore();
  void OnRadioMode(int id);
  void OnValueChanged();
  void OnTimer();
  void OnActivate(int state);

  // The page's board voltage set; null on boards without one.
  Tamber_Hardware_Voltage::IVoltage* GetVoltageSet() const { return set_.get(); }
  // The rows in use: 2 × combos + others with a set, the listed controls
  // without one.
  int GetRowCount() const;
  // The sensor row r shows now; null for a row without one.
  Tamber_Hardware::ISensor* GetRowSensor(int row) const;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  // Fills row r from the sensor's control: the drop-down holds the
  // control's table, the selection the last entry not above the value shown
  // (from the saved settings or from the hardware). No sensor: the row is
  // hidden.
  void InitRow(Tamber_Hardware::ISensor* sensor, int row, bool from_settings);
  // The value a row shows for a control. From the settings only a saved
  // value that is a finite number within the control's range counts; any
  // other is treated as absent and the hardware's value is shown, and the
  // row is marked so that a profile apply leaves it alone.
  float RowValue(Tamber_Hardware::IControl& control, int row, bool from_settings);
  void FillValueList(Tamber_Hardware::IControl& control, int row, float value);
  void SetRowMode(int group, int mode);
  // Shows the range message and answers false when the text of the row's
  // drop-down is not a number within the control's range.
  bool ValidateRow(Tamber_Hardware::ISensor* sensor, int row);
  // Apply; `from_profile`: rows whose saved value was refused are neither
  // checked nor written.
  void ApplyRows(bool from_profile);
  void ApplySet(bool from_profile);
  void ApplyControls(bool from_profile);
  void Restore();
  void ListControlSensors();
  void InitWithoutSet(bool from_settings);
  void InitWithSet(bool from_settings);
  void HideRow(int row);
  // Boards 3 to 6: the regulator at 0x60 reports a plane in override.
  bool RegulatorReportsOverride() const;
  void ColourLabel(Tamber_UI::CtlColor& color) const;
  int ComboRows() const { return combo_rows_; }

  Tamber_Hardware::ISettings* settings_ = nullptr;   // not owned
  Orlo_Utility::CProfile* profile_ = nullptr;        // not owned
  Tamber_Hardware::IHardware* processor_ = nullptr;  // not owned
  Tamber_Hardware::IHardware* mainboard_ = nullptr;  // not owned
  std::vector<Tamber_Hardware::IControl*> controls_;  // page without a set, in row order
  std::vector<Tamber_Hardware::ISensor*> sensors_;    // likewise
  unsigned timer_ = 0;
  std::array<std::string, kRows> value_texts_;
  std::array<int, kRows / 2> radio_values_;
  std::unique_ptr<Tamber_Hardware_Voltage::IVoltage> set_;
  std::vector<Tamber_Hardware_Voltage::IComboVoltage*> combos_;
  std::vector<Tamber_Hardware::ISensor*> others_;
  int combo_rows_ = 0;
  // Rows whose saved value was refused at the last fill from the settings.
  std::array<bool, kRows> refused_{};
  Tamber_Hardware::BoardModel board_ = Tamber_Hardware::kBoardNotRecognised;
};

/*
 * Shows and sets the adjustable voltages on a page with a fixed number of rows, each row having a
 * label, a reading, a value list and a radio button. With a board voltage set, the first row pairs
 * are planes (a target row and an offset row whose radio pair picks Adaptive or Override), and the
 * set's other sensors follow them. Without a set, the rows are the control sensors of the
 * processor followed by the mainboard's, sorted by name. Values come from the hardware or, on a
 * profile load, from the saved settings; saved values that are refused fall back to the hardware.
 * Apply checks every row before writing any of them, and the readings refresh only while the page
 * is active.
 */
#include "app/voltages_page.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "app/profile.h"
#include "app/tamber_app.h"
#include "board/voltage/voltage_sets.h"
#include "common/text.h"
#include "hardware/model/control.h"
#include "hardware/model/identifier.h"
#include "hardware/model/ihardware.h"
#include "hardware/model/isensor.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbus/smbus.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

using Tamber::Text::Format;
using Tamber_Hardware::IControl;
using Tamber_Hardware::ISensor;
using Tamber_Hardware::SensorType;
using Tamber_Hardware::ValueSource;
using Tamber_Hardware_Voltage::IComboVoltage;
using Tamber_UI::SW_HIDE;
using Tamber_UI::SW_SHOW;

namespace {

// The regulator of boards 3 to 6 that reports a plane held in override.
constexpr uint8_t kRegulatorAddress = 0x60;
constexpr uint8_t kOverrideRegister = 0xE3;
constexpr uint8_t kOverrideFlagsRegister = 0xE5;

// The only way a typed or saved voltage becomes a number: a whole finite
// decimal number and nothing else, so the check and the write read the
// same value.
std::optional<float> ParseVolts(std::string_view text) {
  const std::optional<double> value = Tamber::Text::ParseExactDouble(text);
  if (!value) return std::nullopt;
  const auto volts = static_cast<float>(*value);
  // The cast to float can overflow: "1e40" parses as a double, but as a float it is infinite and
  // is refused.
  if (!std::isfinite(volts)) return std::nullopt;
  return volts;
}

bool InRange(const IControl& control, float volts) {
  // Both bounds are inclusive: a control from 0.8 to 1.5 accepts exactly 1.5.
  return volts >= control.GetMinValue() && volts <= control.GetMaxValue();
}

// The message of a string resource filled like printf.
std::string FormatResource(int id, ...) {
  // The arguments must match the resource's format specifiers; floats reach the varargs as
  // doubles, hence the casts at the call sites.
  const std::string format = Tamber_Resources::LoadString(id);
  va_list args;
  va_start(args, id);
  std::string text = Tamber::Text::FormatV(format.c_str(), args);
  va_end(args);
  return text;
}

// Label colours of board 4: below the first bound green, up to the second
// yellow, above it red.
struct LabelBounds {
  const char* name;
  float first;
  float second;
};
// Matched by the label's exact text; a label that is not listed keeps its default colour.
constexpr LabelBounds kLabelBounds[] = {
    {"Vcore Target Voltage", 1.35f, 1.5f}, {"Vcore Offset Voltage", 0.15f, 0.3f}, {"VGT Offset Voltage", 0.15f, 0.3f},
    {"DIMM Voltage", 1.4f, 1.6f},          {"VCCPLL_OC", 1.1f, 1.2f},            {"PCH 1.0V", 1.1f, 1.2f},
    {"VCCST", 1.2f, 1.4f},                 {"VCCIO", 1.2f, 1.4f},                {"VCCPLL", 1.2f, 1.4f},
    {"VSA", 1.2f, 1.4f},
};
constexpr char kVgtTarget[] = "VGT Target Voltage";
constexpr Tamber_Hardware::BoardModel kColouredBoard = 4;
constexpr Tamber_Hardware::BoardModel kDimmCorrectedBoard = 13;
// Added only to the shown DIMM reading on board 13; nothing is written to the hardware with it.
constexpr float kDimmCorrection = 0.01f;

}  // namespace

CVoltages::CVoltages() : Dialog(kTemplateId) {
  // Each row pair starts with its second radio (value 1) until the page reads the actual modes.
  radio_values_.fill(1);
  if (CTamberApp* app = AfxGetTamberApp()) {
    settings_ = app->GetSettings();
    profile_ = app->GetProfileManager();
  }
  // Registers this page as an observer of the profile manager; the destructor detaches it again.
  if (profile_) profile_->Attach(this);

  OnCommand(kApply, [this] { OnBnClickedApply(); });
  OnCommand(kRestore, [this] { OnBnClickedRestore(); });
  // There is one radio id per row, and rows 2j and 2j + 1 form radio group j.
  OnCommandRange(kRadio, kRadio + kRows - 1, [this](int id) { OnRadioMode(id); });
  OnSelChangeRange(kValue, kValue + kRows - 1, [this](int) { OnValueChanged(); });
  OnEditChangeRange(kValue, kValue + kRows - 1, [this](int) { OnValueChanged(); });
  Dialog::OnTimer([this](unsigned) { OnTimer(); });
  Dialog::OnActivate([this](int state) { OnActivate(state); });
  // Readings are drawn in blue; labels are coloured only on board 4.
  OnCtlColor([this](Tamber_UI::CtlColor& color) {
    if (color.kind != Tamber_UI::CTLCOLOR_STATIC) return;
    if (color.id >= kReading && color.id < kReading + kRows) {
      color.SetTextColor(Tamber_UI::RGB(0, 0, 255));
    } else if (color.id >= kLabel && color.id < kLabel + kRows && board_ == kColouredBoard) {
      ColourLabel(color);
    }
  });
}

CVoltages::~CVoltages() {
  set_.reset();
  if (profile_) profile_->Detach(this);
}

int CVoltages::GetRowCount() const {
  // With a set, the count is the combo rows plus the other sensors, capped at kRows; without one,
  // it is one row per control.
  if (set_) return std::min<int>(kRows, combo_rows_ + static_cast<int>(others_.size()));
  return static_cast<int>(controls_.size());
}

ISensor* CVoltages::GetRowSensor(int row) const {
  if (row < 0 || row >= GetRowCount()) return nullptr;
  const auto index = static_cast<size_t>(row);
  if (!set_) return sensors_[index];
  if (row >= combo_rows_) return others_[index - static_cast<size_t>(combo_rows_)];
  IComboVoltage* combo = combos_[index / 2];
  // The radio at the pair's first row decides: for row 3, row & ~1 is 2. Checked (Adaptive) gives
  // mode 0, otherwise mode 1.
  const int mode = GetDlgItem(kRadio + (row & ~1)).GetCheck() == Tamber_UI::BST_CHECKED ? 0 : 1;
  return row % 2 == 0 ? combo->GetTargetSensor(mode) : combo->GetOffsetSensor(mode);
}

void CVoltages::DoDataExchange(Tamber_UI::DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  for (int r = 0; r < kRows; ++r) Tamber_UI::DDX_Text(dx, kValue + r, value_texts_[static_cast<size_t>(r)]);
  for (int j = 0; j < kRows / 2; ++j) Tamber_UI::DDX_Radio(dx, kRadio + 2 * j, radio_values_[static_cast<size_t>(j)]);
}

bool CVoltages::OnInitDialog() {
  Dialog::OnInitDialog();
  const bool from_settings =
      settings_ &&
      settings_->GetInt(Tamber_Resources::LoadString(Tamber_Resources::IDS_LOAD_ON_STARTUP_KEY), 0) != 0;
  if (profile_) {
    processor_ = profile_->GetProcessor();
    mainboard_ = profile_->GetMainboard();
    board_ = profile_->GetBoardModel();
  }
  // A null set, or no store at all, leads to InitWithoutSet.
  if (settings_) set_ = Tamber_Hardware_Voltage::MakeBoardVoltageSet(board_, settings_, processor_, mainboard_);
  if (set_) {
    InitWithSet(from_settings);
  } else {
    InitWithoutSet(from_settings);
  }
  // Apply stays disabled until a value or a mode changes.
  GetDlgItem(kApply).EnableWindow(false);
  return true;
}

// --- Rows ------------------------------------------------------------------------

float CVoltages::RowValue(IControl& control, int row, bool from_settings) {
  if (from_settings) {
    // Read through the control first: a processor control takes its saved
    // mode back with it.
    const float loaded = control.GetValue(ValueSource::Settings);
    // The saved text sits under the control's identifier extended with "value".
    const std::string key = Tamber_Hardware::Identifier(control.GetIdentifier(), {"value"}).ToString();
    const std::optional<float> saved =
        settings_ && settings_->Contains(key) ? ParseVolts(settings_->GetString(key, "")) : std::optional(loaded);
    if (saved && InRange(control, *saved)) return *saved;
    refused_[static_cast<size_t>(row)] = true;
  }
  return control.GetValue(ValueSource::Hardware);
}

void CVoltages::FillValueList(IControl& control, int row, float value) {
  const Tamber_UI::Control list = GetDlgItem(kValue + row);
  int selection = -1;
  int index = 0;
  // The selection ends at the last entry in table order that is not above value. With entries
  // 0.800, 0.900 and 1.000, a value of 0.95 selects "0.900".
  for (const Tamber_Hardware::VoltageRegPair& entry : control.GetVoltageTable()) {
    // Compared in single precision: the value and the entry are both floats
    // of the same millivolts when they agree.
    const float volts = static_cast<float>(entry.millivolts) / 1000.0f;
    const std::string text = Format("%.3f", static_cast<double>(volts));
    list.AddString(text);
    if (value >= volts) {
      selection = index;
      value_texts_[static_cast<size_t>(row)] = text;
    }
    ++index;
  }
  // With no entry at or below the value, the first entry is shown, while value_texts_ keeps the
  // row's earlier text.
  list.SetCurSel(selection >= 0 ? selection : 0);
}

void CVoltages::InitRow(ISensor* sensor, int row, bool from_settings) {
  if (row < 0 || row >= kRows) return;
  const Tamber_UI::Control list = GetDlgItem(kValue + row);
  list.ResetContent();
  // Cleared on every fill, so the flag reflects only the values read for this fill.
  refused_[static_cast<size_t>(row)] = false;
  IControl* control = sensor ? sensor->GetControl() : nullptr;
  if (!control) {
    HideRow(row);
    return;
  }
  const Tamber_UI::Control label = GetDlgItem(kLabel + row);
  label.SetWindowText(sensor->GetName());
  label.ShowWindow(SW_SHOW);
  // Only Voltage-type sensors show a reading, which OnTimer writes.
  GetDlgItem(kReading + row).ShowWindow(sensor->GetSensorType() == SensorType::Voltage ? SW_SHOW : SW_HIDE);
  FillValueList(*control, row, RowValue(*control, row, from_settings));
  list.ShowWindow(SW_SHOW);
}

void CVoltages::HideRow(int row) {
  GetDlgItem(kValue + row).ResetContent();
  GetDlgItem(kLabel + row).ShowWindow(SW_HIDE);
  GetDlgItem(kReading + row).ShowWindow(SW_HIDE);
  GetDlgItem(kValue + row).ShowWindow(SW_HIDE);
}

// --- Filling the page ------------------------------------------------------------

bool CVoltages::RegulatorReportsOverride() const {
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::GetInstance();
  if (!bus || !bus->IsPresent()) return false;
  uint8_t value = 0;
  // A non-zero override register means override. Otherwise bit 0x80 of the flags register decides,
  // and a failed read counts as no override.
  if (bus->ReadByte(kRegulatorAddress, kOverrideRegister, &value) && value != 0) return true;
  value = 0;
  return bus->ReadByte(kRegulatorAddress, kOverrideFlagsRegister, &value) && (value & 0x80) != 0;
}

void CVoltages::InitWithSet(bool from_settings) {
  // Build must run before the set hands out its combos and other sensors.
  set_->Build();
  combos_ = set_->GetComboVoltages();
  others_ = set_->GetOtherSensors();
  // Rows beyond the table cannot be shown: sensors that would need them are
  // left out.
  if (combos_.size() > static_cast<size_t>(kRows / 2)) combos_.resize(kRows / 2);
  combo_rows_ = 2 * static_cast<int>(combos_.size());
  // For example, three combos give combo_rows_ 6, and the others are capped at kRows - 6.
  if (others_.size() > static_cast<size_t>(kRows - combo_rows_)) others_.resize(static_cast<size_t>(kRows - combo_rows_));

  const bool regulator_board = board_ >= 3 && board_ <= 6;
  for (size_t j = 0; j < combos_.size(); ++j) {
    IComboVoltage* combo = combos_[j];
    const int row = 2 * static_cast<int>(j);
    int mode = combo->GetTargetMode(ValueSource::Hardware) != 0 ? 1 : 0;
    // On boards 3 to 6 the regulator's report overrides the mode read from the target.
    if (regulator_board && RegulatorReportsOverride()) mode = 1;
    radio_values_[j] = mode;
    // The first radio of each pair means Adaptive (value 0), the second Override (value 1).
    GetDlgItem(kRadio + row).SetWindowText("Adaptive");
    GetDlgItem(kRadio + row).ShowWindow(SW_SHOW);
    // The first fill shows the set's active sensors. Later fills choose the sensors by the radio
    // mode.
    InitRow(combo->GetActiveTargetSensor(), row, from_settings);
    GetDlgItem(kRadio + row + 1).SetWindowText("Override");
    GetDlgItem(kRadio + row + 1).ShowWindow(SW_SHOW);
    InitRow(combo->GetActiveOffsetSensor(), row + 1, from_settings);
  }
  int row = combo_rows_;
  for (ISensor* sensor : others_) InitRow(sensor, row++, from_settings);
  for (; row < kRows; ++row) HideRow(row);
  // Pushes value_texts_ and radio_values_ into the controls.
  UpdateData(false);
}

void CVoltages::ListControlSensors() {
  sensors_.clear();
  if (processor_) {
    for (ISensor* sensor : processor_->GetSensors())
      if (sensor->GetSensorType() == SensorType::Control && sensor->GetControl()) sensors_.push_back(sensor);
  }
  // Processor sensors keep their list order; only the mainboard's sensors, from this index on, are
  // sorted.
  const auto board_first = static_cast<std::ptrdiff_t>(sensors_.size());
  if (mainboard_) {
    for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware()) {
      for (ISensor* sensor : sub->GetSensors()) {
        const SensorType type = sensor->GetSensorType();
        if ((type != SensorType::Voltage && type != SensorType::Control) || !sensor->GetControl()) continue;
        // Before the first listed board sensor whose name is greater: equal
        // names keep their order.
        const auto at = std::upper_bound(sensors_.begin() + board_first, sensors_.end(), sensor,
                                         Tamber_Hardware_Voltage::CompareSensorNames);
        sensors_.insert(at, sensor);
      }
    }
  }
  if (sensors_.size() > static_cast<size_t>(kRows)) sensors_.resize(kRows);
}

void CVoltages::InitWithoutSet(bool from_settings) {
  ListControlSensors();
  controls_.clear();
  for (size_t k = 0; k < sensors_.size(); ++k) {
    ISensor* sensor = sensors_[k];
    IControl* control = sensor->GetControl();
    const int row = static_cast<int>(k);
    const Tamber_UI::Control list = GetDlgItem(kValue + row);
    list.ResetContent();
    refused_[k] = false;
    GetDlgItem(kLabel + row).SetWindowText(sensor->GetName());
    GetDlgItem(kReading + row).ShowWindow(sensor->GetSensorType() == SensorType::Voltage ? SW_SHOW : SW_HIDE);
    float value = RowValue(*control, row, from_settings);
    // Written as !(value >= min), so that a NaN read from the hardware also resets the control to
    // its default.
    if (!(value >= control->GetMinValue()) || value > control->GetMaxValue()) {
      // The hardware holds a value outside the range: back to the default.
      control->SetDefault();
      value = control->GetValue(ValueSource::Cached);
    }
    FillValueList(*control, row, value);

    const Tamber_UI::Control radio = GetDlgItem(kRadio + row);
    // Modes 2 and 3 label the row Override and modes 4 and 5 label it Adaptive. Mode 2 also hides
    // the value list. Any other mode leaves the radio hidden.
    const Tamber_Hardware::ControlMode code = control->GetControlMode();
    if (code == 2) list.ShowWindow(SW_HIDE);
    if (code == 2 || code == 3) radio.SetWindowText("Override");
    if (code == 4 || code == 5) radio.SetWindowText("Adaptive");
    if (code >= 2 && code <= 5) radio.ShowWindow(SW_SHOW);
    // The later row of a pair decides.
    if (code == 2 || code == 5) radio_values_[k / 2] = 1;
    // Rows k and k + 1 share radio_values_[k / 2], so the second row's mode overwrites the
    // first's.
    if (code == 3 || code == 4) radio_values_[k / 2] = 0;
    controls_.push_back(control);
  }
  // Rows beyond the controls are hidden, radios included.
  for (int row = static_cast<int>(controls_.size()); row < kRows; ++row) {
    HideRow(row);
    GetDlgItem(kRadio + row).ShowWindow(SW_HIDE);
    GetDlgItem(2081 + row).ShowWindow(SW_HIDE);
  }
  UpdateData(false);
}

// --- Modes -------------------------------------------------------------------------

void CVoltages::OnRadioMode(int id) {
  // Only the radio that becomes checked acts; the notification for the unchecked one is ignored.
  if (GetDlgItem(id).GetCheck() != Tamber_UI::BST_CHECKED) return;
  // For id kRadio + 3, the row is 3, the group 1 and the mode 1.
  const int row = id - kRadio;
  SetRowMode(row / 2, row % 2);
  GetDlgItem(kApply).EnableWindow(true);
}

void CVoltages::SetRowMode(int group, int mode) {
  if (!set_) {
    // Without a set, choosing a mode only shows the group's first value list again (mode 2 had
    // hidden it).
    GetDlgItem(kValue + 2 * group).ShowWindow(SW_SHOW);
    return;
  }
  if (group < 0 || static_cast<size_t>(group) >= combos_.size()) return;
  IComboVoltage* combo = combos_[static_cast<size_t>(group)];
  const int which = mode != 0 ? 1 : 0;
  // Refilled with the hardware's values for the sensors of the newly chosen mode.
  InitRow(combo->GetTargetSensor(which), 2 * group, false);
  InitRow(combo->GetOffsetSensor(which), 2 * group + 1, false);
}

void CVoltages::OnValueChanged() { GetDlgItem(kApply).EnableWindow(true); }

// --- Apply, restore, profiles ------------------------------------------------------

bool CVoltages::ValidateRow(ISensor* sensor, int row) {
  IControl* control = sensor ? sensor->GetControl() : nullptr;
  if (!control) return true;
  // Reads the combo's current text directly, since UpdateData has not run yet.
  const std::string text = GetDlgItem(kValue + row).GetWindowText();
  const std::optional<float> volts = ParseVolts(text);
  if (volts && InRange(*control, *volts)) return true;
  const std::string label = GetDlgItemText(kLabel + row);
  // The arguments follow the resource's format: the label, the minimum, the maximum and the
  // rejected text.
  MessageBox(FormatResource(Tamber_Resources::IDS_VOLTAGE_RANGE, label.c_str(),
                            static_cast<double>(control->GetMinValue()), static_cast<double>(control->GetMaxValue()),
                            text.c_str()),
             Tamber_UI::MB_OK | Tamber_UI::MB_ICONERROR);
  return false;
}

namespace {

// The number of a value text, which is then written back as "%.3f"; 0 for
// a text that holds none (a row no sensor fills).
float TakeNumber(std::string& text) {
  // For example, "1.2" returns 1.2 and leaves "1.200" in the text.
  const std::optional<float> volts = ParseVolts(text);
  if (!volts) return 0.0f;
  text = Format("%.3f", static_cast<double>(*volts));
  return *volts;
}

}  // namespace

void CVoltages::OnBnClickedApply() { ApplyRows(false); }

void CVoltages::ApplyRows(bool from_profile) {
  // Profile loads call this too; nothing is done before the page has its window.
  if (!IsWindow()) return;
  if (set_) {
    ApplySet(from_profile);
  } else {
    ApplyControls(from_profile);
  }
}

void CVoltages::ApplySet(bool from_profile) {
  // Refused rows are skipped only when a profile load applies them; a user's Apply checks every
  // row.
  const auto skipped = [&](int row) { return from_profile && refused_[static_cast<size_t>(row)]; };
  // Every row is checked before anything is written.
  for (size_t j = 0; j < combos_.size(); ++j) {
    const int row = 2 * static_cast<int>(j);
    if (skipped(row)) continue;
    const int mode = GetDlgItem(kRadio + row).GetCheck() == Tamber_UI::BST_CHECKED ? 0 : 1;
    // The radio's current mode chooses which pair of sensors each plane is checked against.
    if (!ValidateRow(combos_[j]->GetTargetSensor(mode), row)) return;
    if (!ValidateRow(combos_[j]->GetOffsetSensor(mode), row + 1)) return;
  }
  for (size_t i = 0; i < others_.size(); ++i) {
    const int row = combo_rows_ + static_cast<int>(i);
    if (!skipped(row) && !ValidateRow(others_[i], row)) return;
  }

  // Only after every row has passed are the texts and radio values taken from the controls.
  UpdateData(true);
  for (size_t j = 0; j < combos_.size(); ++j) {
    const int row = 2 * static_cast<int>(j);
    if (skipped(row)) continue;
    const float target = TakeNumber(value_texts_[static_cast<size_t>(row)]);
    const float offset = TakeNumber(value_texts_[static_cast<size_t>(row + 1)]);
    // Each plane is written with one call, carrying both values and its mode.
    combos_[j]->Apply(target, offset, radio_values_[j] != 0 ? 1 : 0);
  }
  for (size_t i = 0; i < others_.size(); ++i) {
    const int row = combo_rows_ + static_cast<int>(i);
    if (skipped(row)) continue;
    others_[i]->GetControl()->SetSoftwareValue(TakeNumber(value_texts_[static_cast<size_t>(row)]));
  }
  // Shows the reformatted texts.
  UpdateData(false);
  GetDlgItem(kApply).EnableWindow(false);
}

void CVoltages::ApplyControls(bool from_profile) {
  const auto skipped = [&](size_t k) { return from_profile && refused_[k]; };
  for (size_t k = 0; k < controls_.size(); ++k)
    if (!skipped(k) && !ValidateRow(sensors_[k], static_cast<int>(k))) return;

  UpdateData(true);
  for (size_t k = 0; k < controls_.size(); ++k) {
    if (skipped(k)) continue;
    IControl* control = controls_[k];
    const float volts = TakeNumber(value_texts_[k]);
    const int radio = radio_values_[k / 2];
    const Tamber_Hardware::ControlMode code = control->GetControlMode();
    // A mode-2/3 control becomes 2 with radio 1 and 3 otherwise; a mode-4/5 control becomes 5 with
    // radio 1 and 4 otherwise.
    if (code == 2 || code == 3) control->SetControlMode(radio != 0 ? 2 : 3);
    if (code == 4 || code == 5) control->SetControlMode(radio == 1 ? 5 : 4);
    control->SetSoftwareValue(volts);
  }
  UpdateData(false);
  GetDlgItem(kApply).EnableWindow(false);
}

void CVoltages::OnBnClickedRestore() { Restore(); }

void CVoltages::Restore() {
  if (!IsWindow()) return;
  // Puts the stored texts and radios back into the controls, which discards edits that were not
  // applied.
  UpdateData(false);
  if (!set_) {
    for (size_t k = 0; k < controls_.size(); ++k) {
      const Tamber_Hardware::ControlMode code = controls_[k]->GetControlMode();
      // Only controls with modes 2 to 5 have a radio, so only they are reset to their group's
      // mode.
      if (code >= 2 && code <= 5) SetRowMode(static_cast<int>(k / 2), radio_values_[k / 2]);
    }
  } else {
    for (size_t j = 0; j < combos_.size(); ++j) {
      const int mode = radio_values_[j] != 0 ? 1 : 0;
      const int row = 2 * static_cast<int>(j);
      // Both rows of the plane are refilled from the hardware for the stored mode.
      InitRow(combos_[j]->GetTargetSensor(mode), row, false);
      InitRow(combos_[j]->GetOffsetSensor(mode), row + 1, false);
    }
  }
  GetDlgItem(kApply).EnableWindow(false);
}

void CVoltages::OnProfileLoaded() {
  if (!IsWindow()) return;
  if (set_) {
    for (size_t j = 0; j < combos_.size(); ++j) {
      IComboVoltage* combo = combos_[j];
      const int row = 2 * static_cast<int>(j);
      // The saved mode is tried first, so that the saved sensors' values are the ones checked.
      int mode = combo->GetTargetMode(ValueSource::Settings) != 0 ? 1 : 0;
      InitRow(combo->GetTargetSensor(mode), row, true);
      InitRow(combo->GetOffsetSensor(mode), row + 1, true);
      if (refused_[static_cast<size_t>(row)] || refused_[static_cast<size_t>(row + 1)]) {
        // The plane is written as one: with either value refused it is left
        // as it is, and both rows show what the hardware holds.
        mode = combo->GetTargetMode(ValueSource::Cached) != 0 ? 1 : 0;
        InitRow(combo->GetTargetSensor(mode), row, false);
        InitRow(combo->GetOffsetSensor(mode), row + 1, false);
        // Both rows are marked, so ApplyRows(true) skips the plane; ApplySet checks the target
        // row's flag.
        refused_[static_cast<size_t>(row)] = refused_[static_cast<size_t>(row + 1)] = true;
      }
      // The radio follows whichever mode was finally shown.
      radio_values_[j] = mode;
    }
    int row = combo_rows_;
    for (ISensor* sensor : others_) InitRow(sensor, row++, true);
  } else {
    for (size_t k = 0; k < controls_.size(); ++k) {
      IControl* control = controls_[k];
      refused_[k] = false;
      const float volts = RowValue(*control, static_cast<int>(k), true);
      // Without a set, the text is written directly; RowValue may still mark the row as refused.
      value_texts_[k] = Format("%.3f", static_cast<double>(volts));
      const int group = static_cast<int>(k / 2);
      switch (control->GetControlMode()) {
        case 2:
        case 5:
          radio_values_[k / 2] = 1;
          SetRowMode(group, 1);
          break;
        case 3:
        case 4:
          radio_values_[k / 2] = 0;
          SetRowMode(group, 0);
          break;
        default:
          break;
      }
    }
  }
  UpdateData(false);
  // Writes the loaded values to the hardware, skipping refused rows; an invalid row still stops
  // the apply with a message.
  ApplyRows(true);
}

// --- Display -------------------------------------------------------------------------

void CVoltages::OnTimer() {
  if (!set_) {
    for (size_t k = 0; k < sensors_.size(); ++k) {
      // Without a set, only Voltage-type rows have a reading to refresh.
      if (sensors_[k]->GetSensorType() != SensorType::Voltage) continue;
      SetDlgItemText(kReading + static_cast<int>(k), Format("%.3f", static_cast<double>(sensors_[k]->GetValue())));
    }
    return;
  }
  for (size_t j = 0; j < combos_.size(); ++j) {
    const int row = 2 * static_cast<int>(j);
    // Labels are rewritten on each tick because a plane's active sensors change with its mode.
    if (ISensor* target = combos_[j]->GetActiveTargetSensor()) SetDlgItemText(kLabel + row, target->GetName());
    if (ISensor* offset = combos_[j]->GetActiveOffsetSensor()) SetDlgItemText(kLabel + row + 1, offset->GetName());
  }
  int row = combo_rows_;
  for (ISensor* sensor : others_) {
    const std::string name = sensor->GetName();
    SetDlgItemText(kLabel + row, name);
    if (sensor->GetSensorType() == SensorType::Voltage) {
      float volts = sensor->GetValue();
      if (board_ == kDimmCorrectedBoard && name == "DIMM Voltage") volts += kDimmCorrection;
      SetDlgItemText(kReading + row, Format("%.3f", static_cast<double>(volts)));
    }
    ++row;
  }
}

void CVoltages::OnActivate(int state) {
  if (state != Tamber_UI::WA_INACTIVE) {
    // The first reading is shown at once rather than one period later; the timer runs only while
    // the page is active.
    if (!timer_) {
      OnTimer();
      timer_ = SetTimer(kTimer, kTimerPeriodMs);
    }
  } else if (timer_) {
    KillTimer(timer_);
    timer_ = 0;
  }
  // Runs on activation and on deactivation alike, so unapplied edits are dropped either way.
  Restore();
}

void CVoltages::ColourLabel(Tamber_UI::CtlColor& color) const {
  const int row = color.id - kLabel;
  const Tamber_UI::Control list = GetDlgItem(kValue + row);
  // An empty value list leaves the label's colour unchanged.
  if (list.GetCount() < 1) return;
  const std::string name = GetDlgItemText(color.id);
  const auto volts = static_cast<float>(Tamber::Text::ParseDouble(list.GetWindowText()));
  float first = 0.0f;
  float second = 0.0f;
  // The bounds depend on the first radio: checked gives 1.35 and 1.5, unchecked gives 1.3 and 1.4.
  if (name == kVgtTarget) {
    const bool selected = GetDlgItem(kRadio + row).GetCheck() == Tamber_UI::BST_CHECKED;
    first = selected ? 1.35f : 1.3f;
    second = selected ? 1.5f : 1.4f;
  } else {
    const auto* bounds = std::find_if(std::begin(kLabelBounds), std::end(kLabelBounds),
                                      [&](const LabelBounds& b) { return name == b.name; });
    if (bounds == std::end(kLabelBounds)) return;
    first = bounds->first;
    second = bounds->second;
  }
  // For example, "DIMM Voltage" at 1.5 is not below 1.4 but not above 1.6, so it is drawn in
  // yellow.
  if (volts < first) {
    color.SetTextColor(Tamber_UI::RGB(0, 255, 0));
  } else if (volts <= second) {
    color.SetTextColor(Tamber_UI::RGB(255, 255, 0));
  } else {
    color.SetTextColor(Tamber_UI::RGB(255, 0, 0));
  }
}

/*
 * Groups the processor's and board's controllable voltage sensors into per-plane combos plus a
 * remainder sorted by name, and writes each combo's target and offset rows together under one
 * mode. Build walks the sensors once, and each board set's AddSensor routes a sensor by its
 * control's mode code to a combo, made on first use, or to the remainder. A combo's mode comes
 * from a saved setting, else from the override bit in the mailbox. Apply writes the rows that mode
 * needs and caches and saves the mode only when every counted write succeeded.
 */
#include "board/voltage/voltage_sets.h"

#include <algorithm>
#include <initializer_list>

#include "common/text.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/cpu/haswell_voltage.h"
#include "hardware/driver/oc_mailbox.h"
#include "hardware/model/control.h"
#include "hardware/model/ihardware.h"
#include "hardware/model/isensor.h"
#include "hardware/settings/settings.h"

namespace Tamber_Hardware_Voltage {

using Tamber_Hardware::IControl;
using Tamber_Hardware::Identifier;
using Tamber_Hardware::ISensor;
using Tamber_Hardware::ValueSource;

namespace {

constexpr char kTargetModePart[] = "TargetMode";
constexpr uint32_t kOverrideBit = 1u << 20;

// Callers check first that the control is not null. Codes 7-14, 15-22 and 23-30 are the IA, GT and
// ring rows, eight to a plane.
int CodeOf(const ISensor* sensor) { return sensor->GetControl()->GetControlMode(); }

bool In(int code, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

// The override bit of the plane's domain word; none when the mailbox read
// fails.
std::optional<int> HardwareMode(Tamber_Hardware_CPU::VoltagePlane plane) {
  uint32_t word = 0;
  if (!Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, plane, &word)) return std::nullopt;
  // Bit 20 set reads as Override (1), and clear reads as Adaptive (0).
  return (word & kOverrideBit) != 0 ? 1 : 0;
}

std::string ModeKey(const Identifier& identifier) { return Identifier(identifier, {kTargetModePart}).ToString(); }

// The saved mode, `fallback` when none is saved or the text is no mode.
int SavedMode(const Tamber_Hardware::ISettings* settings, const Identifier& identifier, int fallback) {
  // The fallback is formatted as the default, so a key that was never saved parses back to it; a
  // saved value other than 0 or 1 also yields the fallback.
  const std::string text = settings->GetString(ModeKey(identifier), Tamber::Text::Format("%d", fallback));
  const std::optional<int32_t> mode = Tamber::Text::ParseExactInt32(text);
  return mode && (*mode == 0 || *mode == 1) ? *mode : fallback;
}

void SaveMode(Tamber_Hardware::ISettings* settings, const Identifier& identifier, int mode) {
  settings->SetString(ModeKey(identifier), Tamber::Text::Format("%d", mode));
}

// A control that writes the processor's overclocking mailbox.
bool WritesMailbox(const IControl* control) {
  // Only the HaswellVoltage control type counts; any other control, such as a board regulator's,
  // does not.
  return dynamic_cast<const Tamber_Hardware_CPU::HaswellVoltage*>(control) != nullptr;
}

// Sets the mode, then writes; the write's result.
bool SetAndWrite(IControl* control, int code, float volts) {
  // The mode stays set even when the write then fails.
  control->SetControlMode(code);
  return control->SetSoftwareValue(volts);
}

}  // namespace

bool CompareSensorNames(const ISensor* a, const ISensor* b) {
  // Compared as UTF-16, so characters above U+FFFF sort before those from U+E000 to U+FFFF, unlike
  // byte or code-point order.
  return Tamber::Text::Utf8ToUtf16(a->GetName()) < Tamber::Text::Utf8ToUtf16(b->GetName());
}

int32_t MicroarchitectureOf(const Tamber_Hardware::IHardware* processor) {
  const auto* cpu = dynamic_cast<const Tamber_Hardware_CPU::GenericCPU*>(processor);
  return cpu != nullptr ? cpu->GetMicroarchitecture() : 0;
}

// --- ComboVoltage -----------------------------------------------------------

ComboVoltage::ComboVoltage(const Identifier& parent, Tamber_Hardware::ISettings* settings,
                           Tamber_Hardware_CPU::VoltagePlane plane, const Tamber_Hardware::IHardware* processor)
    : identifier_(parent, {Tamber::Text::Format("ComboVoltage%d", static_cast<int>(plane))}),
      settings_(settings),
      plane_(plane),
      processor_(processor) {
  // The mailbox is read even when a saved mode then wins; a failed read falls back to Adaptive.
  mode_ = SavedMode(settings_, identifier_, HardwareMode(plane_).value_or(0));
}

int ComboVoltage::GetTargetMode(ValueSource source) {
  switch (source) {
    // Settings reads the saved text again on each call and Hardware reads the mailbox again; each
    // falls back to the cached mode.
    case ValueSource::Settings: return SavedMode(settings_, identifier_, mode_);
    case ValueSource::Hardware: return HardwareMode(plane_).value_or(mode_);
    default: return mode_;
  }
}

ISensor* ComboVoltage::FindByCode(std::initializer_list<int> codes) const {
  // The first match in insertion order wins, so with two sensors of one pair the earlier one is
  // returned.
  for (ISensor* sensor : sensors_)
    if (In(CodeOf(sensor), codes)) return sensor;
  return nullptr;
}

ISensor* ComboVoltage::GetTargetSensor(int mode) const {
  // Either code of a pair matches whatever mode its control is in now: mode 0 finds 7, 8, 15, 16,
  // 23 or 24, and mode 1 finds 11, 12, 19, 20, 27 or 28.
  if (mode == 0) return FindByCode({7, 8, 15, 16, 23, 24});
  if (mode == 1) return FindByCode({11, 12, 19, 20, 27, 28});
  return nullptr;
}

ISensor* ComboVoltage::GetOffsetSensor(int mode) const {
  // Unlike the three-row combo, this one also returns an offset row in Override.
  if (mode == 0) return FindByCode({9, 10, 17, 18, 25, 26});
  if (mode == 1) return FindByCode({13, 14, 21, 22, 29, 30});
  return nullptr;
}

void ComboVoltage::AddSensor(ISensor* sensor) {
  if (sensor == nullptr || sensor->GetControl() == nullptr) return;
  // Duplicates are ignored, and a sensor without a control is never stored, so Apply can call
  // through GetControl unchecked.
  if (std::find(sensors_.begin(), sensors_.end(), sensor) == sensors_.end()) sensors_.push_back(sensor);
}

bool ComboVoltage::Apply(float target_volts, float offset_volts, int mode) {
  if (mode != 0 && mode != 1) return false;
  // When true, the 0 V writes to the unused IA target row are skipped.
  const bool skylake_x = MicroarchitectureOf(processor_) == Tamber_Hardware_CPU::kSkylakeX;
  bool target_ok = true;
  bool offset_ok = true;
  const bool adaptive = mode == 0;
  for (ISensor* sensor : sensors_) {
    IControl* control = sensor->GetControl();
    const int code = control->GetControlMode();
    // A failed write stays failed: a later write of its kind does not
    // clear it.
    const auto target = [&](int set, float volts) { target_ok = SetAndWrite(control, set, volts) && target_ok; };
    const auto offset = [&](int set, float volts) { offset_ok = SetAndWrite(control, set, volts) && offset_ok; };
    switch (plane_) {
      case Tamber_Hardware_CPU::kPlaneIaCores:
        // IA plane, Adaptive: 8 gets the target, 10 the offset, and the override row is set to 11
        // at 0 V. Override: 12 gets the target, 7 and 9 get 0 V. Under kSkylakeX both 0 V target
        // writes are skipped.
        if (In(code, {7, 8})) {
          if (adaptive)
            target(8, target_volts);
          else if (!skylake_x)
            target(7, 0.0f);
        } else if (In(code, {9, 10})) {
          adaptive ? offset(10, offset_volts) : offset(9, 0.0f);
        } else if (In(code, {11, 12})) {
          // In Adaptive mode 0 V releases a board regulator's override row;
          // on a mailbox row it would zero the target the adaptive row has
          // just written to the same domain word, so that row is left alone.
          if (!adaptive)
            target(12, target_volts);
          else if (!skylake_x && !WritesMailbox(control))
            target(11, 0.0f);
        }
        break;
      case Tamber_Hardware_CPU::kPlaneGt:
        // GT and ring follow the IA pattern shifted by 8 and 16, but never write 0 V to the unused
        // target row; the offset row is still cleared in Override.
        if (In(code, {15, 16}) && adaptive) target(16, target_volts);
        if (In(code, {17, 18})) adaptive ? offset(18, offset_volts) : offset(17, 0.0f);
        if (In(code, {19, 20}) && !adaptive) target(20, target_volts);
        break;
      case Tamber_Hardware_CPU::kPlaneRing:
        if (In(code, {23, 24}) && adaptive) target(24, target_volts);
        if (In(code, {25, 26})) adaptive ? offset(26, offset_volts) : offset(25, 0.0f);
        if (In(code, {27, 28}) && !adaptive) target(28, target_volts);
        break;
      default:
        break;
    }
  }
  // On failure the rows already written stay written; only the cached and saved mode are left
  // unchanged. With no sensors nothing is written and the mode is still saved.
  if (!target_ok || !offset_ok) return false;
  mode_ = mode;
  SaveMode(settings_, identifier_, mode);
  return true;
}

// --- Zq12IAComboVoltage -----------------------------------------------------

Zq12IAComboVoltage::Zq12IAComboVoltage(const Identifier& parent, Tamber_Hardware::ISettings* settings)
    : identifier_(parent, {"Zq12IAComboVoltage0"}), settings_(settings) {
  mode_ = SavedMode(settings_, identifier_, HardwareMode(Tamber_Hardware_CPU::kPlaneIaCores).value_or(0));
}

int Zq12IAComboVoltage::GetTargetMode(ValueSource source) {
  switch (source) {
    case ValueSource::Settings: return SavedMode(settings_, identifier_, mode_);
    case ValueSource::Hardware:
      // Hardware here is judged from the rows' current control modes, not the mailbox: an offset
      // row in 10 means Adaptive, otherwise an override row in 12 means Override. When a row is
      // missing or neither code is set, the cached mode is kept.
      if (offset_ == nullptr || override_ == nullptr) return mode_;
      if (CodeOf(offset_) == 10) return 0;
      if (CodeOf(override_) == 12) return 1;
      return mode_;
    default: return mode_;
  }
}

ISensor* Zq12IAComboVoltage::GetTargetSensor(int mode) const {
  if (mode == 0) return adaptive_;
  if (mode == 1) return override_;
  return nullptr;
}

ISensor* Zq12IAComboVoltage::GetOffsetSensor(int mode) const { return mode == 0 ? offset_ : nullptr; }

void Zq12IAComboVoltage::AddSensor(ISensor* sensor) {
  if (sensor == nullptr || sensor->GetControl() == nullptr) return;
  const int code = CodeOf(sensor);
  // A later sensor of the same pair replaces the earlier one, and codes outside 7-12 are ignored.
  if (In(code, {7, 8})) adaptive_ = sensor;
  if (In(code, {9, 10})) offset_ = sensor;
  if (In(code, {11, 12})) override_ = sensor;
}

bool Zq12IAComboVoltage::Apply(float target_volts, float offset_volts, int mode) {
  // Any of the three rows missing fails before anything is written.
  if (adaptive_ == nullptr || offset_ == nullptr || override_ == nullptr || (mode != 0 && mode != 1)) return false;
  bool ok = false;
  if (mode == 1) {
    // Override: the adaptive target is cleared with 0 V and its result is ignored, the offset row
    // is moved to 9 without a write, and only the override write decides success.
    SetAndWrite(adaptive_->GetControl(), 7, 0.0f);  // not counted
    offset_->GetControl()->SetControlMode(9);
    ok = SetAndWrite(override_->GetControl(), 12, target_volts);
  } else {
    // Adaptive: the override row is moved to 11 without a write, and both adaptive writes run even
    // when the first fails.
    override_->GetControl()->SetControlMode(11);
    const bool target_ok = SetAndWrite(adaptive_->GetControl(), 8, target_volts);
    const bool offset_ok = SetAndWrite(offset_->GetControl(), 10, offset_volts);
    ok = target_ok && offset_ok;
  }
  if (!ok) return false;
  mode_ = mode;
  SaveMode(settings_, identifier_, mode);
  return true;
}

// --- The board sets ---------------------------------------------------------

BoardVoltageSet::BoardVoltageSet(const char* name, Tamber_Hardware::ISettings* settings,
                                 Tamber_Hardware::IHardware* processor, Tamber_Hardware::IHardware* mainboard)
    : processor_(processor), mainboard_(mainboard), identifier_({name}), settings_(settings) {}

void BoardVoltageSet::Collect(ISensor* sensor) {
  if (sensor->GetControl() == nullptr) return;  // nothing to set
  AddSensor(sensor, CodeOf(sensor));
}

// Processor sensors count only when of Control type, and board sub-hardware sensors when of
// Voltage or Control type. Processor sensors are routed first, so combos made for them come before
// those made from board sensors.
void BoardVoltageSet::Build() {
  using Tamber_Hardware::SensorType;
  if (processor_ != nullptr)
    for (ISensor* sensor : processor_->GetSensors())
      if (sensor->GetSensorType() == SensorType::Control) Collect(sensor);
  if (mainboard_ != nullptr)
    for (Tamber_Hardware::IHardware* sub : mainboard_->GetSubHardware())
      for (ISensor* sensor : sub->GetSensors())
        if (sensor->GetSensorType() == SensorType::Voltage || sensor->GetSensorType() == SensorType::Control)
          Collect(sensor);
  // The sort is stable, so sensors with equal names keep their collection order.
  std::stable_sort(others_.begin(), others_.end(), CompareSensorNames);
}

Zq06Voltage::Zq06Voltage(Tamber_Hardware::ISettings* settings, Tamber_Hardware::IHardware* processor,
                         Tamber_Hardware::IHardware* mainboard)
    : BoardVoltageSet("Zq06Voltage", settings, processor, mainboard) {}

void Zq06Voltage::AddSensor(ISensor* sensor, int code) {
  // IA codes go to the IA combo and GT codes 15-22 to a GT combo; every other code, ring codes
  // included, goes to the remainder.
  if (code >= 7 && code <= 14)
    AddToCombo(ia_combo_, sensor, [&] { return MakeCombo(Tamber_Hardware_CPU::kPlaneIaCores); });
  else if (code >= 15 && code <= 22)
    AddToCombo(second_combo_, sensor, [&] { return MakeCombo(Tamber_Hardware_CPU::kPlaneGt); });
  else
    AddOther(sensor);
}

Zq10Voltage::Zq10Voltage(Tamber_Hardware::ISettings* settings, Tamber_Hardware::IHardware* processor,
                         Tamber_Hardware::IHardware* mainboard)
    : BoardVoltageSet("Zq10Voltage", settings, processor, mainboard) {}

void Zq10Voltage::AddSensor(ISensor* sensor, int code) {
  // Ring codes 23-30 take the second combo here, so GT codes fall to the remainder.
  if (code >= 7 && code <= 14)
    AddToCombo(ia_combo_, sensor, [&] { return MakeCombo(Tamber_Hardware_CPU::kPlaneIaCores); });
  else if (code >= 23 && code <= 30)
    AddToCombo(second_combo_, sensor, [&] { return MakeCombo(Tamber_Hardware_CPU::kPlaneRing); });
  else
    AddOther(sensor);
}

Zq12Voltage::Zq12Voltage(Tamber_Hardware::ISettings* settings, Tamber_Hardware::IHardware* processor,
                         Tamber_Hardware::IHardware* mainboard)
    : BoardVoltageSet("Zq12Voltage", settings, processor, mainboard) {}

void Zq12Voltage::AddSensor(ISensor* sensor, int code) {
  if (code >= 7 && code <= 14) {
    // Kaby Lake-X has its own three-row combo; every other processor (the
    // boards' own Skylake-X, and the desktop processors their second
    // layout serves) pairs its rows as the other boards do.
    AddToCombo(ia_combo_, sensor, [&]() -> std::unique_ptr<IComboVoltage> {
      // The first IA sensor decides the combo type, and it holds for every later IA sensor.
      if (MicroarchitectureOf(processor_) == Tamber_Hardware_CPU::kKabyLakeX)
        return std::make_unique<Zq12IAComboVoltage>(identifier_, settings_);
      return MakeCombo(Tamber_Hardware_CPU::kPlaneIaCores);
    });
  } else if (code >= 23 && code <= 30) {
    AddToCombo(second_combo_, sensor, [&] { return MakeCombo(Tamber_Hardware_CPU::kPlaneRing); });
  } else {
    AddOther(sensor);
  }
}

std::unique_ptr<IVoltage> MakeBoardVoltageSet(Tamber_Hardware::BoardModel board, Tamber_Hardware::ISettings* settings,
                                              Tamber_Hardware::IHardware* processor,
                                              Tamber_Hardware::IHardware* mainboard) {
  // Example: board 12 gives Zq06Voltage, 9 gives Zq10Voltage, 8 gives Zq12Voltage, and a negative
  // board or any board above 17 gives null.
  if ((board >= 0 && board <= 6) || (board >= 11 && board <= 17))
    return std::make_unique<Zq06Voltage>(settings, processor, mainboard);
  if (board == 9 || board == 10) return std::make_unique<Zq10Voltage>(settings, processor, mainboard);
  if (board == 7 || board == 8) return std::make_unique<Zq12Voltage>(settings, processor, mainboard);
  return nullptr;
}

}  // namespace Tamber_Hardware_Voltage

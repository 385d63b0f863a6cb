/*
 * Keeps a voltage control's value in volts and its mode, both loaded from and saved to the
 * settings store. Their keys are built from the sensor's identifier and the control's name. A
 * write goes to the hardware first, as millivolts, and only a successful write changes the mode
 * and the saved value. The voltage table maps millivolts to register codes and back.
 */
#include "hardware/control/voltage_control.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "common/text.h"
#include "hardware/model/isensor.h"
#include "hardware/settings/settings.h"

namespace Tamber_Hardware {

// The modes a control may hold, derived from its default mode. Example: default 8 gives {7, 8} and
// default 9 gives {9, 10}; 1, and any default outside the listed ranges, stands alone.
std::vector<ControlMode> ControlModePair(const ControlPolicy& policy, ControlMode default_mode) {
  if (policy.default_resets_mode) return {0, 1};
  if (default_mode == 2 || default_mode == 3) return {2, 3};
  if (default_mode == 4 || default_mode == 5) return {4, 5};
  if (default_mode >= 7 && default_mode <= 30) {
    const ControlMode first = default_mode % 2 == 1 ? default_mode : default_mode - 1;
    return {first, first + 1};
  }
  return {default_mode};  // 0 and 6 stand alone
}

std::optional<int32_t> VoltsToMillivolts(float volts) {
  if (!std::isfinite(volts)) return std::nullopt;
  // The product is taken in float and rounded half up in double: 1.25 V gives 1250, and -0.0004 V
  // gives 0.
  const float product = volts * 1000.0f;
  const double rounded = std::floor(static_cast<double>(product) + 0.5);
  if (!(rounded >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<int32_t>::max())))
    return std::nullopt;
  return static_cast<int32_t>(rounded);
}

VoltageControl::VoltageControl(const ISensor& sensor, std::string_view name, ISettings* settings,
                               const ControlPolicy& policy, const Range& range, std::vector<VoltageRegPair> table)
    : identifier_(sensor.GetIdentifier(), {"control", name}),
      settings_(settings),
      policy_(policy),
      modes_(ControlModePair(policy, range.default_mode)),
      minimum_(static_cast<float>(range.minimum_mv) / 1000.0f),
      maximum_(static_cast<float>(range.maximum_mv) / 1000.0f),
      default_(static_cast<float>(range.default_mv) / 1000.0f),
      minimum_mv_(range.minimum_mv),
      maximum_mv_(range.maximum_mv),
      default_mv_(range.default_mv),
      table_(std::move(table)) {
  // The nonempty table is also what FloorEntry relies on to have an entry to return.
  if (!settings_) throw std::invalid_argument("a voltage control needs a settings store");
  if (table_.empty()) throw std::invalid_argument("a voltage control needs a voltage table");
  // A saved value this control cannot hold (not a whole finite number, or
  // outside the range: a file edited by hand) is as good as none, so it
  // never stands in for what the hardware holds.
  value_ = default_;
  const std::optional<double> saved_value = Tamber::Text::ParseExactDouble(settings_->GetString(Key("value"), ""));
  if (saved_value && static_cast<float>(*saved_value) >= minimum_ && static_cast<float>(*saved_value) <= maximum_)
    value_ = static_cast<float>(*saved_value);
  const ControlMode default_mode = policy_.default_resets_mode ? 0 : range.default_mode;
  // The fallback text is the default mode itself, so a missing key yields the default mode.
  const ControlMode saved =
      Tamber::Text::ParseInt32(settings_->GetString(Key("mode"), Tamber::Text::Format("%d", default_mode)));
  // A saved mode this control cannot hold is as good as none.
  mode_ = HoldsMode(saved) ? saved : default_mode;
}

std::string VoltageControl::Key(std::string_view part) const { return Identifier(identifier_, {part}).ToString(); }

bool VoltageControl::HoldsMode(ControlMode mode) const {
  return std::find(modes_.begin(), modes_.end(), mode) != modes_.end();
}

void VoltageControl::SetControlMode(ControlMode mode) {
  // A mode the control does not hold is ignored silently. Repeating the current mode writes
  // nothing unless save_mode_always is set.
  if (!HoldsMode(mode)) return;
  if (mode == mode_ && !policy_.save_mode_always) return;
  mode_ = mode;
  SaveMode();
}

void VoltageControl::SaveMode() { settings_->SetString(Key("mode"), Tamber::Text::Format("%d", mode_)); }

void VoltageControl::SaveValue(float volts) {
  if (volts != value_) value_ = volts;
  // The value is saved with three decimals, even when it has not changed.
  settings_->SetString(Key("value"), Tamber::Text::Format("%.3f", value_));
}

float VoltageControl::GetValue(ValueSource source) {
  switch (source) {
    case ValueSource::Settings: {
      // The saved mode replaces the cached one only when the control holds it. The value is parsed
      // without any range check, with the cached value's text as the default.
      if (policy_.settings_read_reloads_mode) {
        const ControlMode saved =
            Tamber::Text::ParseInt32(settings_->GetString(Key("mode"), Tamber::Text::Format("%d", mode_)));
        if (HoldsMode(saved)) mode_ = saved;
      }
      return static_cast<float>(
          Tamber::Text::ParseDouble(settings_->GetString(Key("value"), Tamber::Text::Format("%.3f", value_))));
    }
    case ValueSource::Hardware: {
      // When ReadBack gives no millivolts, the policy chooses between the default and the cached
      // value.
      const float fallback = policy_.fallback_to_default ? default_ : value_;
      const std::optional<int32_t> millivolts = ReadBack();
      return millivolts ? static_cast<float>(*millivolts) / 1000.0f : fallback;
    }
    case ValueSource::Cached:
    default:
      return value_;
  }
}

bool VoltageControl::SetDefault() {
  // The mode goes to 0 only under default_resets_mode. Otherwise the current mode is passed, which
  // changes nothing and is saved only under save_mode_always.
  SetControlMode(policy_.default_resets_mode ? 0 : mode_);
  return SetSoftwareValue(default_);
}

bool VoltageControl::SetSoftwareValue(float volts) {
  // Nothing that is not a number, or does not fit, goes any further.
  const std::optional<int32_t> millivolts = VoltsToMillivolts(volts);
  // A failed conversion or a failed hardware write returns false before the mode or the saved
  // value change.
  if (!millivolts || !WriteVoltage(*millivolts)) return false;
  // SetControlMode ignores 1 when the control does not hold it.
  SetControlMode(policy_.write_sets_mode_one ? 1 : mode_);
  SaveValue(volts);
  // A value that only the rounding brought into range, or the 0 V release,
  // leaves the default in the cache; the saved text keeps what was asked.
  if (minimum_ > volts) value_ = default_;
  return true;
}

const VoltageRegPair& VoltageControl::FloorEntry(int32_t millivolts) const {
  // Walks forward while the next entry's millivolts are at most the asked value; below the first
  // entry, the first entry is returned. Example: with 800, 900 and 1000 mV in the table, 950 mV
  // gives 900 and 700 mV gives 800.
  size_t index = 0;
  while (index + 1 < table_.size() && table_[index + 1].millivolts <= millivolts) ++index;
  return table_[index];
}

std::optional<int32_t> VoltageControl::FindCode(uint32_t code, uint16_t mask) const {
  // The first entry whose code matches in the masked bits wins.
  for (const VoltageRegPair& entry : table_)
    if ((entry.code & mask) == (code & mask)) return entry.millivolts;
  return std::nullopt;
}

}  // namespace Tamber_Hardware

/*
 * Builds a sensor parameter whose value comes from the settings store when a plausible value was
 * saved, else from its description's default. Afterwards it keeps the value, the default flag and
 * the stored key in step as the user sets, resets or learns a new default.
 */
#include "hardware/model/parameter.h"

#include <stdexcept>
#include <utility>

#include "common/text.h"
#include "hardware/model/isensor.h"
#include "hardware/settings/settings.h"

namespace Tamber_Hardware {
namespace {

// The name without spaces, lower-cased by the ASCII rule.
std::string KeyPart(const std::string& name) {
  // Spaces go first and ASCII lower-casing after, so "Fan Min" becomes "FanMin" and then "fanmin".
  std::string part;
  for (char c : name)
    if (c != ' ') part += c;
  return Tamber::Text::AsciiLower(part);
}

// It runs inside the member initializers, so a null sensor throws before the store is checked.
const Identifier& SensorIdentifier(ISensor* sensor) {
  if (sensor == nullptr) throw std::invalid_argument("sensor is null");
  return sensor->GetIdentifier();
}

}  // namespace

// The initializers run in member order. value_ reads description_ after it has been moved in,
// which works only because description_ is declared before value_ and identifier_. Reordering the
// members would read a moved-from description.
Parameter::Parameter(ParameterDescription description, ISensor* sensor, ISettings* settings)
    : sensor_(sensor),
      description_(std::move(description)),
      settings_(settings),
      value_(description_.GetDefaultValue()),
      is_default_(true),
      identifier_(SensorIdentifier(sensor), {"parameter", KeyPart(description_.GetName())}) {
  // This follows identifier_, so a name holding "/" throws from Identifier before a null store is
  // reported.
  if (settings_ == nullptr) throw std::invalid_argument("settings store is null");
  if (settings_->Contains(identifier_.ToString())) {
    // A saved value that is not finite or not plausible ("1e999" in a
    // hand-edited profile) would poison every reading made with it.
    const float saved = settings_->GetFloat(identifier_.ToString(), description_.GetDefaultValue());
    // For a range of 0 to 200, a saved 250 is ignored: the value stays at the default, is_default_
    // stays true, and the stored key is left in place.
    if (description_.Admits(saved)) {
      is_default_ = false;
      value_ = saved;
    }
  }
}

void Parameter::Accept(IVisitor* /*visitor*/) {}

void Parameter::Traverse(IVisitor* /*visitor*/) {}

ISensor* Parameter::GetSensor() const { return sensor_; }

const Identifier& Parameter::GetIdentifier() const { return identifier_; }

std::string Parameter::GetName() const { return description_.GetName(); }

std::string Parameter::GetDescription() const { return description_.GetDescription(); }

float Parameter::GetValue() const { return value_; }

void Parameter::SetValue(float value) {
  is_default_ = false;
  value_ = value;
  // It is saved even when equal to the default, and from then on the parameter no longer counts as
  // at its default.
  settings_->SetFloat(identifier_.ToString(), value_);
}

float Parameter::GetDefaultValue() const { return description_.GetDefaultValue(); }

void Parameter::SetDefaultValue(float value) {
  description_.SetDefaultValue(value);
  if (is_default_) value_ = value;
}

bool Parameter::GetIsDefault() const { return is_default_; }

void Parameter::SetIsDefault(bool is_default) {
  is_default_ = is_default;
  // False keeps the current value and leaves the store alone, so nothing is saved until SetValue.
  if (!is_default) return;
  value_ = description_.GetDefaultValue();
  settings_->Remove(identifier_.ToString());
}

}  // namespace Tamber_Hardware

#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "hardware/model/identifier.h"
#include "hardware/model/iparameter.h"

namespace Tamber_Hardware {

class ISettings;

// What a parameter is: its name (which, without spaces and lower-cased, is
// the last part of its settings key), a description, the default value and
// the range a saved value must lie in to be believed (every finite value
// unless given).
class ParameterDescription {
 public:
  ParameterDescription(std::string name, std::string description, float default_value,
                       float lowest = std::numeric_limits<float>::lowest(),
                       float highest = std::numeric_limits<float>::max())
      : name_(std::move(name)),
        description_(std::move(description)),
        default_value_(default_value),
        lowest_(lowest),
        highest_(highest) {}

  const std::string& GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }
  float GetDefaultValue() const { return default_value_; }
  void SetDefaultValue(float value) { default_value_ = value; }
  // True for a finite value within the range.
  bool Admits(float value) const { return std::isfinite(value) && value >= lowest_ && value <= highest_; }

 private:
  std::string name_;
  std::string description_;
  float default_value_;
  float lowest_;
  float highest_;
};

// A sensor parameter saved under the sensor's identifier + /parameter/ + the
// key part of its name ("TjMax [°C]" gives .../parameter/tjmax[°c]).
class Parameter : public IParameter {
 public:
  // Reads the saved value, if any: one that is not a number, not finite or
  // outside the description's range counts as absent, and the default
  // stands. Throws std::invalid_argument for a null
  // sensor or store and for a name holding a "/".
  Parameter(ParameterDescription description, ISensor* sensor, ISettings* settings);

  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  // Parameters accept no visitor and have no children.
  void Accept(IVisitor* visitor) override;
  void Traverse(IVisitor* visitor) override;

  ISensor* GetSensor() const override;
  const Identifier& GetIdentifier() const override;
  std::string GetName() const override;
  std::string GetDescription() const override;
  float GetValue() const override;
  // Saves the value; the parameter is no longer at its default.
  void SetValue(float value) override;
  float GetDefaultValue() const override;
  // A default learnt late (a reading that failed at first): the value
  // follows it while the parameter is at its default; a value the user set
  // stays.
  void SetDefaultValue(float value);
  bool GetIsDefault() const override;
  // True restores the default value and removes the saved one; false only
  // clears the flag.
  void SetIsDefault(bool is_default) override;

 private:
  ISensor* sensor_;  // not owned
  ParameterDescription description_;
  ISettings* settings_;  // not owned
  float value_;
  bool is_default_;
  Identifier identifier_;
};

}  // namespace Tamber_Hardware

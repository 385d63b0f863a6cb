#pragma once

#include <string>

#include "hardware/model/element.h"
#include "hardware/model/identifier.h"

namespace Tamber_Hardware {

class ISensor;

// A user-adjustable number of a sensor (an offset, a resistor value). Setting
// it saves it under its identifier; resetting it to the default removes the
// saved value.
class IParameter : public IElement {
 public:
  virtual ISensor* GetSensor() const = 0;
  virtual const Identifier& GetIdentifier() const = 0;
  virtual std::string GetName() const = 0;
  virtual std::string GetDescription() const = 0;
  virtual float GetValue() const = 0;
  virtual void SetValue(float value) = 0;
  virtual float GetDefaultValue() const = 0;
  virtual bool GetIsDefault() const = 0;
  virtual void SetIsDefault(bool is_default) = 0;
};

}  // namespace Tamber_Hardware

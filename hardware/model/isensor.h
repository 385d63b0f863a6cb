#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/model/element.h"
#include "hardware/model/identifier.h"
#include "hardware/model/iparameter.h"
#include "hardware/model/types.h"

namespace Tamber_Hardware {

class IControl;
class IHardware;

// A sensor's parameters, owned by the sensor.
using ParameterArray = std::vector<std::unique_ptr<IParameter>>;

// One measured quantity of a hardware, with its running minimum and maximum.
class ISensor : public IElement {
 public:
  virtual IHardware* GetHardware() const = 0;
  virtual SensorType GetSensorType() const = 0;
  virtual const Identifier& GetIdentifier() const = 0;
  // The name as it stands; the reference holds until the next SetName.
  virtual const std::string& GetName() const = 0;
  // An empty text restores the default name; the result is saved.
  virtual void SetName(std::string_view name) = 0;
  virtual std::int32_t GetIndex() const = 0;
  // Null when the sensor was built without parameter descriptions (as
  // opposed to an empty array).
  virtual const ParameterArray* GetParameters() const = 0;
  virtual float GetValue() const = 0;
  virtual float GetMin() const = 0;
  virtual float GetMax() const = 0;
  // The attached control, or null.
  virtual IControl* GetControl() const = 0;
};

}  // namespace Tamber_Hardware

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hardware/model/element.h"
#include "hardware/model/event.h"
#include "hardware/model/identifier.h"
#include "hardware/model/types.h"

namespace Tamber_Hardware {

class ISensor;

// One physical device the system watches: a processor, the mainboard, one
// sensor chip.
class IHardware : public IElement {
 public:
  // Fills `report` with this hardware's own report section; a hardware
  // without a section leaves it empty.
  virtual void GetReport(std::string& report) = 0;

  virtual std::string GetName() const = 0;
  // An empty text restores the default name; the result is saved.
  virtual void SetName(std::string_view name) = 0;
  virtual const Identifier& GetIdentifier() const = 0;
  virtual HardwareType GetHardwareType() const = 0;

  // Reads the device and writes its sensors' values.
  virtual void Update() = 0;

  // Hardware nested in this one. The list only refers to them.
  virtual const std::vector<IHardware*>& GetSubHardware() const = 0;
  // The active sensors. The list only refers to them.
  virtual const std::vector<ISensor*>& GetSensors() const = 0;

  // Raised with each sensor that becomes active.
  virtual Event<ISensor*>& SensorAdded() = 0;
};

}  // namespace Tamber_Hardware

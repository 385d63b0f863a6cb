#pragma once

#include <string>

#include "hardware/model/element.h"
#include "hardware/model/event.h"

namespace Tamber_Hardware {

class IHardware;

// The root of the hardware model.
class IComputer : public IElement {
 public:
  virtual bool GetMainboardEnabled() const = 0;
  virtual bool GetCPUEnabled() const = 0;

  // Appends the whole text report to `report`.
  virtual void GetReport(std::string& report) = 0;

  // Raised for each hardware of a group after the group is added.
  virtual Event<IHardware*>& HardwareAdded() = 0;
  // Raised for each hardware of a group before the group is closed.
  virtual Event<IHardware*>& HardwareRemoved() = 0;
};

}  // namespace Tamber_Hardware

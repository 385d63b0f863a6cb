#pragma once

#include <string>
#include <vector>

namespace Tamber_Hardware {

class IHardware;

// A group of hardware (the processor group, the mainboard group), owned by the
// computer. The group owns its hardware.
class IGroup {
 public:
  virtual ~IGroup() = default;

  // The group's hardware, in list order.
  virtual std::vector<IHardware*> GetHardware() const = 0;

  // Fills `report` with the group's own report section (empty for none).
  virtual void GetReport(std::string& report) = 0;

  // Releases what the group's hardware holds; called before the group is
  // deleted.
  virtual void Close() = 0;
};

}  // namespace Tamber_Hardware

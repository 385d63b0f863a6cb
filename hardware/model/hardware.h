#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hardware/model/event.h"
#include "hardware/model/identifier.h"
#include "hardware/model/ihardware.h"
#include "hardware/model/saved_name.h"

namespace Tamber_Hardware {

class ISettings;

// Base implementation of IHardware: identifier, default and saved name,
// settings, sub-hardware and active sensors. The derived class creates, owns
// and deletes its sensors and sub-hardware; the lists here only refer to them.
class Hardware : public IHardware {
 public:
  // The name saved under identifier + /name, if any, replaces `name`.
  // Throws std::invalid_argument for a null store.
  Hardware(std::string_view name, Identifier identifier, ISettings* settings);
  ~Hardware() override = default;

  Hardware(const Hardware&) = delete;
  Hardware& operator=(const Hardware&) = delete;

  // The visitor's VisitHardware with this hardware; std::invalid_argument for
  // a null visitor.
  void Accept(IVisitor* visitor) override;
  // Hardware has no children to traverse.
  void Traverse(IVisitor* visitor) override;

  void GetReport(std::string& report) override;
  std::string GetName() const override;
  void SetName(std::string_view name) override;
  const Identifier& GetIdentifier() const override;
  const std::vector<IHardware*>& GetSubHardware() const override;
  const std::vector<ISensor*>& GetSensors() const override;
  Event<ISensor*>& SensorAdded() override;

  // Adds the sensor to the active list and raises SensorAdded with it; a
  // sensor already active changes nothing and raises nothing.
  // std::invalid_argument for a null sensor.
  virtual void ActivateSensor(ISensor* sensor);

 protected:
  ISettings* GetSettings() const { return name_.GetSettings(); }
  // The derived class fills the sub-hardware list.
  std::vector<IHardware*>& SubHardwareList() { return sub_hardware_; }

 private:
  Event<ISensor*> sensor_added_;
  Identifier identifier_;
  SavedName name_;
  std::vector<IHardware*> sub_hardware_;
  std::vector<ISensor*> active_sensors_;
};

}  // namespace Tamber_Hardware

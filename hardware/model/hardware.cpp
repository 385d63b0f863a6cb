/*
 * Keeps a hardware node's identifier, its name saved in settings and its list of active sensors.
 * Activating a new sensor raises SensorAdded; traversal and report do nothing here.
 */
#include "hardware/model/hardware.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "hardware/model/element.h"

namespace Tamber_Hardware {

// name_ reads the member identifier_, not the moved parameter, so identifier_ must stay declared
// before name_.
Hardware::Hardware(std::string_view name, Identifier identifier, ISettings* settings)
    : identifier_(std::move(identifier)), name_(name, identifier_, settings) {}

void Hardware::Accept(IVisitor* visitor) {
  if (visitor == nullptr) throw std::invalid_argument("visitor is null");
  visitor->VisitHardware(this);
}

void Hardware::Traverse(IVisitor* /*visitor*/) {}

void Hardware::GetReport(std::string& /*report*/) {}

std::string Hardware::GetName() const { return name_.Get(); }

void Hardware::SetName(std::string_view name) { name_.Set(name); }

const Identifier& Hardware::GetIdentifier() const { return identifier_; }

const std::vector<IHardware*>& Hardware::GetSubHardware() const { return sub_hardware_; }

const std::vector<ISensor*>& Hardware::GetSensors() const { return active_sensors_; }

Event<ISensor*>& Hardware::SensorAdded() { return sensor_added_; }

void Hardware::ActivateSensor(ISensor* sensor) {
  if (sensor == nullptr) throw std::invalid_argument("sensor is null");
  // A linear search keeps each sensor listed once, so SensorAdded fires only on its first
  // activation.
  if (std::find(active_sensors_.begin(), active_sensors_.end(), sensor) != active_sensors_.end()) return;
  // Appended before the raise, so handlers already find the sensor in GetSensors.
  active_sensors_.push_back(sensor);
  sensor_added_.Raise(sensor);
}

}  // namespace Tamber_Hardware

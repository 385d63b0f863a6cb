/*
 * Builds a sensor: all the public constructors delegate through the Init tag to one private
 * constructor. That constructor derives the identifier from the hardware, loads the saved name,
 * and creates parameters only when descriptions were passed. Readings arrive through SetValue,
 * which keeps the running minimum and maximum.
 */
#include "hardware/model/sensor.h"

#include <bit>
#include <stdexcept>
#include <utility>

#include "common/text.h"
#include "hardware/model/control.h"
#include "hardware/model/ihardware.h"

namespace Tamber_Hardware {
namespace {

// The starting minimum and maximum: the floats nearest to 3.4e38 and
// -3.4e38 (not the largest float), which the report shows for a sensor that
// was never read.
constexpr float kInitialMin = std::bit_cast<float>(0x7F7FC99Eu);
constexpr float kInitialMax = std::bit_cast<float>(0xFF7FC99Eu);

// For hardware "/intelcpu/0", type Temperature and index 1, this gives
// "/intelcpu/0/temperature/1".
Identifier MakeIdentifier(IHardware* hardware, SensorType type, std::int32_t index) {
  if (hardware == nullptr) throw std::invalid_argument("hardware is null");
  return Identifier(hardware->GetIdentifier(), {Tamber::Text::AsciiLower(SensorTypeToString(type)),
                                                 Tamber::Text::Format("%d", index)});
}

}  // namespace

Sensor::Sensor(std::string_view name, std::int32_t index, SensorType type, IHardware* hardware,
               ISettings* settings)
    : Sensor(Init{}, name, index, false, type, hardware, std::nullopt, settings) {}

Sensor::Sensor(std::string_view name, std::int32_t index, SensorType type, IHardware* hardware,
               std::vector<ParameterDescription> descriptions, ISettings* settings)
    : Sensor(Init{}, name, index, false, type, hardware, std::optional(std::move(descriptions)), settings) {}

Sensor::Sensor(std::string_view name, std::int32_t index, bool default_hidden, SensorType type,
               IHardware* hardware, std::vector<ParameterDescription> descriptions, ISettings* settings)
    : Sensor(Init{}, name, index, default_hidden, type, hardware, std::optional(std::move(descriptions)), settings) {}

Sensor::Sensor(Init, std::string_view name, std::int32_t index, bool default_hidden, SensorType type,
               IHardware* hardware, std::optional<std::vector<ParameterDescription>> descriptions,
               ISettings* settings)
    : index_(index),
      default_hidden_(default_hidden),
      type_(type),
      hardware_(hardware),
      identifier_(MakeIdentifier(hardware, type, index)),
      name_(name, identifier_, settings),
      value_(0.0f),
      min_(kInitialMin),
      max_(kInitialMax) {
  // parameters_ stays null here; an empty vector still gets an empty array.
  if (!descriptions) return;
  parameters_ = std::make_unique<ParameterArray>();
  parameters_->reserve(descriptions->size());
  for (ParameterDescription& description : *descriptions)
    parameters_->push_back(std::make_unique<Parameter>(std::move(description), this, settings));
}

Sensor::~Sensor() = default;

void Sensor::Accept(IVisitor* /*visitor*/) {}

void Sensor::Traverse(IVisitor* /*visitor*/) {}

IHardware* Sensor::GetHardware() const { return hardware_; }

SensorType Sensor::GetSensorType() const { return type_; }

const Identifier& Sensor::GetIdentifier() const { return identifier_; }

const std::string& Sensor::GetName() const { return name_.Get(); }

void Sensor::SetName(std::string_view name) { name_.Set(name); }

std::int32_t Sensor::GetIndex() const { return index_; }

const ParameterArray* Sensor::GetParameters() const { return parameters_.get(); }

float Sensor::GetValue() const { return value_; }

float Sensor::GetMin() const { return min_; }

float Sensor::GetMax() const { return max_; }

IControl* Sensor::GetControl() const { return control_.get(); }

void Sensor::SetControl(std::unique_ptr<IControl> control) { control_ = std::move(control); }

void Sensor::SetValue(float value) {
  value_ = value;
  // From the starting bounds, a first reading of 40 sets both min and max to 40. A later 35 lowers
  // min to 35 and leaves max at 40.
  if (min_ > value) min_ = value;
  if (value > max_) max_ = value;
}

}  // namespace Tamber_Hardware

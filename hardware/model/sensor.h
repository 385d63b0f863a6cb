#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/model/identifier.h"
#include "hardware/model/isensor.h"
#include "hardware/model/parameter.h"
#include "hardware/model/saved_name.h"

namespace Tamber_Hardware {

class ISettings;

// A sensor of a hardware. Its identifier is the hardware's plus the type's
// name lower-cased and the index (/intelcpu/0/temperature/1). It owns its
// parameters and its control; the owning hardware writes its readings with
// SetValue.
class Sensor : public ISensor {
 public:
  // No parameters (GetParameters is null), not hidden.
  Sensor(std::string_view name, std::int32_t index, SensorType type, IHardware* hardware, ISettings* settings);
  // One parameter per description, in order; not hidden.
  Sensor(std::string_view name, std::int32_t index, SensorType type, IHardware* hardware,
         std::vector<ParameterDescription> descriptions, ISettings* settings);
  Sensor(std::string_view name, std::int32_t index, bool default_hidden, SensorType type, IHardware* hardware,
         std::vector<ParameterDescription> descriptions, ISettings* settings);
  // The constructors throw std::invalid_argument for a null hardware or store
  // and pass on the identifier errors of the parameters.

  ~Sensor() override;

  Sensor(const Sensor&) = delete;
  Sensor& operator=(const Sensor&) = delete;

  // Sensors accept no visitor and have no children.
  void Accept(IVisitor* visitor) override;
  void Traverse(IVisitor* visitor) override;

  IHardware* GetHardware() const override;
  SensorType GetSensorType() const override;
  const Identifier& GetIdentifier() const override;
  const std::string& GetName() const override;
  void SetName(std::string_view name) override;
  std::int32_t GetIndex() const override;
  const ParameterArray* GetParameters() const override;
  // 0 until the first reading.
  float GetValue() const override;
  // 3.4e38 until the first reading that is a number.
  float GetMin() const override;
  // -3.4e38 until the first reading that is a number.
  float GetMax() const override;
  IControl* GetControl() const override;

  // Attaches the control; the sensor owns it from then on. A control
  // attached earlier is deleted.
  void SetControl(std::unique_ptr<IControl> control);

  // Stores a reading: the value, then the minimum lowered, then the maximum
  // raised. A NaN reading changes the value but neither minimum nor maximum.
  void SetValue(float value);

  bool GetDefaultHidden() const { return default_hidden_; }

 private:
  struct Init {};
  Sensor(Init, std::string_view name, std::int32_t index, bool default_hidden, SensorType type, IHardware* hardware,
         std::optional<std::vector<ParameterDescription>> descriptions, ISettings* settings);

  std::int32_t index_;
  bool default_hidden_;
  SensorType type_;
  IHardware* hardware_;  // not owned: the owner
  Identifier identifier_;
  SavedName name_;
  std::unique_ptr<ParameterArray> parameters_;  // null: built without descriptions
  float value_;
  float min_;
  float max_;
  std::unique_ptr<IControl> control_;
};

}  // namespace Tamber_Hardware

#pragma once

#include <cstdint>
#include <vector>

#include "hardware/model/identifier.h"
#include "hardware/types.h"

namespace Tamber_Hardware {

// The integer mode of a control, saved with it. Board chips use 0 and 1 (or
// the code their board table gives); processor voltage controls use 2 to 30.
using ControlMode = std::int32_t;

// One selectable voltage of a control and the register code that produces it.
struct VoltageRegPair {
  std::int32_t millivolts;  // negative for offset and trim controls
  std::uint16_t code;       // byte-coded chips leave the high byte 0
};

// A writable voltage output, attached to one sensor and owned by it. Values
// are volts.
class IControl {
 public:
  virtual ~IControl() = default;

  // The control's identifier; extended by "value" or "mode" it gives the
  // control's settings keys.
  virtual const Identifier& GetIdentifier() const = 0;

  virtual ControlMode GetControlMode() = 0;
  // Stores and saves the mode; touches no hardware (the next
  // SetSoftwareValue carries it to the chip).
  virtual void SetControlMode(ControlMode mode) = 0;

  virtual float GetValue(ValueSource source) = 0;

  // Applies the default value through SetSoftwareValue and returns its result.
  virtual bool SetDefault() = 0;

  virtual float GetMinValue() const = 0;
  virtual float GetMaxValue() const = 0;

  // Writes the voltage to the hardware; on success records mode and value and
  // returns true, on failure records nothing and returns false.
  virtual bool SetSoftwareValue(float volts) = 0;

  // The selectable voltages in ascending order; never empty. Owned by the
  // control.
  virtual const std::vector<VoltageRegPair>& GetVoltageTable() const = 0;
};

}  // namespace Tamber_Hardware

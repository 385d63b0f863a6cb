#pragma once

#include <cstdint>
#include <string_view>

namespace Tamber_Hardware {

// What a sensor measures. The code is a plain 32-bit number: values outside
// the named ones can occur and are called "Unknown".
enum class SensorType : std::int32_t {
  Voltage = 0,
  Clock = 1,
  Temperature = 2,
  Load = 3,
  Fan = 4,
  Flow = 5,
  Control = 6,
  Level = 7,
  Factor = 8,
  Power = 9,
  Data = 10,
};

// The display name of a sensor type ("Voltage", ..., "Data"); "Unknown" for
// any other code. Lower-cased, it is the type part of sensor identifiers.
std::string_view SensorTypeToString(SensorType type);

// What kind of device a hardware object is.
enum class HardwareType : std::int32_t {
  Mainboard = 0,
  SuperIO = 1,
  CPU = 2,
};

}  // namespace Tamber_Hardware

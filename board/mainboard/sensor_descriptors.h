#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tamber_Hardware_Mainboard {

// The records a board sensor hardware builds its sensors from: which raw
// input of the chip becomes a sensor, its name and, for voltages, how the
// reading is scaled (value = raw + (raw - Vf) * Ri / Rf).
struct VoltageDescriptor {
  std::string name;
  uint32_t index = 0;  // the chip's voltage input
  float ri = 0.0f;
  float rf = 1.0f;
  float vf = 0.0f;
  bool hidden = false;  // hidden until the user shows it

  // The reading multiplied by g.
  static VoltageDescriptor Gain(std::string name, uint32_t index, float g) {
    return {std::move(name), index, g - 1.0f, 1.0f, 0.0f, false};
  }
  // A divider of a over b followed by a further factor c: the reading
  // multiplied by (a + b) * c / b. Each step in single precision, in this
  // order.
  static VoltageDescriptor Divider(std::string name, uint32_t index, float a, float b, float c = 1.0f) {
    const float sum = a + b;
    const float scaled = sum * c;
    const float ri = scaled - b;
    return {std::move(name), index, ri, b, 0.0f, false};
  }
  // Parameters given as they are; hidden by default.
  static VoltageDescriptor Explicit(std::string name, uint32_t index, float ri, float rf, float vf) {
    return {std::move(name), index, ri, rf, vf, true};
  }
};

struct TemperatureDescriptor {
  std::string name;
  uint32_t index = 0;  // the chip's temperature input
};

struct FanDescriptor {
  std::string name;
  uint32_t index = 0;  // the chip's fan input
};

// Names the sensor that a control channel attaches to.
struct ChannelDescriptor {
  std::string name;
  uint32_t channel = 0;
};

// What the per-board sensor tables give for one chip on one board. Each
// control sensor is a sensor of type Control whose index is its channel;
// its channel descriptor (same name and number) comes before the board's
// other channel descriptors.
struct SensorLayout {
  std::vector<VoltageDescriptor> voltages;
  std::vector<TemperatureDescriptor> temperatures;
  std::vector<FanDescriptor> fans;
  std::vector<ChannelDescriptor> control_sensors;
};

}  // namespace Tamber_Hardware_Mainboard

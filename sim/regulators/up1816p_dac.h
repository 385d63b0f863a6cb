#pragma once

#include <array>
#include <cstdint>

#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

// A UP1816P current DAC: three channel registers (1, 2, 3), each a code
// byte whose bit 7 is the direction pin and bits 6-0 a count of 10 µA. Which
// value of bit 7 lowers the rail depends on how the board wires the output
// into the regulator's feedback; the rail is base ± current × resistance
// with a 2490 Ω feedback resistor.
class Up1816pDac final : public RegisterMapSlave {
 public:
  static constexpr double kResistanceOhm = 2490.0;
  static constexpr double kMicroampsPerCount = 10.0;

  struct Channel {
    double base_mv = 0.0;
    bool set_bit_raises = false;  // bit 7 set sources current into the feedback
  };

  void Wire(uint8_t reg, Channel channel) { channels_.at(reg - 1) = channel; }
  double RailVolts(uint8_t reg) const;

 private:
  std::array<Channel, 3> channels_{};
};

}  // namespace Tamber_Sim

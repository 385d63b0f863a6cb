#pragma once

#include <array>
#include <cstdint>

#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

// An F72262 current DAC: three channel registers (1, 2, 3), each a code
// byte whose bit 7 picks the range (0 fine, 1 coarse), bit 6 the direction
// (0 sources current and raises the regulator's output, 1 sinks it and
// lowers the output) and bits 5-0 the count. A channel's current flows
// through the feedback resistor of the regulator it trims, so its rail is
// base ± current × resistance. Currents per count: fine 10 µA up and 50 µA
// down, coarse 200 µA up and 400 µA down.
class F72262Dac final : public RegisterMapSlave {
 public:
  struct Channel {
    double base_mv = 0.0;       // the regulator's output with no current
    double resistance_ohm = 0;  // the feedback resistor the current meets
  };

  // The wiring of channel `reg` (1 to 3).
  void Wire(uint8_t reg, Channel channel) { channels_.at(reg - 1) = channel; }
  // The rail that channel `reg` (1 to 3) produces, in volts.
  double RailVolts(uint8_t reg) const;

  // The current one count of a code moves, in microamperes, and whether it
  // lowers the output.
  static double MicroampsPerCount(uint8_t code);
  static bool Lowers(uint8_t code) { return (code & 0x40) != 0; }

 private:
  std::array<Channel, 3> channels_{};
};

}  // namespace Tamber_Sim

#pragma once

#include <cstdint>

#include "sim/regulators/regulator_slave.h"

namespace Tamber_Sim {

// An IR35201 or IR35204 two-loop controller at its VID registers. Each loop
// has a 9-bit VID code: bits 8-1 in its VID register (loop 1 0xE3, loop 2
// 0xE4), bit 0 in register 0xE5 (loop 1 bit 7, loop 2 bit 6). Code 0 hands
// the loop back to the processor's VID; any other code gives
// zero + step × code on the loop's VID scale. Loop 1 adds the signed offset
// byte 0xE1 in 5 mV steps.
class Ir35204Regulator final : public RegulatorSlave {
 public:
  // A loop's VID scale: millivolts at code 0 and per code.
  struct VidScale {
    int32_t zero_mv = 10;
    int32_t step_mv = 5;
  };

  Ir35204Regulator() : Ir35204Regulator(VidScale(), VidScale()) {}
  Ir35204Regulator(VidScale loop1, VidScale loop2) : scales_{loop1, loop2} {}

  double RailVolts(int loop) const;
  int32_t Code(int loop) const;
  // Sets the loop's code (0: the processor drives it).
  void SetCode(int loop, int32_t code);

 private:
  VidScale scales_[2];
};

}  // namespace Tamber_Sim

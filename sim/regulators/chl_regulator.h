#pragma once

#include <cstdint>

#include "sim/regulators/regulator_slave.h"

namespace Tamber_Sim {

// A CHL8325A or CHL8328 controller at its vendor registers. Each loop has an
// enable register whose bit 6 hands the loop to the software VID, a VID
// register and an extension register that counts the steps beyond it:
// loop 1 0xD0, 0xD1, 0xB3; loop 2 0xD2, 0xD3, 0xB4. While bit 6 is clear the
// loop follows the processor's VID; while set its output is
// zero + 5 mV × (VID + extension), where zero is the output at count 0
// (245 mV on the standard VID scale; a board that shifts the scale gives its
// own).
class ChlRegulator final : public RegulatorSlave {
 public:
  static constexpr int32_t kStandardZeroMv = 245;

  explicit ChlRegulator(int32_t zero_mv = kStandardZeroMv) : zero_mv_(zero_mv) {}

  // The loop's output in volts (loop 1 or 2).
  double RailVolts(int loop) const;
  // Puts the loop under software control at `volts` (as firmware would).
  void SetSoftwareOutput(int loop, double volts);

 private:
  int32_t zero_mv_;
};

}  // namespace Tamber_Sim

/*
 * Turns a channel's code byte into its current and the rail that current trims.
 */
#include "sim/regulators/f72262_dac.h"

namespace Tamber_Sim {

double F72262Dac::MicroampsPerCount(uint8_t code) {
  const bool coarse = (code & 0x80) != 0;
  if (Lowers(code)) return coarse ? 400.0 : 50.0;
  return coarse ? 200.0 : 10.0;
}

double F72262Dac::RailVolts(uint8_t reg) const {
  // A reg outside 1 to 3 makes at() throw std::out_of_range.
  const Channel& channel = channels_.at(reg - 1);
  const uint8_t code = GetByte(reg);
  // Code 0xC5 is coarse and lowering: 5 counts × 400 µA = 2000 µA, which through 100 Ω lowers the
  // base by 200 mV.
  const double microamps = MicroampsPerCount(code) * (code & 0x3F);
  const double offset_mv = microamps * channel.resistance_ohm / 1000.0;
  return (channel.base_mv + (Lowers(code) ? -offset_mv : offset_mv)) / 1000.0;
}

}  // namespace Tamber_Sim

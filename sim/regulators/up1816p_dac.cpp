/*
 * Computes a current DAC channel's rail voltage from its register byte and the board wiring given
 * to Wire; for example, 5 counts give 10 × 5 × 2490 / 1000 = 124.5 mV of offset.
 */
#include "sim/regulators/up1816p_dac.h"

namespace Tamber_Sim {

double Up1816pDac::RailVolts(uint8_t reg) const {
  // The register number is 1 to 3; at() throws std::out_of_range for any other, including 0.
  const Channel& channel = channels_.at(reg - 1);
  const uint8_t code = GetByte(reg);
  const double offset_mv = kMicroampsPerCount * (code & 0x7F) * kResistanceOhm / 1000.0;
  // The offset is added when bit 7 matches the wiring's set_bit_raises; for example, code 0x85
  // with set_bit_raises true and base 1000 mV gives 1.1245 V.
  const bool raises = ((code & 0x80) != 0) == channel.set_bit_raises;
  return (channel.base_mv + (raises ? offset_mv : -offset_mv)) / 1000.0;
}

}  // namespace Tamber_Sim

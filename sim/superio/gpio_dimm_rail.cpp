/*
 * Maps bit 7 of GPIO register 0xF1 to the rail's volts: set 1.25, clear 1.35.
 */
#include "sim/superio/gpio_dimm_rail.h"

namespace Tamber_Sim {

double GpioDimmRailVolts(const SuperIOChip& chip) { return (chip.state().gpio[0xF1] & 0x80) != 0 ? 1.25 : 1.35; }

}  // namespace Tamber_Sim

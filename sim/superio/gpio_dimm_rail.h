#pragma once

#include "sim/superio/superio_chip.h"

namespace Tamber_Sim {

// The memory rail of a board that selects it with a Super I/O GPIO pin:
// bit 7 of register 0xF1 of logical device 6 switches the regulator's
// feedback divider, set for 1.25 V and clear for 1.35 V.
double GpioDimmRailVolts(const SuperIOChip& chip);

}  // namespace Tamber_Sim

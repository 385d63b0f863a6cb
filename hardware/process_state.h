#pragma once

namespace Tamber_Hardware {

// Returns every process-wide singleton of the hardware core to its start
// state: the driver access (Ring0) now; each further singleton adds its reset
// here. Test fixtures call it when a test ends, while the platform services
// the test installed are still in place.
void ResetProcessWideState();

}  // namespace Tamber_Hardware

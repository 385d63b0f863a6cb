#pragma once

namespace Tamber_Hardware {

// Returns every process-wide singleton of the hardware core to its start
// state: the SMBus object with its base port, mutex and hold flag, the
// SMBIOS reader, the report's system-text source and the driver access
// (Ring0); each further singleton adds its reset here. Test fixtures call it
// when a test ends, while the platform services the test installed are
// still in place.
void ResetProcessWideState();

}  // namespace Tamber_Hardware

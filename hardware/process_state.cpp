#include "hardware/process_state.h"

#include "hardware/driver/ring0.h"
#include "hardware/smbios/smbios.h"
#include "hardware/smbus/smbus.h"

namespace Tamber_Hardware {

void ResetProcessWideState() {
  SMBus::ResetForTesting();
  SMBIOS::Release();
  Ring0::ResetForTesting();
}

}  // namespace Tamber_Hardware

#include "hardware/process_state.h"

#include "hardware/driver/ring0.h"
#include "hardware/smbus/smbus.h"

namespace Tamber_Hardware {

void ResetProcessWideState() {
  SMBus::ResetForTesting();
  Ring0::ResetForTesting();
}

}  // namespace Tamber_Hardware

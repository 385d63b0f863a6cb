#include "hardware/process_state.h"

#include "hardware/driver/ring0.h"

namespace Tamber_Hardware {

void ResetProcessWideState() { Ring0::ResetForTesting(); }

}  // namespace Tamber_Hardware

#include "hardware/process_state.h"

#include "hardware/clock/processor_clock.h"
#include "hardware/driver/ring0.h"

namespace Tamber_Hardware {

void ResetProcessWideState() {
  Ring0::ResetForTesting();
  Tamber_ICCS::SetProcessorClockForTesting(nullptr);
}

}  // namespace Tamber_Hardware

/*
 * Resets each hardware-core singleton in turn: SMBus, the SMBIOS reader, the report's system-text
 * source, the processor clock hook and Ring0 driver access.
 */
#include "hardware/process_state.h"

#include "hardware/clock/processor_clock.h"
#include "hardware/driver/ring0.h"
#include "hardware/report/report.h"
#include "hardware/smbios/smbios.h"
#include "hardware/smbus/smbus.h"

namespace Tamber_Hardware {

void ResetProcessWideState() {
  SMBus::ResetForTesting();
  SMBIOS::Release();
  SetSystemTextSource(nullptr);
  Tamber_ICCS::SetProcessorClockForTesting(nullptr);
  Ring0::ResetForTesting();
}

}  // namespace Tamber_Hardware

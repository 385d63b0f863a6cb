#pragma once

#include "hardware/clock/iclock.h"
#include "hardware/types.h"

namespace Tamber_ICCS {

// Where an Intel processor's base clock comes from.
enum class ProcessorClockSource {
  kNone,
  kSLG505YC264C,
  kIccLib,
  kZq12,
  kZq15,
  kZq16,
  kZq19,
};

// The clock generator an Intel processor of `microarchitecture` uses on
// `board`. Sandy Bridge to Ivy Bridge-E: the SLG505YC264C; Haswell to Kaby
// Lake: the clock-control library; Skylake-X and Kaby Lake-X: the Zq12 chip on
// boards 7 to 9, the library elsewhere; Coffee Lake: Zq19 on boards 0 and 1,
// Zq15 on 2 and 6, none on 4, Zq16 elsewhere. Boards 3 and 36 (not
// recognised) have no clock generator whatever the processor, as the
// mainboard decides for them too; older processors have none either.
ProcessorClockSource ChooseProcessorClock(Tamber_Hardware_CPU::Microarchitecture microarchitecture,
                                          Tamber_Hardware::BoardModel board);

// The process-wide instance of `source` (made on first use), or null when
// there is none or it cannot be made. The Zq12 instance is told the
// processor's microarchitecture. Not owned: the computer releases the
// instances when it closes.
IClock* GetProcessorClockInstance(ProcessorClockSource source,
                                  Tamber_Hardware_CPU::Microarchitecture microarchitecture);

// Tests: every source other than kNone answers with `clock` (null restores
// the real instances). Reset by ResetProcessWideState.
void SetProcessorClockForTesting(IClock* clock);

}  // namespace Tamber_ICCS

/*
 * Destroys the process-wide clock instances in a fixed order, the clock-library client first and
 * the board generators after it. The test reset runs that same release and then also destroys the
 * Zq19 generator, which a normal release keeps.
 */
#include "hardware/clock/clock_release.h"

#include "hardware/clock/icc_lib.h"
#include "hardware/clock/slg505yc264c.h"
#include "hardware/clock/zq05_clock_generator.h"
#include "hardware/clock/zq12_clock_generator.h"
#include "hardware/clock/zq15_clock_generator.h"
#include "hardware/clock/zq16_clock_generator.h"
#include "hardware/clock/zq19_clock_generator.h"

namespace Tamber_ICCS {

void ReleaseClockInstances() {
  IccLib::DestroyInstance();
  SLG505YC264C::DestroyInstance();
  Zq05ClockGenerator::DestroyInstance();
  Zq12ClockGenerator::DestroyInstance();
  Zq15ClockGenerator::DestroyInstance();
  Zq16ClockGenerator::DestroyInstance();
}

void ResetClockInstancesForTesting() {
  ReleaseClockInstances();
  Zq19ClockGenerator::DestroyInstance();
}

}  // namespace Tamber_ICCS

#pragma once

namespace Tamber_ICCS {

// Destroys the process-wide clock instances that exist: the clock-library
// client, then the SLG505YC264C, Zq05, Zq12, Zq15 and Zq16 generators. The
// Zq19 generator lives until the process ends and is left alone.
void ReleaseClockInstances();

// Every instance, the Zq19 included: back to the start state, for tests.
void ResetClockInstancesForTesting();

}  // namespace Tamber_ICCS

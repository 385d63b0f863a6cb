#include "sim/virtual_clock.h"

namespace Tamber_Sim {

namespace {
// a * b / 1e9 without overflow for any realistic a (ns) and b (Hz).
uint64_t Scale(uint64_t ns, uint64_t hz) {
  const unsigned __int128 product = static_cast<unsigned __int128>(ns) * hz;
  return static_cast<uint64_t>(product / 1'000'000'000u);
}
}  // namespace

int64_t VirtualClock::PerformanceCounter() const {
  return static_cast<int64_t>(Scale(Nanoseconds(), static_cast<uint64_t>(PerformanceFrequency())));
}

uint64_t VirtualClock::TimeStampCounter() const { return Scale(Nanoseconds(), TscFrequency()); }

}  // namespace Tamber_Sim

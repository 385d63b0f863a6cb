/*
 * Computes and sets each loop's output from low and optional high step registers. A control bit
 * shared by both loops decides the source, and a board multiplier is asked at each call.
 */
#include "sim/regulators/ir_vid_regulator.h"

#include <algorithm>
#include <cmath>

namespace Tamber_Sim {
namespace {

constexpr uint8_t kControl = 0xE4;
constexpr uint8_t kLow[2] = {0x6A, 0x6C};
constexpr uint8_t kHigh[2] = {0x8D, 0x8E};
constexpr int32_t kLowLast = 0xFB;  // the last low code every chip of the family takes

}  // namespace

IrVidRegulator::IrVidRegulator(Loop loop1, Loop loop2, bool has_high_registers)
    : loops_{loop1, loop2}, has_high_(has_high_registers) {
  // Control bit 0 starts set, so both loops follow the processor's VID until SetSoftwareOutput
  // clears it.
  SetByte(kControl, 0x01);
}

double IrVidRegulator::RailVolts(int loop) const {
  const size_t i = loop == 2 ? 1 : 0;
  const double multiplier = multiplier_ ? multiplier_() : 1.0;
  if (GetByte(kControl) & 0x01) return processor_vid();
  const int32_t count = GetByte(kLow[i]) + (has_high_ ? GetByte(kHigh[i]) : 0);
  return (loops_[i].zero_mv + loops_[i].step_mv * count) / 1000.0 * multiplier;
}

void IrVidRegulator::SetSoftwareOutput(int loop, double volts) {
  const size_t i = loop == 2 ? 1 : 0;
  const double multiplier = multiplier_ ? multiplier_() : 1.0;
  // Dividing by the multiplier first makes the reading come back at volts: at 1.25, a request of
  // 1.5 V is stored as 1.2 V of steps.
  const auto count = static_cast<int32_t>(
      std::lround((volts / multiplier * 1000.0 - loops_[i].zero_mv) / loops_[i].step_mv));
  // With high registers the low byte stops at 0xFB and the rest spills over, so count 260 gives
  // low 251 and high 9. Without them the count saturates at 0xFF.
  const int32_t low = has_high_ ? std::clamp(count, 0, kLowLast) : std::clamp(count, 0, 0xFF);
  SetByte(kLow[i], static_cast<uint8_t>(low));
  if (has_high_) SetByte(kHigh[i], static_cast<uint8_t>(std::clamp(count - low, 0, 0xFF)));
  SetByte(kControl, static_cast<uint8_t>(GetByte(kControl) & ~0x01));
}

}  // namespace Tamber_Sim

#include "sim/regulators/ir_vid_regulator.h"

namespace Tamber_Sim {
namespace {

constexpr uint8_t kControl = 0xE4;
constexpr uint8_t kLow[2] = {0x6A, 0x6C};
constexpr uint8_t kHigh[2] = {0x8D, 0x8E};

}  // namespace

IrVidRegulator::IrVidRegulator(Loop loop1, Loop loop2, bool has_high_registers)
    : loops_{loop1, loop2}, has_high_(has_high_registers) {
  SetByte(kControl, 0x01);
}

double IrVidRegulator::RailVolts(int loop) const {
  const size_t i = loop == 2 ? 1 : 0;
  const double multiplier = multiplier_ ? multiplier_() : 1.0;
  if (GetByte(kControl) & 0x01) return processor_vid();
  const int32_t count = GetByte(kLow[i]) + (has_high_ ? GetByte(kHigh[i]) : 0);
  return (loops_[i].zero_mv + loops_[i].step_mv * count) / 1000.0 * multiplier;
}

}  // namespace Tamber_Sim

/*
 * Computes and sets each loop's output from its register bytes; any loop number other than 2 uses
 * loop 1's registers.
 */
#include "sim/regulators/chl_regulator.h"

#include <cmath>

namespace Tamber_Sim {
namespace {

struct LoopRegisters {
  uint8_t enable, vid, extension;
};
constexpr LoopRegisters kLoops[2] = {{0xD0, 0xD1, 0xB3}, {0xD2, 0xD3, 0xB4}};
constexpr uint8_t kSoftwareVid = 0x40;

}  // namespace

double ChlRegulator::RailVolts(int loop) const {
  const LoopRegisters& r = kLoops[loop == 2 ? 1 : 0];
  if ((GetByte(r.enable) & kSoftwareVid) == 0) return processor_vid();
  const int32_t count = GetByte(r.vid) + GetByte(r.extension);
  // VID 0xFF plus extension 5 gives count 260, so (245 + 1300) / 1000 = 1.545 V on the standard
  // scale.
  return (zero_mv_ + 5 * count) / 1000.0;
}

void ChlRegulator::SetSoftwareOutput(int loop, double volts) {
  const LoopRegisters& r = kLoops[loop == 2 ? 1 : 0];
  // Counts above 0xFF spill into the extension: 1.6 V gives (1600 - 245) / 5 = 271, so VID 0xFF
  // and extension 16.
  const auto count = static_cast<int32_t>(std::lround((volts * 1000.0 - zero_mv_) / 5.0));
  SetByte(r.vid, static_cast<uint8_t>(count > 0xFF ? 0xFF : count));
  SetByte(r.extension, static_cast<uint8_t>(count > 0xFF ? count - 0xFF : 0));
  SetByte(r.enable, static_cast<uint8_t>(GetByte(r.enable) | kSoftwareVid));
}

}  // namespace Tamber_Sim

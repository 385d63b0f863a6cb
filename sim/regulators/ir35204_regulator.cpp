/*
 * Packs each loop's 9-bit VID code across the loop's own VID register and a shared flags byte, and
 * turns that code into the loop's rail.
 */
#include "sim/regulators/ir35204_regulator.h"

namespace Tamber_Sim {
namespace {

constexpr uint8_t kFlags = 0xE5, kOffset = 0xE1;
constexpr uint8_t kVid[2] = {0xE3, 0xE4};
constexpr uint8_t kMask[2] = {0x80, 0x40};

size_t Index(int loop) { return loop == 2 ? 1 : 0; }

}  // namespace

int32_t Ir35204Regulator::Code(int loop) const {
  const size_t i = Index(loop);
  // VID 0x80 with the loop's flag set gives code 0x101 = 257; on the default scale that is 10 + 5
  // × 257 = 1295 mV.
  return GetByte(kVid[i]) << 1 | ((GetByte(kFlags) & kMask[i]) != 0 ? 1 : 0);
}

void Ir35204Regulator::SetCode(int loop, int32_t code) {
  const size_t i = Index(loop);
  SetByte(kVid[i], static_cast<uint8_t>(code >> 1));
  const uint8_t flags = GetByte(kFlags);
  // Only this loop's flag bit changes, so the other loop's low bit survives.
  SetByte(kFlags, static_cast<uint8_t>((code & 1) ? flags | kMask[i] : flags & ~kMask[i]));
}

double Ir35204Regulator::RailVolts(int loop) const {
  const size_t i = Index(loop);
  const int32_t code = Code(loop);
  double volts = code == 0 ? processor_vid() : (scales_[i].zero_mv + scales_[i].step_mv * code) / 1000.0;
  // The offset byte is read signed, so 0xFE adds -10 mV. It applies to loop 1 even when the
  // processor drives it.
  if (i == 0) volts += static_cast<int8_t>(GetByte(kOffset)) * 5 / 1000.0;
  return volts;
}

}  // namespace Tamber_Sim

#pragma once

#include <cstdint>
#include <functional>

#include "sim/regulators/regulator_slave.h"

namespace Tamber_Sim {

// An IR-family controller whose loops take a VID code in a low register and
// the steps beyond the low register's last code in a high register: the
// IR3570B (loop 1 0x6A/0x8D, loop 2 0x6C/0x8E; the low register stops at
// 0xFB), the IR3567A (same registers, stops at 0xFF) and the IR3563A (0x6A
// only). Bit 0 of register 0xE4 set hands every loop to the processor's VID;
// clear, a loop gives zero + step × (low + high). A board pin may multiply
// the output (the IR3563A's range pin: 1.25 in the high range).
class IrVidRegulator final : public RegulatorSlave {
 public:
  struct Loop {
    int32_t zero_mv;
    int32_t step_mv;
  };

  // Loop 1's and loop 2's scales. Bit 0 of 0xE4 starts set (the processor
  // drives the loops until software takes them).
  IrVidRegulator(Loop loop1, Loop loop2, bool has_high_registers = true);

  double RailVolts(int loop) const;
  // Hands every loop to software and puts `loop` at `volts` (as firmware
  // would): the steps up to 0xFB in the low register, the rest in the high.
  void SetSoftwareOutput(int loop, double volts);
  // The multiplier of the output, asked at each reading.
  void SetOutputMultiplier(std::function<double()> multiplier) { multiplier_ = std::move(multiplier); }

 private:
  Loop loops_[2];
  bool has_high_;
  std::function<double()> multiplier_;
};

// The scales of the boards' IR-family chips.
inline IrVidRegulator::Loop Ir3570bLoop1(int32_t vid_offset_mv) { return {245 - vid_offset_mv, 5}; }
inline constexpr IrVidRegulator::Loop kIr3570bLoop2{490, 10};
inline IrVidRegulator::Loop Ir3567aLoop(int32_t vid_base_mv) { return {vid_base_mv, 5}; }
inline constexpr IrVidRegulator::Loop kIr3563aLoop{490, 10};

}  // namespace Tamber_Sim

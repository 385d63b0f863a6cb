#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace Tamber_Sim {

class Machine;
class SmbusHostController;
class BoardSensorSet;
class F72262Dac;
class Up1816pDac;
struct BoardDescription;

// The chips that set a board's voltages: its regulators (board_regulators.h),
// the offset DACs on the SMBus and the Super I/O GPIO pin of a two-level
// memory rail.
// Each output is wired to the board rail it trims, so the rail (and the
// sensor that reads it) follows what the program writes. At power-on the
// firmware has set every DAC channel to the code nearest its rail's nominal
// voltage and left its straps in the Super I/O.
class BoardControlChips {
 public:
  static std::shared_ptr<BoardControlChips> Attach(Machine& machine, SmbusHostController& smbus,
                                                   BoardSensorSet* sensors, const BoardDescription& board);

  // The DAC at `address`; null when the board has none there.
  F72262Dac* f72262(uint8_t address) const;
  Up1816pDac* up1816p(uint8_t address) const;

 private:
  std::map<uint8_t, F72262Dac*> f72262_;
  std::map<uint8_t, Up1816pDac*> up1816p_;
};

}  // namespace Tamber_Sim

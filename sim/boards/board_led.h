#pragma once

namespace Tamber_Sim {

class LedController;
class SmbusHostController;

// Puts the board lighting's controller on the SMBus of the boards that carry
// one (1, 3, 5, 8, 9 and 10); nothing on the others. Where a device already
// answers at its address (the board monitor of boards 1 and 3), both sit
// behind that one address, each answering its own registers. Returns the
// controller, or null on a board without one.
LedController* AttachBoardLed(SmbusHostController& smbus, int model);

}  // namespace Tamber_Sim

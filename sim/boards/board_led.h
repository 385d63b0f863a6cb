#pragma once

namespace Tamber_Sim {

class SmbusHostController;

// Puts the board lighting's controller on the SMBus of the boards that carry
// one (1, 3, 5, 8, 9 and 10); nothing on the others.
void AttachBoardLed(SmbusHostController& smbus, int model);

}  // namespace Tamber_Sim

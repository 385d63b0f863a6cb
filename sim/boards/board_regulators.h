#pragma once

namespace Tamber_Sim {

class SmbusHostController;
class BoardSensorSet;
struct BoardDescription;

// Attaches the voltage regulators a board carries on its SMBus (ISL, IR,
// CHL and PMBus controllers at their addresses). At power-on each output the
// firmware sets is at its rail's nominal voltage (the IR3563A in the low
// range of its Super I/O pin), and the processor's requested voltage is that
// of the rail its processor-driven output feeds. Every output that feeds a
// rail a sensor reads drives it, so a write reaches that sensor.
void AttachBoardRegulators(SmbusHostController& smbus, BoardSensorSet* sensors, const BoardDescription& board);

}  // namespace Tamber_Sim

#pragma once

namespace Tamber_Sim {

class SmbusHostController;
class BoardSensorSet;
struct BoardDescription;

// Attaches the voltage regulators a board carries on its SMBus (ISL, IR and
// CHL controllers at their addresses). At power-on each output the firmware
// sets is at its rail's nominal voltage, and the processor's requested
// voltage is that of the rail its processor-driven output feeds. Outputs of
// the ISL, IR35201/IR35204 and CHL controllers drive the rails they feed, so
// a write reaches the sensor that reads the rail; the IR3563A, IR3567A,
// IR3570B and PMBus CHL outputs are attached but drive no rail yet.
void AttachBoardRegulators(SmbusHostController& smbus, BoardSensorSet* sensors, const BoardDescription& board);

}  // namespace Tamber_Sim

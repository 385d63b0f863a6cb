#pragma once

#include <cstdint>

namespace Tamber_Sim {

class Machine;
class SmbiosTableBuilder;

// The board's memory: its slots as SMBIOS memory devices and the memory
// controller its processor reads timings from.
//
// The high-end desktop boards (7 to 10, 18 to 22, 30 to 34) have eight
// slots, one module in the first slot of each of four channels; the others
// four slots, a module in the second slot of each of two channels. Boards
// 23 to 35 run DDR3, the others DDR4. Modules hold 8 GiB.
void AddBoardMemoryDevices(SmbiosTableBuilder& tables, int model);

// The controller: the client controller with the mailbox's memory ratio on
// the Skylake and later desktop boards, the high-end controller on 7 to 10
// and 18 to 22, the MCHBAR controller on 23 to 29 and 35, the older
// high-end platform's registers on 30 to 34. Call it after the processor is
// installed.
void AttachBoardMemory(Machine& machine, int model);

}  // namespace Tamber_Sim

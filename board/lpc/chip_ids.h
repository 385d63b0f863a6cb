#pragma once

#include <cstdint>
#include <string>

namespace Tamber_Hardware_LPC {

// Identifiers of the board sensor chips (ISuperIO::GetChip).
enum ChipId : uint16_t {
  kChipBoardMonitor = 0x0001,        // board-monitor microcontroller, SMBus 0x50
  kChipEmbeddedController = 0x0002,  // embedded controller (board model 0)
  kChipF71858 = 0x0507,
  kChipF71882 = 0x0541,
  kChipF71808E = 0x0901,
  kChipFintekRevision1 = 0x1001,     // Fintek chip id 0x10, revision 1
  kChipLpc1224 = 0x1002,             // LPC1224 board monitor, SMBus 0x92
  kChipNct7802y = 0x1003,
  kChipF71889AD = 0x1005,            // Fintek chip id 0x10, revision 5
};

// The chip's display name: "F71858", "F71882", "F71808E", "LPC1224",
// "NCT7802Y", "F71889AD", and "Unknown" for any other identifier (1, 2 and
// 0x1001 among them).
std::string GetChipName(uint16_t chip);

}  // namespace Tamber_Hardware_LPC

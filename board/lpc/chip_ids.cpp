/*
 * Maps a chip identifier to its display name, giving "Unknown" for any identifier without a case.
 */
#include "board/lpc/chip_ids.h"

namespace Tamber_Hardware_LPC {

std::string GetChipName(uint16_t chip) {
  switch (chip) {
    case kChipF71858: return "F71858";
    case kChipF71882: return "F71882";
    case kChipF71808E: return "F71808E";
    case kChipLpc1224: return "LPC1224";
    case kChipNct7802y: return "NCT7802Y";
    case kChipF71889AD: return "F71889AD";
    default: return "Unknown";
  }
}

}  // namespace Tamber_Hardware_LPC

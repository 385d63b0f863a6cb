/*
 * Maps a board model number to its clock generator, its fixed base-clock range, the PCI-Express
 * clock flag and its socket text. BoardClockOf and GetBoardClockInstance work as a pair: the first
 * picks the generator kind, the second returns that kind's process-wide instance.
 */
#include "board/mainboard/board_tables.h"

#include "hardware/clock/icc_lib.h"
#include "hardware/clock/slg505yc264c.h"
#include "hardware/clock/zq05_clock_generator.h"
#include "hardware/clock/zq12_clock_generator.h"
#include "hardware/clock/zq15_clock_generator.h"
#include "hardware/clock/zq16_clock_generator.h"
#include "hardware/clock/zq19_clock_generator.h"

namespace Tamber_Hardware_Mainboard {

// Every model from 0 to 35 except 3 is listed; e.g. 5 gives kZq16 and 33 gives kSLG505YC264C.
BoardClock BoardClockOf(Tamber_Hardware::BoardModel board) {
  switch (board) {
    case 0: case 1: return BoardClock::kZq19;
    case 2: case 6: return BoardClock::kZq15;
    case 5: return BoardClock::kZq16;
    case 7: case 8: case 9: return BoardClock::kZq12;
    case 15: return BoardClock::kZq05;
    case 30: case 31: case 32: case 33: case 34: return BoardClock::kSLG505YC264C;
    case 4: case 10: case 11: case 12: case 13: case 14: case 16: case 17: case 18: case 19: case 20: case 21:
    case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 35:
      return BoardClock::kIccLib;
    default: return BoardClock::kNone;  // 3, 36 and anything else
  }
}

Tamber_ICCS::IClock* GetBoardClockInstance(BoardClock clock) {
  using namespace Tamber_ICCS;
  // kNone, and any value outside the enumerators, falls through to null.
  switch (clock) {
    case BoardClock::kZq19: return Zq19ClockGenerator::GetInstance();
    case BoardClock::kZq15: return Zq15ClockGenerator::GetInstance();
    case BoardClock::kZq16: return Zq16ClockGenerator::GetInstance();
    // The processor group, built first, has told the Zq12 the processor's
    // microarchitecture.
    case BoardClock::kZq12: return Zq12ClockGenerator::GetInstance();
    case BoardClock::kZq05: return Zq05ClockGenerator::GetInstance();
    case BoardClock::kSLG505YC264C: return SLG505YC264C::GetInstance();
    case BoardClock::kIccLib: return IccLib::GetInstance();
    case BoardClock::kNone: break;
  }
  return nullptr;
}

std::optional<Tamber_ICCS::ClockRange> FixedBclkRange(Tamber_Hardware::BoardModel board) {
  auto range = [](uint32_t minimum, uint32_t maximum) {
    Tamber_ICCS::ClockRange r;
    r.minimum = minimum;
    r.maximum = maximum;
    return r;
  };
  switch (board) {
    // Ranges are in Hz: model 5 gives 98 MHz to 538 MHz, and model 2 gives 100 MHz to 102.5 MHz.
    case 0: case 1: case 4: case 5: case 11: case 12: case 13: return range(98000000, 538000000);
    case 2: case 6: return range(100000000, 102500000);
    case 7: case 8: case 9: case 15: return range(50000000, 600000000);
    case 10: return range(100000000, 538000000);
    case 14: case 16: case 17: return range(100000000, 340000000);
    default: break;
  }
  // Models 18 to 26 are checked after the switch. Model 3, and models 27 and above, get none.
  if (board >= 18 && board <= 26) return range(80000000, 250000000);
  return std::nullopt;
}

bool RestoresPcieClock(Tamber_Hardware::BoardModel board) {
  // True for 7 to 10, 18 to 29 and 35. False for 0 to 6, 11 to 17, 30 to 34 and anything above 35.
  return (board >= 7 && board <= 10) || (board >= 18 && board <= 29) || board == 35;
}

std::string SocketName(std::optional<uint8_t> upgrade, Tamber_Hardware::BoardModel board) {
  if (!upgrade) return "Unknown";
  switch (*upgrade) {
    // Byte 0x01 depends on the board: models 2 and 6 give Socket 1151, and every other model gives
    // Socket 2066. Bytes 0x24 and 0x2D both give Socket 1150.
    case 0x01: return board == 2 || board == 6 ? "Socket 1151 LGA" : "Socket 2066 LGA";
    case 0x24: return "Socket 1150 LGA";
    case 0x26: return "Socket 2011 LGA";
    case 0x2B: return "Socket 2011-3 LGA";
    case 0x2D: return "Socket 1150 LGA";
    case 0x32: return "Socket 1151 LGA";
    default: return "Unknown";
  }
}

}  // namespace Tamber_Hardware_Mainboard

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hardware/clock/iclock.h"
#include "hardware/types.h"

namespace Tamber_Hardware_Mainboard {

// The board-by-board facts the mainboard needs besides its sensors: which
// clock generator gives the base clock, the base-clock range the pages
// offer, whether the PCI-Express clock is restored, and the socket text.

enum class BoardClock : uint8_t {
  kNone,
  kZq19,
  kZq15,
  kZq16,
  kZq12,
  kZq05,
  kSLG505YC264C,
  kIccLib,
};

BoardClock BoardClockOf(Tamber_Hardware::BoardModel board);

// The process-wide instance of `clock` (made on first use), null for kNone.
// Not owned: the computer releases the instances when it closes.
Tamber_ICCS::IClock* GetBoardClockInstance(BoardClock clock);

// The base-clock range in Hz fixed for the board; none where the clock
// generator's own range for the base clock applies.
std::optional<Tamber_ICCS::ClockRange> FixedBclkRange(Tamber_Hardware::BoardModel board);

// Boards whose PCI-Express clock the start-up restores.
bool RestoresPcieClock(Tamber_Hardware::BoardModel board);

// The socket text for the SMBIOS processor upgrade byte; "Unknown" when
// there is no processor structure (`upgrade` none) or the byte is not known.
std::string SocketName(std::optional<uint8_t> upgrade, Tamber_Hardware::BoardModel board);

}  // namespace Tamber_Hardware_Mainboard

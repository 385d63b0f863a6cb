#pragma once

#include <cstdint>

#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

// The board lighting's microcontroller at SMBus 0x50. Byte registers:
//   1 capabilities (bit 0: lighting), 3 product type, 4/5 firmware version,
//   9/10/11 colour red, green, blue, 12 mode (bits 0-3; bits 4-7 are status
//   flags the firmware sets), 14 lock register, 25 effect parameter,
//   0x20 key, 33/34 commit pair, 0x23 close.
// The lock register opens the controller after the two unlock bytes, in
// order; the lock byte (or any other byte) closes it; it reads 1 while open,
// 0 while closed. Writes to every other register are not acknowledged while
// closed. What the LEDs show changes only with a commit pair: the plain pair
// shows the mode, colour and parameter registers, the mode-255 pair the
// mode-255 effect in the colour registers' colour.
//
// Faults: RegisterMapSlave's (no acknowledge for every transaction: a
// controller that never answers; for the next k: one that fails its first k
// attempts; bus error).
class LedController final : public RegisterMapSlave {
 public:
  struct Shown {
    bool mode255 = false;
    uint8_t mode = 0;        // the mode register's low bits at the commit
    uint32_t colour = 0;     // 0x00BBGGRR
    uint8_t parameter = 0;
    bool operator==(const Shown&) const = default;
  };

  struct State {
    bool unlocked = false;
    bool first_unlock_seen = false;
    uint8_t commit_first = 0;   // the byte written to register 33, 0 after a commit
    Shown shown;                // what the LEDs show
    int commits = 0;
    int closes = 0;
    int keys = 0;
    int refused_writes = 0;     // writes not acknowledged while locked
  };

  // A controller with lighting control, product type 0x12, firmware 0x0107,
  // showing static white.
  LedController();

  const State& state() const { return state_; }
  bool unlocked() const { return state_.unlocked; }
  const Shown& shown() const { return state_.shown; }

  // Register values as the firmware holds them (no log, no lock).
  void SetMode(uint8_t mode) { SetByte(12, mode); }
  void SetColour(uint32_t colour);
  void SetParameter(uint8_t parameter) { SetByte(25, parameter); }
  void SetCapabilities(uint8_t capabilities) { SetByte(1, capabilities); }

  // The commands this controller answers; on boards where the board monitor
  // shares its address, every other command is the monitor's.
  static bool OwnsRegister(uint8_t command);

 protected:
  SmbusResponse OnReadByte(uint8_t command, uint8_t& value) override;
  SmbusResponse OnWriteByte(uint8_t command, uint8_t value) override;

 private:
  State state_;
};

// The boards that carry the controller: 1, 3, 5, 8, 9 and 10.
bool BoardHasLedController(int model);

}  // namespace Tamber_Sim

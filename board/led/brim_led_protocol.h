#pragma once

// The board lighting's microcontroller on the SMBus: its address, register
// map and the fixed bytes it accepts. Shared by the driver (board/led) and
// the simulated controller (sim/smbus), so both speak the same protocol.
// Header only: nothing here links.

#include <cstdint>

namespace Control::BrimLed {

// The one address the controller answers at (8-bit form).
inline constexpr uint8_t kAddress = 0x50;

// Registers (the controller's own decimal numbering).
inline constexpr uint8_t kRegCapabilities = 1;  // bit 0: lighting control available
inline constexpr uint8_t kRegProductType = 3;
inline constexpr uint8_t kRegVersionLow = 4;
inline constexpr uint8_t kRegVersionHigh = 5;
inline constexpr uint8_t kRegColourRed = 9;     // colour bits 0-7
inline constexpr uint8_t kRegColourGreen = 10;  // colour bits 8-15
inline constexpr uint8_t kRegColourBlue = 11;   // colour bits 16-23
inline constexpr uint8_t kRegMode = 12;         // low 4 bits: the mode
inline constexpr uint8_t kRegLock = 14;         // unlock sequence, lock byte
inline constexpr uint8_t kRegParameter = 25;    // effect parameter; 255 marks mode 255
inline constexpr uint8_t kRegKey = 0x20;
inline constexpr uint8_t kRegCommitFirst = 33;
inline constexpr uint8_t kRegCommitSecond = 34;
inline constexpr uint8_t kRegClose = 0x23;

inline constexpr uint8_t kCapabilityLighting = 0x01;
inline constexpr uint8_t kModeMask = 0x0F;
inline constexpr uint8_t kParameterMode255 = 255;

// The fixed bytes. Writes to the payload registers are refused unless the
// two unlock bytes went to the lock register in this order since the last
// lock byte.
inline constexpr uint8_t kUnlockFirst = 0x5A;
inline constexpr uint8_t kUnlockSecond = 0xA5;
inline constexpr uint8_t kLockByte = 0x00;
inline constexpr uint8_t kKeyByte = 0x4B;
inline constexpr uint8_t kCloseByte = 0xC3;

// Commit pairs: registers 33 then 34. The plain pair shows the mode, colour
// and parameter written; the mode-255 pair shows the mode-255 effect.
struct CommitPair {
  uint8_t first;
  uint8_t second;
};
inline constexpr CommitPair kPlainCommit{0x01, 0xC1};
inline constexpr CommitPair kMode255Commit{0x02, 0xC2};

}  // namespace Control::BrimLed

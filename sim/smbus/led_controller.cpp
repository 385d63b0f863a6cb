/*
 * Models the lighting microcontroller on top of RegisterMapSlave's byte map, handling the lock
 * register and the commit pair itself. Every write except to the lock register meets the lock
 * first, so a closed controller refuses it. An open controller keeps colour, mode and parameter
 * bytes in the map until a matching commit pair copies them into shown. OwnsRegister lists the
 * commands a SharedAddressSlave routes here.
 */
#include "sim/smbus/led_controller.h"

#include "board/led/brim_led_protocol.h"

namespace Tamber_Sim {

using namespace Control::BrimLed;

// Setting registers never commits, so shown is filled by hand to match them: mode 1, white,
// parameter 4.
LedController::LedController() {
  SetCapabilities(kCapabilityLighting);
  SetByte(kRegProductType, 0x12);
  SetByte(kRegVersionLow, 0x07);
  SetByte(kRegVersionHigh, 0x01);
  SetMode(1);
  SetColour(0x00FFFFFF);
  SetParameter(4);
  state_.shown = {false, 1, 0x00FFFFFF, 4};
}

// Takes 0x00BBGGRR: 0x00112233 stores red 0x33, green 0x22, blue 0x11.
void LedController::SetColour(uint32_t colour) {
  SetByte(kRegColourRed, static_cast<uint8_t>(colour));
  SetByte(kRegColourGreen, static_cast<uint8_t>(colour >> 8));
  SetByte(kRegColourBlue, static_cast<uint8_t>(colour >> 16));
}

SmbusResponse LedController::OnReadByte(uint8_t command, uint8_t& value) {
  // Lock writes never reach the byte map, so a read answers the open state instead of a stored
  // byte.
  if (command == kRegLock) {
    value = state_.unlocked ? 1 : 0;
    return SmbusResponse::kAck;
  }
  return RegisterMapSlave::OnReadByte(command, value);
}

SmbusResponse LedController::OnWriteByte(uint8_t command, uint8_t value) {
  if (command == kRegLock) {
    // The two unlock bytes must come back to back; any other lock write closes the controller and
    // forgets the first byte.
    if (value == kUnlockFirst) {
      state_.first_unlock_seen = true;
      state_.unlocked = false;
    } else if (value == kUnlockSecond && state_.first_unlock_seen) {
      state_.first_unlock_seen = false;
      state_.unlocked = true;
    } else {
      state_.first_unlock_seen = false;
      state_.unlocked = false;
    }
    return SmbusResponse::kAck;
  }
  if (!state_.unlocked) {
    ++state_.refused_writes;
    return SmbusResponse::kNoAck;
  }
  switch (command) {
    case kRegCommitFirst:
      state_.commit_first = value;
      return SmbusResponse::kAck;
    case kRegCommitSecond: {
      // The colour is rebuilt from the registers when the second byte arrives. A pair matching
      // neither commit changes nothing shown, and either way the first byte is forgotten.
      const uint32_t colour = static_cast<uint32_t>(GetByte(kRegColourBlue)) << 16 |
                              static_cast<uint32_t>(GetByte(kRegColourGreen)) << 8 | GetByte(kRegColourRed);
      const uint8_t mode = GetByte(kRegMode) & kModeMask;
      if (state_.commit_first == kPlainCommit.first && value == kPlainCommit.second) {
        state_.shown = {false, mode, colour, GetByte(kRegParameter)};
        ++state_.commits;
      } else if (state_.commit_first == kMode255Commit.first && value == kMode255Commit.second) {
        state_.shown = {true, mode, colour, GetByte(kRegParameter)};
        ++state_.commits;
      }
      state_.commit_first = 0;
      return SmbusResponse::kAck;
    }
    case kRegClose:
      if (value == kCloseByte) ++state_.closes;
      return SmbusResponse::kAck;
    case kRegKey:
      if (value == kKeyByte) ++state_.keys;
      return SmbusResponse::kAck;
    case kRegCapabilities:
    case kRegProductType:
    case kRegVersionLow:
    case kRegVersionHigh:
      return SmbusResponse::kNoAck;  // read-only
    default:
      return RegisterMapSlave::OnWriteByte(command, value);
  }
}

bool LedController::OwnsRegister(uint8_t command) {
  using namespace Control::BrimLed;
  switch (command) {
    case kRegCapabilities: case kRegProductType: case kRegVersionLow: case kRegVersionHigh:
    case kRegColourRed: case kRegColourGreen: case kRegColourBlue: case kRegMode: case kRegLock:
    case kRegParameter: case kRegKey: case kRegCommitFirst: case kRegCommitSecond: case kRegClose:
      return true;
    default:
      return false;
  }
}

bool BoardHasLedController(int model) {
  switch (model) {
    case 1: case 3: case 5: case 8: case 9: case 10:
      return true;
    default:
      return false;
  }
}

}  // namespace Tamber_Sim

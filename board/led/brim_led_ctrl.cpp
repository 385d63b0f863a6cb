/*
 * Drives the board LED controller over SMBus: each register access goes through Retry, which
 * fetches the present bus on every attempt, and every write sits in an UnlockedSection that
 * unlocks before and locks after. The constructor detects the controller and caches its
 * capabilities. GetState and SetState need both presence and the lighting bit, and both record in
 * commit_ which commit pair the state uses. SetState writes mode, colour, parameter and commit in
 * four separate unlocked sections, stopping at the first failure, while each section's destructor
 * still locks.
 */
#include "board/led/brim_led_ctrl.h"

#include "hardware/smbus/smbus.h"
#include "platform/platform.h"

namespace Control {
namespace {

using namespace BrimLed;
using Tamber_Hardware::SMBus;

// The SMBus instance when the controller is there; taken on each use, as the
// computer may delete it when it closes.
SMBus* PresentBus() {
  SMBus* bus = SMBus::GetInstance();
  // Null both when no instance exists and when the host controller was not found.
  return bus && bus->IsPresent() ? bus : nullptr;
}

// Runs `attempt` up to `attempts` times, sleeping between failed attempts.
template <class Attempt>
bool Retry(int attempts, Attempt attempt) {
  for (int i = 0; i < attempts; ++i) {
    if (attempt()) return true;
    // The sleep also follows the last failed attempt, so ten failures spend 10 x 50 = 500 ms
    // sleeping.
    Tamber_Platform::Time().Sleep(BrimLedCtrl::kRetryDelayMs);
  }
  return false;
}

}  // namespace

class BrimLedCtrl::UnlockedSection {
 public:
  // Unlock and Lock return nothing, so opening or closing a section never reports a failure.
  explicit UnlockedSection(BrimLedCtrl& ctrl) : ctrl_(ctrl) { ctrl_.Unlock(); }
  ~UnlockedSection() { ctrl_.Lock(); }
  UnlockedSection(const UnlockedSection&) = delete;
  UnlockedSection& operator=(const UnlockedSection&) = delete;

 private:
  BrimLedCtrl& ctrl_;
};

BrimLedCtrl::BrimLedCtrl() {
  // Without a present bus no transaction is tried and present_ stays false.
  if (PresentBus()) present_ = Detect();
}

bool BrimLedCtrl::ReadRegister(uint8_t reg, uint8_t* value) {
  uint8_t read = 0;
  const bool ok = Retry(kAttempts, [&] {
    // Fetched per attempt, so an instance deleted between attempts is not used.
    SMBus* bus = PresentBus();
    return bus && bus->ReadByte(address_, reg, &read);
  });
  // value is left untouched on failure.
  if (ok) *value = read;
  return ok;
}

bool BrimLedCtrl::WriteRegister(uint8_t reg, uint8_t value, bool retry) {
  // Close passes retry false, so its write is tried once.
  return Retry(retry ? kAttempts : 1, [&] {
    SMBus* bus = PresentBus();
    return bus && bus->WriteByte(address_, reg, value);
  });
}

bool BrimLedCtrl::Detect() {
  uint8_t capabilities = 0;
  if (!ReadRegister(kRegCapabilities, &capabilities)) return false;
  // Capabilities are stored even when the product-type read then fails, leaving present_ false.
  capabilities_ = capabilities;
  uint8_t type = 0;
  // The product type only shows that the controller answers; the byte read is dropped.
  return ReadRegister(kRegProductType, &type);
}

void BrimLedCtrl::Unlock() {
  // The two unlock bytes in order, then a read of the lock register whose value is not used; no
  // result here is checked.
  WriteRegister(kRegLock, kUnlockFirst, true);
  WriteRegister(kRegLock, kUnlockSecond, true);
  uint8_t ignored = 0;
  ReadRegister(kRegLock, &ignored);
}

void BrimLedCtrl::Lock() {
  WriteRegister(kRegLock, kLockByte, true);
  uint8_t ignored = 0;
  ReadRegister(kRegLock, &ignored);
}

bool BrimLedCtrl::GetState(uint32_t* mode, uint32_t* colour, uint8_t* parameter) {
  if (!CanDrive()) return false;
  uint8_t mode_reg = 0, blue = 0, green = 0, red = 0, param = 0;
  if (!ReadRegister(kRegMode, &mode_reg)) return false;
  // The colour, blue first; any byte that stays unread fails the read.
  if (!ReadRegister(kRegColourBlue, &blue) || !ReadRegister(kRegColourGreen, &green) ||
      !ReadRegister(kRegColourRed, &red))
    return false;
  // Blue lands in bits 16-23: blue 0x11, green 0x22, red 0x33 give colour 0x112233.
  if (!ReadRegister(kRegParameter, &param)) return false;
  // Parameter 255 means mode 255 whatever the mode register holds; otherwise only its low four
  // bits count, e.g. 0x23 gives mode 3. commit_ changes only after every read succeeded.
  if (param == kParameterMode255) {
    commit_ = CommitKind::kMode255;
    *mode = kMode255;
  } else {
    commit_ = CommitKind::kPlain;
    *mode = mode_reg & kModeMask;
  }
  *colour = static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(green) << 8 | red;
  *parameter = param;
  return true;
}

bool BrimLedCtrl::SetState(uint32_t mode, uint32_t colour, uint8_t parameter) {
  if (!CanDrive()) return false;
  CommitKind commit = CommitKind::kPlain;
  // Mode 255 becomes mode 1 with parameter 255, replacing whatever parameter was passed.
  if (mode == kMode255) {
    mode = 1;
    parameter = kParameterMode255;
    commit = CommitKind::kMode255;
  }
  // commit_ is set before any write, so GetCommitKind reflects this request even when a write
  // below fails.
  commit_ = commit;
  {
    UnlockedSection section(*this);
    // Only the low byte of mode is written.
    if (!WriteRegister(kRegMode, static_cast<uint8_t>(mode), true)) return false;
  }
  {
    // A colour byte that fails ends the write: the bytes after it are not
    // tried.
    UnlockedSection section(*this);
    // Example: colour 0x112233 writes 0x11 to blue, 0x22 to green and 0x33 to red.
    if (!WriteRegister(kRegColourBlue, static_cast<uint8_t>(colour >> 16), true) ||
        !WriteRegister(kRegColourGreen, static_cast<uint8_t>(colour >> 8), true) ||
        !WriteRegister(kRegColourRed, static_cast<uint8_t>(colour), true))
      return false;
  }
  {
    UnlockedSection section(*this);
    if (!WriteRegister(kRegParameter, parameter, true)) return false;
  }
  // The pair follows the commit chosen above: 0x01 then 0xC1 for plain, 0x02 then 0xC2 for mode
  // 255.
  const CommitPair pair = commit == CommitKind::kMode255 ? kMode255Commit : kPlainCommit;
  UnlockedSection section(*this);
  // The second commit byte is skipped when the first fails; the section's destructor locks in both
  // cases.
  return WriteRegister(kRegCommitFirst, pair.first, true) && WriteRegister(kRegCommitSecond, pair.second, true);
}

bool BrimLedCtrl::GetVersion(uint16_t* version) {
  // Needs only presence, not the lighting capability.
  if (!present_) return false;
  uint8_t low = 0, high = 0;
  // Low byte first; e.g. low 0x02 and high 0x01 give version 0x0102.
  if (!ReadRegister(kRegVersionLow, &low) || !ReadRegister(kRegVersionHigh, &high)) return false;
  *version = static_cast<uint16_t>(high << 8 | low);
  return true;
}

bool BrimLedCtrl::GetProductType(uint8_t* type) {
  if (!present_) return false;
  return ReadRegister(kRegProductType, type);
}

bool BrimLedCtrl::WriteReg20Key() {
  if (!present_) return false;
  UnlockedSection section(*this);
  return WriteRegister(kRegKey, kKeyByte, true);
}

bool BrimLedCtrl::Close() {
  if (!present_) return false;
  UnlockedSection section(*this);
  return WriteRegister(kRegClose, kCloseByte, false);
}

}  // namespace Control

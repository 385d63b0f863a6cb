#pragma once

#include <cstdint>

#include "board/led/brim_led_protocol.h"

namespace Control {

// The board lighting's controller: mode and colour of the board's LEDs.
// Every operation but IsPresent answers false at once while the controller
// was not found; a failed operation stores nothing.
class IBrimLedCtrl {
 public:
  virtual ~IBrimLedCtrl() = default;
  // The controller answered at detection.
  virtual bool IsPresent() = 0;
  // Mode (0 to 15, or 255 for the mode-255 effect), colour 0x00BBGGRR and
  // the effect parameter. Needs capability bit 0.
  virtual bool GetState(uint32_t* mode, uint32_t* colour, uint8_t* parameter) = 0;
  // Writes mode, colour and parameter and commits them. Mode 255 is written
  // as mode 1 with parameter 255 and the mode-255 commit. Needs capability
  // bit 0.
  virtual bool SetState(uint32_t mode, uint32_t colour, uint8_t parameter) = 0;
  virtual bool GetVersion(uint16_t* version) = 0;
  virtual bool GetProductType(uint8_t* type) = 0;
  virtual bool WriteReg20Key() = 0;
  // Tells the controller that the program lets go of it.
  virtual bool Close() = 0;
};

// The controller at SMBus address 0x50, driven through byte registers of
// the process-wide SMBus. Every register access is retried (up to 10
// attempts, 50 ms apart) because the controller does not always answer.
// Writes are bracketed by the unlock and lock sequences of the lock
// register; a section that was unlocked is always locked again, whatever
// happened inside it.
class BrimLedCtrl : public IBrimLedCtrl {
 public:
  enum class CommitKind { kPlain, kMode255 };

  static constexpr int kAttempts = 10;
  static constexpr uint32_t kRetryDelayMs = 50;
  static constexpr uint32_t kMode255 = 255;

  // Detects the controller when the SMBus is present.
  BrimLedCtrl();
  ~BrimLedCtrl() override = default;

  bool IsPresent() override { return present_; }
  bool GetState(uint32_t* mode, uint32_t* colour, uint8_t* parameter) override;
  bool SetState(uint32_t mode, uint32_t colour, uint8_t parameter) override;
  bool GetVersion(uint16_t* version) override;
  bool GetProductType(uint8_t* type) override;
  bool WriteReg20Key() override;
  bool Close() override;

  uint8_t GetCapabilities() const { return capabilities_; }
  uint8_t GetAddress() const { return address_; }
  // The commit of the last state read or written.
  CommitKind GetCommitKind() const { return commit_; }

  // One register, up to 10 attempts.
  bool ReadRegister(uint8_t reg, uint8_t* value);
  // One register; up to 10 attempts with `retry`, else one.
  bool WriteRegister(uint8_t reg, uint8_t value, bool retry);

 private:
  // Unlocks in its constructor and locks in its destructor; neither result
  // counts.
  class UnlockedSection;

  bool Detect();
  bool CanDrive() const { return present_ && (capabilities_ & BrimLed::kCapabilityLighting) != 0; }
  void Unlock();
  void Lock();

  bool present_ = false;
  uint8_t address_ = BrimLed::kAddress;
  uint8_t capabilities_ = 0;
  CommitKind commit_ = CommitKind::kMode255;
};

}  // namespace Control

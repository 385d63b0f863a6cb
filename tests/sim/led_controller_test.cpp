// The simulated LED controller's own rules: the unlock sequence, refused
// writes while locked, and what a commit shows.
#include "sim/smbus/led_controller.h"

#include <gtest/gtest.h>

#include "board/led/brim_led_protocol.h"

namespace {

using namespace Control::BrimLed;
using Tamber_Sim::LedController;
using Tamber_Sim::SmbusResponse;

// Checks the simulated LED controller through its SMBus byte interface: the lock register must
// receive the two unlock bytes in order before other registers accept writes, and writes to the
// two commit registers copy the staged mode and colour into what the controller shows only when
// they form a known pair. The tests use the board protocol's register and byte constants, so they
// check the model against that protocol.
TEST(SimLedController, OnlyTheUnlockBytesInOrderOpenIt) {
  LedController led;
  struct Case {
    std::vector<uint8_t> sequence;
    bool unlocked;
  };
  for (const Case& c : {Case{{kUnlockFirst, kUnlockSecond}, true}, Case{{kUnlockSecond, kUnlockFirst}, false},
                        Case{{kUnlockFirst, 0x11, kUnlockSecond}, false}, Case{{kUnlockSecond}, false},
                        Case{{kUnlockFirst, kUnlockSecond, kLockByte}, false}}) {
    // Lock register writes are acknowledged whatever the byte; only the lock state changes.
    for (uint8_t byte : c.sequence) ASSERT_EQ(led.WriteByte(kRegLock, byte), SmbusResponse::kAck);
    EXPECT_EQ(led.unlocked(), c.unlocked);
    uint8_t lock = 0xEE;
    ASSERT_EQ(led.ReadByte(kRegLock, lock), SmbusResponse::kAck);
    EXPECT_EQ(lock, c.unlocked ? 1 : 0);
    EXPECT_EQ(led.WriteByte(kRegMode, 2), c.unlocked ? SmbusResponse::kAck : SmbusResponse::kNoAck);
    // Relocks so each case starts from the locked state.
    led.WriteByte(kRegLock, kLockByte);
  }
}

TEST(SimLedController, OnlyAKnownCommitPairShowsTheRegisters) {
  LedController led;
  const LedController::Shown factory = led.shown();
  led.WriteByte(kRegLock, kUnlockFirst);
  led.WriteByte(kRegLock, kUnlockSecond);
  led.WriteByte(kRegMode, 5);
  led.WriteByte(kRegColourRed, 0x10);
  led.WriteByte(kRegColourGreen, 0x20);
  led.WriteByte(kRegColourBlue, 0x30);
  led.WriteByte(kRegCommitFirst, kPlainCommit.first);
  led.WriteByte(kRegCommitSecond, kMode255Commit.second);  // a pair that does not match
  // A mismatched pair shows nothing new.
  EXPECT_EQ(led.shown(), factory);
  led.WriteByte(kRegCommitFirst, kPlainCommit.first);
  led.WriteByte(kRegCommitSecond, kPlainCommit.second);
  // The colour packs blue, green and red from high byte to low: 0x30, 0x20, 0x10 give 0x00302010.
  EXPECT_EQ(led.shown(), (LedController::Shown{false, 5, 0x00302010, 4}));
  led.WriteByte(kRegCommitFirst, kMode255Commit.first);
  led.WriteByte(kRegCommitSecond, kMode255Commit.second);
  EXPECT_TRUE(led.shown().mode255);
  // Only the two matched pairs count as commits.
  EXPECT_EQ(led.state().commits, 2);
  // Identification registers are read-only.
  EXPECT_EQ(led.WriteByte(kRegProductType, 0), SmbusResponse::kNoAck);
}

}  // namespace

// The LED controller driver against the simulated controller on a simulated
// board: detection, the register sequences of a new state, reading the
// state back, retries and a controller that never answers.
#include "board/led/brim_led_ctrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "board/lpc/chip_ids.h"
#include "board/lpc/lpcio.h"
#include "hardware/smbus/smbus.h"
#include "sim/boards/board_fixture.h"
#include "sim/smbus/host_controller.h"
#include "sim/smbus/led_controller.h"
#include "tests/support/simulated_machine.h"

namespace {

using namespace Control::BrimLed;
using Control::BrimLedCtrl;
using Tamber_Sim::LedController;
using Tamber_Sim::RegisterMapSlave;
using Tamber_Sim::SmbusResponse;

// Each test here runs on board model 5 with the driver open and both the host controller and the
// LED controller recording, so a test can compare the writes the controller acknowledged with the
// transactions the host ran; drivers are built only after SetUp.
class BrimLedCtrlTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    // Board model 5 is expected to carry the LED controller; other models can leave led() null,
    // and the assertion below stops the test there.
    Tamber_Sim::BoardFixture fixture(5);
    fixture.Install(machine());
    host_ = fixture.smbus();
    led_ = fixture.led();
    ASSERT_NE(led_, nullptr) << "board 5 carries the LED controller";
    // The host log counts every transaction, failed attempts included, while the controller log
    // keeps only the writes it acknowledged; the helpers below read one or the other.
    host_->SetRecording(true);
    led_->SetRecording(true);
    // The board is installed before the driver opens, and the SMBus instance is fetched only after
    // that; its return value is discarded, so the call is made for its side effect alone.
    ASSERT_TRUE(Ring0::Open());
    Tamber_Hardware::SMBus::GetInstance();
  }

  // The acknowledged writes as "register:value", in order.
  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    // The register prints in decimal and the first data byte as two hex digits, so register 14
    // taking 0x5A reads "14:5A"; only data[0] is shown, which fits the single-byte writes compared
    // here.
    for (const auto& w : led_->writes())
      out.push_back(Tamber::Text::Format("%u:%02X", static_cast<unsigned>(w.command), static_cast<unsigned>(w.data[0])));
    return out;
  }
  // Transactions the host ran with the controller for `reg`.
  size_t TransactionsAt(uint8_t reg) const {
    // Reads and writes at the register both count, failed attempts included, so the retry tests
    // use this to count attempts; traffic to other addresses is skipped.
    size_t n = 0;
    for (const auto& t : host_->transactions())
      if (t.address == kAddress && t.command == reg) ++n;
    return n;
  }
  // The simulated machine's clock, so the driver's waits show up as elapsed virtual time.
  uint64_t Now() { return machine().clock().Milliseconds(); }

  // Taken from the installed board in SetUp and null before it.
  Tamber_Sim::SmbusHostController* host_ = nullptr;
  LedController* led_ = nullptr;
};

// The unlock and lock sequences as the controller sees them.
const std::vector<std::string> kUnlock = {"14:5A", "14:A5"};
// The lock is a single write of zero to the same register the two unlock writes use.
const std::vector<std::string> kLock = {"14:00"};

// Wraps one group of payload writes as the controller should see it: Section({"12:05"}) gives
// "14:5A", "14:A5", "12:05", "14:00".
std::vector<std::string> Section(std::vector<std::string> payload) {
  std::vector<std::string> out = kUnlock;
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), kLock.begin(), kLock.end());
  return out;
}

// Concatenates the parts in order; the failure test also uses it to build a bare unlock, a partial
// payload and a lock.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// One SetState request and all it should leave behind: the exact write sequence, the state the
// controller then shows, and the commit kind the driver reports.
struct SetStateCase {
  const char* name;
  uint32_t mode;
  uint32_t colour;
  uint8_t parameter;
  std::vector<std::string> writes;
  LedController::Shown shown;
  BrimLedCtrl::CommitKind commit;
};

class BrimLedSetStateTest : public BrimLedCtrlTest, public ::testing::WithParamInterface<SetStateCase> {};

TEST_P(BrimLedSetStateTest, WritesEachGroupBetweenUnlockAndLockThenCommits) {
  const SetStateCase& c = GetParam();
  BrimLedCtrl ctrl;
  ASSERT_TRUE(ctrl.IsPresent());
  // Detection writes are cleared, so the comparison starts at SetState's first unlock.
  led_->ClearWrites();
  EXPECT_TRUE(ctrl.SetState(c.mode, c.colour, c.parameter));
  EXPECT_EQ(Writes(), c.writes);
  EXPECT_EQ(led_->shown(), c.shown);
  // Whatever the case, the final lock must leave the controller locked.
  EXPECT_FALSE(led_->unlocked());
  EXPECT_EQ(ctrl.GetCommitKind(), c.commit);
}

// In BreathingGreen, mode 5 and parameter 4 go to registers 12 and 25, colour 0x0000FF00 splits
// into 11:00, 10:FF and 9:00, and the commit pair is 33:01, 34:C1. Mode 255 is written as mode 1
// with parameter FF and commit pair 33:02, 34:C2, and the controller then shows mode 1, parameter
// 255, with its first field set. The case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrimLedSetStateTest,
    ::testing::Values(
        SetStateCase{"BreathingGreen", 5, 0x0000FF00, 4,
                     Join({Section({"12:05"}), Section({"11:00", "10:FF", "9:00"}), Section({"25:04"}),
                           Section({"33:01", "34:C1"})}),
                     {false, 5, 0x0000FF00, 4},
                     BrimLedCtrl::CommitKind::kPlain},
        SetStateCase{"Mode255IsModeOneWithParameter255", 255, 0x00123456, 4,
                     Join({Section({"12:01"}), Section({"11:12", "10:34", "9:56"}), Section({"25:FF"}),
                           Section({"33:02", "34:C2"})}),
                     {true, 1, 0x00123456, 255},
                     BrimLedCtrl::CommitKind::kMode255}),
    [](const auto& info) { return std::string(info.param.name); });

struct GetStateCase {
  const char* name;
  uint8_t mode_register;
  uint8_t parameter;
  uint32_t mode;
  BrimLedCtrl::CommitKind commit;
};

class BrimLedGetStateTest : public BrimLedCtrlTest, public ::testing::WithParamInterface<GetStateCase> {};

TEST_P(BrimLedGetStateTest, ReadsModeColourAndParameter) {
  const GetStateCase& c = GetParam();
  // The registers are preset directly, so GetState is checked against known values without any
  // SetState before it.
  led_->SetMode(c.mode_register);
  led_->SetParameter(c.parameter);
  led_->SetColour(0x00A1B2C3);
  BrimLedCtrl ctrl;
  // mode starts at 99, which no case expects, so a GetState that left it untouched cannot pass by
  // accident.
  uint32_t mode = 99, colour = 0;
  uint8_t parameter = 0;
  ASSERT_TRUE(ctrl.GetState(&mode, &colour, &parameter));
  EXPECT_EQ(mode, c.mode);
  EXPECT_EQ(colour, 0x00A1B2C3u);
  EXPECT_EQ(parameter, c.parameter);
  EXPECT_EQ(ctrl.GetCommitKind(), c.commit);
  EXPECT_TRUE(led_->writes().empty()) << "reading the state writes nothing";
}

// Mode register 2 reads as mode 2. Register value 0x85 reads as mode 5, so its high bit is
// dropped. A parameter of 255 reports mode 255 and kMode255 whatever the mode register holds, here
// 3.
INSTANTIATE_TEST_SUITE_P(Cases, BrimLedGetStateTest,
                         ::testing::Values(GetStateCase{"Rainbow", 2, 4, 2, BrimLedCtrl::CommitKind::kPlain},
                                           GetStateCase{"StatusFlagsMasked", 0x85, 4, 5, BrimLedCtrl::CommitKind::kPlain},
                                           GetStateCase{"Parameter255IsMode255", 3, 255, 255,
                                                        BrimLedCtrl::CommitKind::kMode255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrimLedCtrlTest, VersionAndProductType) {
  BrimLedCtrl ctrl;
  uint16_t version = 0;
  uint8_t type = 0;
  ASSERT_TRUE(ctrl.GetVersion(&version));
  ASSERT_TRUE(ctrl.GetProductType(&type));
  EXPECT_EQ(version, 0x0107);
  EXPECT_EQ(type, 0x12);
}

TEST_F(BrimLedCtrlTest, WithoutTheLightingCapabilityStateNeedsNoBusTraffic) {
  // Capabilities 0x02 lack the lighting capability, so the controller is still detected, but
  // GetState and SetState refuse before any bus transaction.
  led_->SetCapabilities(0x02);
  BrimLedCtrl ctrl;
  ASSERT_TRUE(ctrl.IsPresent());
  // Clearing after construction keeps detection's capability read out of the count.
  host_->ClearTransactions();
  uint32_t mode = 0, colour = 0;
  uint8_t parameter = 0;
  EXPECT_FALSE(ctrl.GetState(&mode, &colour, &parameter));
  EXPECT_FALSE(ctrl.SetState(1, 0xFF, 4));
  EXPECT_TRUE(host_->transactions().empty());
}

// A register that fails its first k attempts: read within 10 attempts, 50 ms
// apart; the eleventh would be too late.
TEST_F(BrimLedCtrlTest, RetriesEachRegisterUpToTenAttempts) {
  BrimLedCtrl ctrl;
  // With 0 or 1 failures the read succeeds at once or on the second attempt. With 9 it succeeds on
  // the tenth attempt after at least 450 ms. With 10 all attempts are used up: ten transactions,
  // false, and colour still 0xDEAD.
  for (int failures : {0, 1, 9, 10}) {
    SCOPED_TRACE(failures);
    // Faults and the host log reset each round while one driver is reused, so detection ran once,
    // before the loop.
    led_->ClearFaults();
    host_->ClearTransactions();
    // Only the blue colour register fails, so the transactions counted there are exactly the
    // attempts at it.
    led_->FailNoAck(kRegColourBlue, failures);
    uint32_t mode = 0, colour = 0xDEAD;
    uint8_t parameter = 0;
    const uint64_t before = Now();
    const bool ok = ctrl.GetState(&mode, &colour, &parameter);
    EXPECT_EQ(ok, failures < 10);
    EXPECT_EQ(TransactionsAt(kRegColourBlue), static_cast<size_t>(failures < 10 ? failures + 1 : 10));
    EXPECT_GE(Now() - before, 50u * failures) << "a failed attempt waits 50 ms before the next";
    if (!ok) {
      EXPECT_EQ(colour, 0xDEADu) << "a failed read stores nothing";
    }
  }
}

// The controller never answers: detection gives up after its attempts, and
// every operation answers false without touching the bus again.
TEST_F(BrimLedCtrlTest, AControllerThatNeverAnswersIsNotPresentAfterABoundedTime) {
  // With no count given, every later transaction to the controller goes unanswered, including
  // those of detection in the constructor.
  led_->FailNoAck();
  const uint64_t before = Now();
  // Detection runs in the constructor, so timing the construction measures the whole detection.
  BrimLedCtrl ctrl;
  const uint64_t spent = Now() - before;
  EXPECT_FALSE(ctrl.IsPresent());
  // Ten attempts at the capabilities register, the same limit the state registers get.
  EXPECT_EQ(TransactionsAt(kRegCapabilities), 10u);
  // Ten attempts of one byte read each (its polls included) and the 50 ms
  // pauses: the figure a user waits on the user-interface thread.
  EXPECT_GE(spent, 10u * 50u);
  // The lower bound is the pauses alone, 10 × 50 = 500 ms. The upper bound allows up to 150 ms per
  // read plus its 50 ms pause, 10 × 200 = 2000 ms.
  EXPECT_LE(spent, 10u * (150u + 50u));
  // The measured figure is printed so it shows in the test output.
  std::printf("[ figure ] detection of a controller that never answers: %llu ms (virtual)\n",
              static_cast<unsigned long long>(spent));
  // After failed detection, every operation, Close included, returns false without one further
  // transaction.
  host_->ClearTransactions();
  uint32_t mode = 0, colour = 0;
  uint8_t parameter = 0;
  uint16_t version = 0;
  EXPECT_FALSE(ctrl.GetState(&mode, &colour, &parameter));
  EXPECT_FALSE(ctrl.SetState(1, 0, 4));
  EXPECT_FALSE(ctrl.GetVersion(&version));
  EXPECT_FALSE(ctrl.Close());
  EXPECT_TRUE(host_->transactions().empty());
}

// Whatever fails between an unlock and its lock, the controller is locked
// again; the first failure ends the new state.
TEST_F(BrimLedCtrlTest, AFailedPayloadWriteStillLocksAndStops) {
  // The register made to fail, and the tail of the acknowledged writes expected after it.
  struct Case {
    uint8_t failing;
    std::vector<std::string> writes;
  };
  // A failing kRegMode leaves only the lock after the unlock. A failing green stops after the
  // first full section, with red (11:00) already acknowledged. A failing second commit register
  // stops after 33:01. In no case does the commit pair complete.
  for (const Case& c : {Case{kRegMode, kLock},
                        Case{kRegColourGreen, Join({Section({"12:05"}), kUnlock, {"11:00"}, kLock})},
                        Case{kRegCommitSecond,
                             Join({Section({"12:05"}), Section({"11:00", "10:FF", "9:00"}), Section({"25:04"}),
                                   kUnlock, {"33:01"}, kLock})}}) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    // A fresh driver per case, so each SetState starts from a detected controller.
    BrimLedCtrl ctrl;
    led_->ClearFaults();
    led_->FailNoAck(c.failing);
    led_->ClearWrites();
    // The shown state before the call is the baseline the failed SetState must leave unchanged.
    const LedController::Shown before = led_->shown();
    EXPECT_FALSE(ctrl.SetState(5, 0x0000FF00, 4));
    EXPECT_FALSE(led_->unlocked());
    const std::vector<std::string> writes = Writes();
    // A failing first register is refused before anything of the section
    // was acknowledged but the unlock, so the sequence is checked from the
    // end.
    ASSERT_GE(writes.size(), c.writes.size());
    EXPECT_EQ(std::vector<std::string>(writes.end() - static_cast<long>(c.writes.size()), writes.end()), c.writes);
    EXPECT_EQ(led_->shown(), before) << "nothing was committed";
    EXPECT_EQ(TransactionsAt(kRegColourRed) > 0, c.failing != kRegColourGreen && c.failing != kRegMode);
  }
}

TEST_F(BrimLedCtrlTest, CloseWritesTheCloseByteOnceAndLocks) {
  BrimLedCtrl ctrl;
  led_->ClearWrites();
  // A successful Close is one section holding 35:C3, and the controller counts exactly one close.
  EXPECT_TRUE(ctrl.Close());
  EXPECT_EQ(Writes(), Section({"35:C3"}));
  EXPECT_EQ(led_->state().closes, 1);

  // One failure is enough to make Close return false, because the close byte is not retried; the
  // lock after it still runs, as the check below shows.
  led_->FailNoAck(kRegClose, 1);
  host_->ClearTransactions();
  EXPECT_FALSE(ctrl.Close()) << "the close byte gets a single try";
  EXPECT_EQ(TransactionsAt(kRegClose), 1u);
  EXPECT_FALSE(led_->unlocked());
}

TEST_F(BrimLedCtrlTest, KeyWriteAndTheLockGuardsThePayloadRegisters) {
  BrimLedCtrl ctrl;
  led_->ClearWrites();
  // The key write is also wrapped in an unlock and a lock, giving one section with 32:4B.
  EXPECT_TRUE(ctrl.WriteReg20Key());
  EXPECT_EQ(Writes(), Section({"32:4B"}));
  // Outside an unlocked section the controller refuses a payload write.
  EXPECT_FALSE(ctrl.WriteRegister(kRegMode, 2, false));
  // The refusal is counted by the controller as well as reported by the call.
  EXPECT_EQ(led_->state().refused_writes, 1);
}

// Each unlock and each lock ends with a read of the lock register (its
// value is not used).
TEST_F(BrimLedCtrlTest, EveryUnlockAndLockReadsTheLockRegisterBack) {
  // The bus traffic with the controller: "W" or "R" and the register.
  const auto trace = [this] {
    // Keeps only traffic at the controller's address, writes as W and reads as R, with the
    // register in decimal.
    std::vector<std::string> out;
    for (const auto& t : host_->transactions())
      if (t.address == kAddress) out.push_back(Tamber::Text::Format("%c%u", t.read ? 'R' : 'W', t.command));
    return out;
  };
  // An unlock is two writes to register 14 and a read of it; a lock is one write and a read.
  const std::vector<std::string> unlock = {"W14", "W14", "R14"}, lock = {"W14", "R14"};
  const auto section = [&](std::vector<std::string> payload) {
    return Join({unlock, payload, lock});
  };
  struct Case {
    const char* name;
    std::function<bool(BrimLedCtrl&)> run;
    std::vector<std::string> trace;
  };
  // SetState gives four sections, and the key write and Close one each; these are the write
  // sequences checked above, with the read-backs added.
  const Case cases[] = {
      {"new state", [](BrimLedCtrl& c) { return c.SetState(5, 0x0000FF00, 4); },
       Join({section({"W12"}), section({"W11", "W10", "W9"}), section({"W25"}), section({"W33", "W34"})})},
      {"key", [](BrimLedCtrl& c) { return c.WriteReg20Key(); }, section({"W32"})},
      {"close", [](BrimLedCtrl& c) { return c.Close(); }, section({"W35"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh, detected driver per case, with the log cleared after detection so only the
    // operation's own traffic is compared.
    BrimLedCtrl ctrl;
    ASSERT_TRUE(ctrl.IsPresent());
    host_->ClearTransactions();
    EXPECT_TRUE(c.run(ctrl));
    EXPECT_EQ(trace(), c.trace);
  }
}

// Outside the fixture, each model is installed on its own new machine and counts as having the
// controller when the fixture exposes one.
TEST(BrimLedBoards, TheControllerSitsOnBoardsOneThreeFiveEightNineAndTen) {
  std::vector<int> with;
  for (int model = 0; model < Tamber_Sim::BoardFixture::kModelCount; ++model) {
    auto machine = std::make_shared<Tamber_Sim::Machine>();
    Tamber_Sim::BoardFixture fixture(model);
    fixture.Install(*machine);
    if (fixture.led() != nullptr) with.push_back(model);
  }
  EXPECT_EQ(with, (std::vector<int>{1, 3, 5, 8, 9, 10}));
}

// Boards 1 and 3 carry the board monitor and the lighting controller behind
// one address: detection still finds the monitor, and the lighting still
// takes a new state.
class SharedAddressBoardsTest : public Tamber::Testing::SimulatedMachineTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(SharedAddressBoardsTest, MonitorAndLightingBothAnswerAtTheirAddress) {
  // Runs once for board 1 and once for board 3.
  Tamber_Sim::BoardFixture fixture(GetParam());
  fixture.Install(machine());
  ASSERT_NE(fixture.led(), nullptr);
  ASSERT_TRUE(Ring0::Open());
  Tamber_Hardware::SMBus::GetInstance();

  // LPC detection for this board model must still find a board-monitor chip, although the lighting
  // controller answers at the same address.
  Tamber_Hardware_LPC::LPCIO detector(GetParam());
  bool monitor = false;
  // Any detected chip of the board-monitor kind sets the flag.
  for (const auto& chip : detector.GetChips()) monitor |= chip->GetChip() == Tamber_Hardware_LPC::kChipBoardMonitor;
  EXPECT_TRUE(monitor);

  BrimLedCtrl ctrl;
  ASSERT_TRUE(ctrl.IsPresent());
  // Mode 2 with green and parameter 3 must reach the controller, checked through the mode and
  // colour it then shows.
  EXPECT_TRUE(ctrl.SetState(2, 0x0000FF00u, 3));
  EXPECT_EQ(fixture.led()->shown().mode, 2);
  EXPECT_EQ(fixture.led()->shown().colour, 0x0000FF00u);
}

INSTANTIATE_TEST_SUITE_P(Boards, SharedAddressBoardsTest, ::testing::Values(1, 3));

}  // namespace

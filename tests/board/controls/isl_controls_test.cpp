// The ISL controls against the simulated controller: VOUT_COMMAND and
// VOUT_TRIM per page, the mode bits of 0xF0 in each mode, the mode refresh,
// the failures undone and the read-back with its default fallback.
#include "board/controls/isl_controls.h"

#include <gtest/gtest.h>

#include "sim/regulators/isl_regulator.h"
#include "tests/board/controls/control_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ValueSource;
using namespace Tamber_Hardware_LPC;
using Tamber_Sim::IslRegulator;

constexpr uint8_t kAddress = 0xC6;

class IslControlTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    chip_ = &host().AttachSlave<IslRegulator>(kAddress);
    chip_->SetRecording(true);
    chip_->SetProcessorVid(1.1);
  }
  void SetMode(uint16_t word, uint8_t page = 1) { chip_->SetWord(page, 0xF0, word); }
  int Rail(uint8_t page = 1) { return Millivolts(chip_->RailVolts(page)); }
  ISL95138 Trim(int32_t mode = 10) {
    return ISL95138(sensor(), &settings_, kAddress, -500, 500, 10, 0, mode, 1, ISL95138::kVoutTrimChoice);
  }
  ISL95138 Target(int32_t mode = 11) {
    return ISL95138(sensor(), &settings_, kAddress, 1000, 2000, 5, 1000, mode, 1, ISL95138::kVoutCommandChoice);
  }
  IslRegulator* chip_ = nullptr;
};

TEST_F(IslControlTest, TrimRowInAdaptiveMode) {
  ISL95138 trim = Trim();
  SetMode(0x0035);
  const auto rail = [&] { return chip_->RailVolts(1); };
  RunWriteCases(trim, *chip_, rail,
                {
                    {0.05f, "00=01 F0=0005 23=0032 21=04B0 F0=0015", 1150, true},
                    {-0.05f, "00=01 F0=0005 23=FFCE 21=04B0 F0=0015", 1050, true},
                    {0.51f, "", -1, false},
                });
  EXPECT_FLOAT_EQ(trim.GetValue(ValueSource::Hardware), -0.05f);
  chip_->SetWord(1, 0x23, 0x0007);  // between 10 mV steps: the default
  EXPECT_FLOAT_EQ(trim.GetValue(ValueSource::Hardware), 0.0f);
  EXPECT_EQ(trim.GetControlMode(), 10);
}

TEST_F(IslControlTest, TargetRowInOverrideAndBackToAdaptive) {
  ISL95138 target = Target();
  target.SetControlMode(12);
  SetMode(0x0005);
  const auto rail = [&] { return chip_->RailVolts(1); };
  RunWriteCases(target, *chip_, rail, {{1.25f, "00=01 F0=0005 21=04E2 23=0000 F0=0035", 1250, true}});
  // Mode 11 and 0 V: the first code, and override ends (bit 5 cleared).
  target.SetControlMode(11);
  RunWriteCases(target, *chip_, rail, {{0.0f, "00=01 F0=0005 21=03E8 F0=0015", 1100, true}});
  EXPECT_EQ(Saved(target, "value"), "0.000");
  EXPECT_FLOAT_EQ(target.GetValue(ValueSource::Cached), 1.0f);
  EXPECT_EQ(target.GetControlMode(), 11);
}

TEST_F(IslControlTest, TargetAndTrimOfOneOutputEndAlikeInEitherOrder) {
  for (bool trim_first : {true, false}) {
    SCOPED_TRACE(trim_first);
    SetMode(0x0035);  // left in override
    ISL95138 trim = Trim();
    ISL95138 target = Target();
    if (trim_first) {
      ASSERT_TRUE(trim.SetSoftwareValue(-0.02f));
    }
    ASSERT_TRUE(target.SetSoftwareValue(0.0f));
    if (!trim_first) {
      ASSERT_TRUE(trim.SetSoftwareValue(-0.02f));
    }
    EXPECT_EQ(chip_->Word(1, 0xF0), 0x0015);
    EXPECT_EQ(Rail(), 1080);  // the processor's VID less the trim
  }
}

TEST_F(IslControlTest, ISL69138OnTheFirstBoardLeavesOverride) {
  ISL69138 control(sensor(), &settings_, kAddress, 800, 2000, 1200, 11, 0);
  SetMode(0x0030, 0);
  chip_->SetWord(0, 0x21, 1350);
  EXPECT_EQ(Rail(0), 1350);
  EXPECT_TRUE(control.SetSoftwareValue(0.0f));
  EXPECT_EQ(chip_->Word(0, 0x21), 800);
  EXPECT_EQ(chip_->Word(0, 0xF0), 0x0010);
  EXPECT_EQ(Rail(0), 1100);
  // Both classes use the same keys on one sensor.
  ISL95138 same(sensor(), &settings_, kAddress, 800, 2000, 1, 1200, 11, 0, ISL95138::kVoutCommandChoice);
  EXPECT_EQ(same.GetIdentifier().ToString(), control.GetIdentifier().ToString());
  EXPECT_EQ(same.GetValue(ValueSource::Settings), 0.0f);
}

TEST_F(IslControlTest, AnOrdinaryRowRefusesZero) {
  ISL95138 plain(sensor(), &settings_, kAddress, 1050, 1400, 5, 1050, 0, 1, ISL95138::kVoutCommandChoice);
  SetMode(0x0000);
  chip_->SetWord(1, 0x21, 1100);
  const auto rail = [&] { return chip_->RailVolts(1); };
  RunWriteCases(plain, *chip_, rail,
                {
                    {0.0f, "", -1, false},
                    {1.2f, "00=01 F0=0000 21=04B0 F0=0000", 1200, true},
                });
}

TEST_F(IslControlTest, ModeRefreshFromTheChip) {
  struct RefreshCase {
    int32_t default_mode;
    uint16_t bits;
    int32_t reported;
  };
  const RefreshCase cases[] = {
      {11, 0x30, 12}, {11, 0x10, 11}, {11, 0x00, 11}, {10, 0x10, 10}, {10, 0x30, 9}, {10, 0x20, 9},
  };
  for (const RefreshCase& c : cases) {
    SCOPED_TRACE(c.bits);
    SetMode(c.bits);
    ISL95138 control = c.default_mode == 10 ? Trim() : Target();
    EXPECT_EQ(control.GetControlMode(), c.reported);
  }
  // A failed refresh keeps the stored mode; mode 0 rows never ask.
  ISL95138 target = Target();
  chip_->FailNoAck(0x00, 1);
  SetMode(0x30);
  EXPECT_EQ(target.GetControlMode(), 11);
  ISL95138 plain(sensor(), &settings_, kAddress, 1000, 2000, 5, 1000, 0, 1, ISL95138::kVoutCommandChoice);
  const size_t before = host().transactions().size();
  EXPECT_EQ(plain.GetControlMode(), 0);
  EXPECT_EQ(host().transactions().size(), before);
}

TEST_F(IslControlTest, AFailedWritePutsTheModeWordBack) {
  ISL95138 trim = Trim();
  SetMode(0x0035);
  chip_->SetWord(1, 0x23, 0x0014);
  chip_->FailNoAck(0x23, 1);
  EXPECT_FALSE(trim.SetSoftwareValue(0.05f));
  EXPECT_EQ(Writes(*chip_), "00=01 F0=0005 F0=0035");
  EXPECT_EQ(Rail(), 20 + 0);  // VOUT_COMMAND 0 plus the old trim: as it was
  chip_->ClearWrites();
  chip_->FailNoAck(0x00, 1);
  EXPECT_FALSE(trim.SetSoftwareValue(0.05f));
  EXPECT_EQ(Writes(*chip_), "");
  chip_->FailNoAck(0xF0, 1);
  EXPECT_FALSE(trim.SetSoftwareValue(0.05f));
  EXPECT_EQ(Writes(*chip_), "00=01");
  EXPECT_EQ(Saved(trim, "value"), "(none)");
  // A failed read-back gives the default, not the cached value.
  chip_->FailNoAck(0x23, 1);
  EXPECT_FLOAT_EQ(trim.GetValue(ValueSource::Hardware), 0.0f);
}

TEST_F(IslControlTest, ASavedModeOutsideThePairIsAbsent) {
  settings_.SetString("/lpc/board/voltage/0/control/ISL95138/mode", "12");
  ISL95138 trim = Trim();
  SetMode(0x0035);
  EXPECT_EQ(trim.GetControlMode(), 9);  // from the chip, within 9/10
  SetMode(0x0000);
  ASSERT_TRUE(trim.SetSoftwareValue(0.01f));
  // Mode 9 writes the trim and leaves the bits as found: no override, no
  // zeroed trim.
  EXPECT_EQ(chip_->Word(1, 0x23), 10);
  EXPECT_EQ(chip_->Word(1, 0xF0), 0x0000);
}

}  // namespace
}  // namespace Tamber::Testing

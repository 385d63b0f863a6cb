// The IR35201, IR35204 and IR3570B controls against the simulated
// controllers: each request's register writes and the rail they leave, the
// 0 V release, the refusals, the partial writes undone and the read-backs.
#include "board/controls/ir_controls.h"

#include <gtest/gtest.h>

#include "sim/regulators/ir35204_regulator.h"
#include "sim/regulators/ir_vid_regulator.h"
#include "tests/board/controls/control_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ValueSource;
using namespace Tamber_Hardware_LPC;
using Tamber_Sim::Ir35204Regulator;
using Tamber_Sim::IrVidRegulator;

// Adds nothing to ControlTest. Each test uses the fixture's simulated host, sensor and settings,
// and attaches its own regulator at its own address.
class IrControlTest : public ControlTest {};

TEST_F(IrControlTest, IR35201VidCodeSplitsIntoFlagBitAndVidRegister) {
  auto& chip = host().AttachSlave<Ir35204Regulator>(0x60);
  chip.SetRecording(true);
  chip.SetProcessorVid(0.95);
  // Bit 0x80 of 0xE5 starts set and stays set in every write below, while bit 0x40 follows the
  // request. The control therefore rewrites only that bit of the byte it reads.
  chip.SetByte(0xE5, 0xC0);
  // An ordinary row: 0 V is no release here.
  IR35201 control(sensor(), &settings_, 0x60, 700, 1600, 5, 1050, 0, 2, 0);
  const auto rail = [&] { return chip.RailVolts(2); };
  // 1.05 V and 1.055 V are one 5 mV step apart. Both write 0x68 to 0xE4 and differ only in bit
  // 0x40 of 0xE5. 0x77 − 0x68 = 15 steps of 10 mV take 1.05 V to 1.2 V. 0.5 V and 1.65 V lie
  // outside 700 to 1600 mV, so they write nothing.
  RunWriteCases(control, chip, rail,
                {
                    {0.5f, "", -1, false},
                    {0.0f, "", -1, false},
                    {1.65f, "", -1, false},
                    {1.05f, "E5=80 E4=68", 1050, true},
                    {1.055f, "E5=C0 E4=68", 1055, true},
                    {1.2f, "E5=80 E4=77", 1200, true},
                });
  EXPECT_EQ(control.GetControlMode(), 0);
  EXPECT_EQ(Saved(control, "mode"), "0");  // saved again at every write
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.2f);
}

TEST_F(IrControlTest, IR35204TargetRowReleasesToTheProcessorAtZero) {
  auto& chip = host().AttachSlave<Ir35204Regulator>(0x64, Ir35204Regulator::VidScale{-15, 5}, Ir35204Regulator::VidScale{});
  chip.SetRecording(true);
  chip.SetProcessorVid(1.1);
  // 0xE5 starts at 0x40. The 1.2 V request adds 0x80, and the release at 0 V clears it again,
  // keeping 0x40 both times.
  chip.SetByte(0xE5, 0x40);
  IR35204 control(sensor(), &settings_, 0x64, 800, 2000, 5, 1200, 11, 25, 1, 0);
  const auto rail = [&] { return chip.RailVolts(1); };
  RunWriteCases(control, chip, rail,
                {
                    {1.2f, "E5=C0 E3=79", 1200, true},
                    {0.0f, "E5=40 E3=00", 1100, true},  // code 0: the processor's VID
                });
  // The saved value is the 0 V request, while the cached value keeps the last voltage that was
  // actually set.
  EXPECT_EQ(Saved(control, "value"), "0.000");
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Cached), 1.2f);
  // Code 0 is no entry: the cached value.
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.2f);
  EXPECT_EQ(control.GetControlMode(), 11);
}

// Each kind is paired with a simulated scale. In these three cases the millivolts equal the code
// times the scale's second field plus its first. For example, kind 0 writes 0x12A = 298, and 298 ×
// 5 + 10 = 1500 mV.
TEST_F(IrControlTest, IR35204CodeKinds) {
  struct KindCase {
    int32_t kind;
    Ir35204Regulator::VidScale scale;
    float volts;
    int32_t code;
  };
  const KindCase cases[] = {
      {0, {10, 5}, 1.5f, 0x12A},
      {2, {0, 5}, 0.95f, 0xBE},
      {3, {0, 10}, 1.8f, 0xB4},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // Detaching first gives each round a fresh chip, so codes and recorded writes from the
    // previous kind do not carry over.
    host().DetachSlave(0x68);
    auto& chip = host().AttachSlave<Ir35204Regulator>(0x68, c.scale, c.scale);
    chip.SetRecording(true);
    IR35204 control(sensor(), &settings_, 0x68, 500, 2000, 5, 1000, 0, 0, 2, c.kind);
    EXPECT_TRUE(control.SetSoftwareValue(c.volts));
    EXPECT_EQ(chip.Code(2), c.code);
    EXPECT_EQ(Millivolts(chip.RailVolts(2)), Millivolts(c.volts));
    EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), c.volts);
  }
  // Kinds the chip does not have, and the offset kind on loop 2, write
  // nothing.
  auto& chip = host().AttachSlave<Ir35204Regulator>(0x6C);
  chip.SetRecording(true);
  IR35201 kind2(sensor(), &settings_, 0x6C, 500, 2000, 5, 1000, 0, 2, 2);
  IR35204 offset_on_loop2(sensor(), &settings_, 0x6C, -500, 500, 5, 0, 10, 0, 2, 1);
  EXPECT_FALSE(kind2.SetSoftwareValue(1.0f));
  EXPECT_FALSE(offset_on_loop2.SetSoftwareValue(0.1f));
  EXPECT_EQ(Writes(chip), "");
}

TEST_F(IrControlTest, IR35201OffsetByte) {
  auto& chip = host().AttachSlave<Ir35204Regulator>(0x74);
  chip.SetRecording(true);
  chip.SetProcessorVid(1.0);
  IR35201 control(sensor(), &settings_, 0x74, -500, 500, 5, 0, 10, 1, 1);
  const auto rail = [&] { return chip.RailVolts(1); };
  // The offset is a signed byte of 5 mV steps added to the processor's 1.0 V. −0.5 V is −100
  // steps, written as 0x9C (256 − 100), which leaves 500 mV. 0.025 V is 5 steps, written as 0x05.
  RunWriteCases(control, chip, rail,
                {
                    {-0.5f, "E1=9C", 500, true},
                    {0.025f, "E1=05", 1025, true},
                    {0.0f, "E1=00", 1000, true},
                    {0.505f, "", -1, false},
                });
  chip.SetByte(0xE1, 0x9C);
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), -0.5f);
}

TEST_F(IrControlTest, IR35201FailedVidWritePutsTheFlagBack) {
  auto& chip = host().AttachSlave<Ir35204Regulator>(0x60);
  chip.SetRecording(true);
  chip.SetProcessorVid(0.9);
  IR35201 control(sensor(), &settings_, 0x60, 700, 1600, 5, 1050, 0, 2, 0);
  ASSERT_TRUE(control.SetSoftwareValue(1.05f));
  chip.ClearWrites();
  chip.FailNthTransaction(3);  // read flag, write flag, VID
  EXPECT_FALSE(control.SetSoftwareValue(1.055f));
  // Only 0xE5 shows up. Bit 0x40 is set for 1.055 V, then the byte read beforehand, 0x00, is
  // written back once the VID write fails.
  EXPECT_EQ(Writes(chip), "E5=40 E5=00");
  EXPECT_EQ(Millivolts(chip.RailVolts(2)), 1050);
  // A failed flag read writes nothing.
  chip.ClearWrites();
  chip.FailNthTransaction(1);
  EXPECT_FALSE(control.SetSoftwareValue(1.1f));
  EXPECT_EQ(Writes(chip), "");
  // Neither failed request replaced the saved value, which stays at the last successful one.
  EXPECT_EQ(Saved(control, "value"), "1.050");
}

TEST_F(IrControlTest, IR3570BLowAndHighRegisters) {
  auto& chip = host().AttachSlave<IrVidRegulator>(0x64, Tamber_Sim::Ir3570bLoop1(25), Tamber_Sim::kIr3570bLoop2);
  chip.SetRecording(true);
  chip.SetProcessorVid(1.0);
  IR3570B loop1(sensor(), &settings_, 0x64, 800, 2000, 1200, 25, 1);
  const auto rail1 = [&] { return chip.RailVolts(1); };
  // The low register tops out at 0xFB, and further 5 mV steps go into the high register. From 0xC4
  // at 1.2 V, 55 steps reach 0xFB at 1.475 V. 1.48 V puts 1 in 0x8D, and 2.0 V needs 105 more
  // steps, 0x69. 1.479 V falls between steps and gets 1.475 V's codes.
  RunWriteCases(loop1, chip, rail1,
                {
                    {0.75f, "", -1, false},
                    {1.2f, "E4=00 3D=FF 6A=C4 8D=00", 1200, true},
                    {1.475f, "E4=00 3D=FF 6A=FB 8D=00", 1475, true},
                    {1.479f, "E4=00 3D=FF 6A=FB 8D=00", 1475, true},
                    {1.48f, "E4=00 3D=FF 6A=FB 8D=01", 1480, true},
                    {2.0f, "E4=00 3D=FF 6A=FB 8D=69", 2000, true},
                });
  EXPECT_FLOAT_EQ(loop1.GetValue(ValueSource::Hardware), 2.0f);
  // 0xC4 − 0x74 = 80 steps of 5 mV, which puts the first row 400 mV below the 1.2 V code.
  EXPECT_EQ(loop1.GetVoltageTable().front().code, 0x0074);  // 800 mV

  // Loop 2 writes 0x6C and 0x8E in 10 mV steps: 0xDD − 0xC9 = 20 steps between 2.5 V and 2.7 V.
  // Its 2700 mV maximum rejects 2.71 V.
  IR3570B loop2(sensor(), &settings_, 0x64, 1500, 2700, 2500, 0, 2);
  const auto rail2 = [&] { return chip.RailVolts(2); };
  RunWriteCases(loop2, chip, rail2,
                {
                    {2.5f, "E4=00 3D=FF 6C=C9 8E=00", 2500, true},
                    {2.7f, "E4=00 3D=FF 6C=DD 8E=00", 2700, true},
                    {2.71f, "", -1, false},
                });
}

TEST_F(IrControlTest, IR3570BPartialWritesAreUndone) {
  auto& chip = host().AttachSlave<IrVidRegulator>(0x68, Tamber_Sim::Ir3570bLoop1(45), Tamber_Sim::kIr3570bLoop2);
  chip.SetRecording(true);
  chip.SetProcessorVid(1.05);
  IR3570B control(sensor(), &settings_, 0x68, 800, 2000, 1200, 45, 1);
  // Presetting the low register makes its restore show up in the writes as 6A=20.
  chip.SetByte(0x6A, 0x20);
  // The high register refuses: the low register and 0xE4 get their old
  // values back, the processor keeps the rail.
  chip.FailNoAck(0x8D, 1);
  EXPECT_FALSE(control.SetSoftwareValue(1.6f));
  EXPECT_EQ(Writes(chip), "E4=00 3D=FF 6A=FB 6A=20 E4=01");
  EXPECT_EQ(Millivolts(chip.RailVolts(1)), 1050);
  // Without 0xE4's value nothing is written.
  chip.ClearWrites();
  chip.FailNoAck(0xE4, 1);
  EXPECT_FALSE(control.SetSoftwareValue(1.6f));
  EXPECT_EQ(Writes(chip), "");
  // Since nothing was applied, the control mode and the saved value keep what they had before
  // either request.
  EXPECT_EQ(control.GetControlMode(), 0);
  EXPECT_EQ(Saved(control, "value"), "(none)");
}

}  // namespace
}  // namespace Tamber::Testing

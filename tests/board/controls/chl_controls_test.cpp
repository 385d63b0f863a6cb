// The CHL regulator controls against the simulated controllers: each
// request's register writes and the rail they leave, the refusals, the
// failed transactions and the read-backs.
#include "board/controls/chl_controls.h"

#include <gtest/gtest.h>

#include "sim/regulators/chl_regulator.h"
#include "sim/regulators/pmbus_regulator.h"
#include "tests/board/controls/control_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ValueSource;
using namespace Tamber_Hardware_LPC;
using Tamber_Sim::ChlRegulator;
using Tamber_Sim::PmbusRegulator;

// Each test attaches its own simulated regulator to the fixture's host; the fixture itself gets
// nothing added.
class ChlControlTest : public ControlTest {};

TEST_F(ChlControlTest, CHL8325AWritesTheCodeAndEnablesItLast) {
  // The processor VID is set so that an unwritten rail sits at 1.1 V, the level the failure test
  // checks it keeps.
  auto& chip = host().AttachSlave<ChlRegulator>(0x64);
  chip.SetRecording(true);
  chip.SetProcessorVid(1.1);
  CHL8325A control(sensor(), &settings_);
  // 159 entries, the last with code 0x15D; the 1.99 V case below writes D1=FF and B3=5E, and 0xFF
  // + 0x5E is 0x15D.
  EXPECT_EQ(control.GetVoltageTable().size(), 159u);
  EXPECT_EQ(control.GetVoltageTable().back().code, 0x15D);
  const auto rail = [&] { return chip.RailVolts(1); };
  // Each case clears the write log first. The refused requests, 2.0 V and 1991 mV, write nothing
  // and leave the rail alone. Accepted requests write D0=40 after the code bytes.
  RunWriteCases(control, chip, rail,
                {
                    {2.0f, "", -1, false},  // refused: nothing written, no default put in its place
                    {1.9906f, "", -1, false},  // 1991 mV
                    {1.5f, "C0=00 D1=FB B3=00 D0=40", 1500, true},
                    {1.99f, "C0=00 D1=FF B3=5E D0=40", 1990, true},
                    {1.2004f, "C0=00 D1=BF B3=00 D0=40", 1200, true},
                    {1.2525f, "C0=00 D1=C9 B3=00 D0=40", 1250, true},
                });
  // The rail ended at 1250 mV for the 1.2525 V request.
  EXPECT_EQ(Saved(control, "value"), "1.253");  // the request, not the entry
  // A completed write leaves mode 1.
  EXPECT_EQ(control.GetControlMode(), 1);
}

TEST_F(ChlControlTest, CHL8325AReadBackAndItsUnknownExtension) {
  auto& chip = host().AttachSlave<ChlRegulator>(0x64);
  chip.SetRecording(true);
  CHL8325A control(sensor(), &settings_);
  chip.SetByte(0xD1, 0xFF);
  chip.SetByte(0xB3, 0x5E);
  // D1=FF with B3=5E reads back as the table's 1.99 V entry.
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.99f);
  chip.SetByte(0xB3, 0x90);  // 0x17E: no entry, the cached value
  // Both a code with no table entry and, below, a failed first transaction give 1.5 V rather than
  // a value read from the chip.
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.5f);
  chip.SetByte(0xB3, 0x00);
  chip.FailNthTransaction(1);
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.5f);
}

TEST_F(ChlControlTest, CHL8325AStopsAtTheFirstFailedWriteBeforeTheEnable) {
  auto& chip = host().AttachSlave<ChlRegulator>(0x64);
  chip.SetRecording(true);
  chip.SetProcessorVid(1.1);
  CHL8325A control(sensor(), &settings_);
  // The write stops at this third transaction, so the enable byte never follows.
  chip.FailNthTransaction(3);  // the extension register
  EXPECT_FALSE(control.SetSoftwareValue(1.6f));
  EXPECT_EQ(Writes(chip), "C0=00 D1=FF");
  // The rail keeps the processor VID, nothing is saved, and the mode stays 0, unlike the mode 1 a
  // completed write leaves.
  EXPECT_EQ(Millivolts(chip.RailVolts(1)), 1100);
  EXPECT_EQ(Saved(control, "value"), "(none)");
  EXPECT_EQ(control.GetControlMode(), 0);
}

TEST_F(ChlControlTest, CHL8325A_Zq23CountsFromItsBase) {
  // The base 265 is given to both the chip and the control, so both sides count codes from the
  // same point.
  auto& chip = host().AttachSlave<ChlRegulator>(0x68, 265);
  chip.SetRecording(true);
  chip.SetProcessorVid(1.0);
  CHL8325A_Zq23 control(sensor(), &settings_, 0x68, 1990, 1550, 265);
  const auto rail = [&] { return chip.RailVolts(1); };
  // Here the enable write D0=40 comes before the code bytes D1 and B3; 0.85 V and 1.995 V are
  // refused with nothing written.
  RunWriteCases(control, chip, rail,
                {
                    {0.85f, "", -1, false},
                    {1.995f, "", -1, false},  // no default applied in its place
                    {0.9f, "C0=00 BC=0F D0=40 D1=7F B3=00", 900, true},
                    {1.545f, "C0=00 BC=0F D0=40 D1=FF B3=01", 1545, true},
                    {1.99f, "C0=00 BC=0F D0=40 D1=FF B3=5A", 1990, true},
                });
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.99f);
}

TEST_F(ChlControlTest, CHL8325A_Zq24SendsFourPmbusStepsWithRetries) {
  // A PMBus regulator whose rails start at 1.0 V. The control drives page 1, writing PAGE,
  // VOUT_MODE, the VOUT_COMMAND word and OPERATION in that order.
  auto& chip = host().AttachSlave<PmbusRegulator>(0x60, 1.0);
  chip.SetRecording(true);
  CHL8325A_Zq24 control(sensor(), &settings_, 1200, 1990, 1500, 1);
  const auto rail = [&] { return chip.RailVolts(1); };
  // 1.2 V lands on 1195 mV and 1.99 V on 1992 mV; 1.505 V writes the same code as 1.5 V, so the
  // rail stays at 1500 mV.
  RunWriteCases(control, chip, rail,
                {
                    {1.1f, "", -1, false},
                    {1.2f, "00=01 20=19 21=0099 01=80", 1195, true},
                    {1.5f, "00=01 20=19 21=00C0 01=80", 1500, true},
                    {1.505f, "00=01 20=19 21=00C0 01=80", 1500, true},
                    {1.99f, "00=01 20=19 21=00FF 01=80", 1992, true},
                });
  EXPECT_EQ(Millivolts(chip.RailVolts(0)), 1000);  // the other page untouched

  // The read-back matches the low byte of VOUT_COMMAND; entries share codes
  // and the first wins.
  chip.SetWord(0x21, 0);
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.99f);

  // Nine failed attempts at PAGE still succeed; ten end the write.
  chip.ClearWrites();
  // Nine NAKs on PAGE are absorbed by retries. Ten end the write before anything is acknowledged,
  // so the rail keeps 1500 mV.
  chip.FailNoAck(0x00, 9);
  EXPECT_TRUE(control.SetSoftwareValue(1.5f));
  chip.ClearWrites();
  chip.FailNoAck(0x00, 10);
  EXPECT_FALSE(control.SetSoftwareValue(1.2f));
  EXPECT_EQ(Writes(chip), "");
  EXPECT_EQ(Millivolts(chip.RailVolts(1)), 1500);
}

TEST_F(ChlControlTest, CHL8328SetsTheEnableBitInTheValueRead) {
  auto& chip = host().AttachSlave<ChlRegulator>(0x6A);
  chip.SetRecording(true);
  chip.SetProcessorVid(1.05);
  // The enable register starts at 0x05, and the writes below send D2=45: the value read with bit
  // 0x40 added.
  chip.SetByte(0xD2, 0x05);
  // This loop 2 control writes BD, D3, D2 and B4.
  CHL8328 control(sensor(), &settings_, 0x6A, 1990, 1200, 2);
  const auto rail = [&] { return chip.RailVolts(2); };
  RunWriteCases(control, chip, rail,
                {
                    {2.0f, "", -1, false},  // the enable bit stays as it was
                    {0.8f, "", -1, false},
                    {1.5f, "C0=00 BD=0F D3=FB D2=45 B4=00", 1500, true},
                    {1.525f, "C0=00 BD=0F D3=FF D2=45 B4=01", 1525, true},
                });
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.525f);
  // Rail 1 keeps its 1.05 V VID.
  EXPECT_EQ(Millivolts(chip.RailVolts(1)), 1050);

  // Without the enable register's value nothing more is written.
  CHL8328 loop1(sensor(), &settings_, 0x6A, 1990, 1200, 1);
  chip.ClearWrites();
  chip.FailNthTransaction(4);
  EXPECT_FALSE(loop1.SetSoftwareValue(1.3f));
  EXPECT_EQ(Writes(chip), "C0=00 BC=0F D1=D3");
  EXPECT_EQ(Millivolts(chip.RailVolts(1)), 1050);
}

}  // namespace
}  // namespace Tamber::Testing

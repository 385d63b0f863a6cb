// The chips read from simulated chips that are fed physical values: a rail
// at so many volts, a fan at so many RPM.
#include <string>

#include <gtest/gtest.h>

#include "board/lpc/chip_ids.h"
#include "board/lpc/ec.h"
#include "board/lpc/f718xx.h"
#include "board/lpc/smbus_monitors.h"
#include "sim/smbus/sensor_monitors.h"
#include "sim/superio/superio_chip.h"
#include "tests/board/lpc/chip_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware_LPC::EC;
using Tamber_Hardware_LPC::F718XX;
using Tamber_Hardware_LPC::LPC122x;
using Tamber_Hardware_LPC::NCT7802Y;
using Tamber_Hardware_LPC::Zq16;

// One count of each converter.
constexpr float kFintekStep = 0.008f;
// 3.3 V over 1024 counts is about 3.2 mV; the Zq16 readings are checked to within one such count.
constexpr float kBoardMonitorStep = 3.3f / 1024;

// Each kind of Fintek reading is driven to a normal value and to an edge, then read back after one
// Update: a rail above full scale, a rail at 0 V, a temperature the chip cannot show and a stopped
// fan.
TEST_F(SensorChipTest, FintekReadsRailsTemperaturesAndFans) {
  Tamber_Sim::FintekChip sim = Tamber_Sim::AttachFintekChip(machine(), 0x2E, 0x0290);
  // 1.20 V is 150 counts of 8 mV, so the reading lands within half a count of it.
  sim.monitor.SetVoltage(0, 1.20);
  sim.monitor.SetVoltage(1, 3.30);  // beyond full scale: 255 counts
  sim.monitor.SetVoltage(2, 0.0);
  sim.monitor.SetTemperature(0, 45.0);
  sim.monitor.SetTemperature(1, 127.0);  // out of the chip's range
  sim.monitor.SetFanRpm(0, 1000.0);
  sim.monitor.SetFanRpm(1, 0.0);  // stopped

  // The arguments are the chip id, the monitor base and the configuration index and data ports;
  // here they match the simulator's 0x2E and 0x0290.
  F718XX chip(Tamber_Hardware_LPC::kChipF71889AD, 0x0290, 0x2E, 0x2F);
  chip.Update();

  ASSERT_EQ(chip.GetVoltages().size(), 9u);
  EXPECT_NEAR(chip.GetVoltages()[0], 1.20f, kFintekStep / 2);
  // 255 counts at 8 mV each give 2.04 V, so a rail above full scale reads exactly that.
  EXPECT_FLOAT_EQ(chip.GetVoltages()[1], 2.04f);
  // A rail set to 0 V comes back as one count, 0.008 V, not as zero.
  EXPECT_FLOAT_EQ(chip.GetVoltages()[2], 0.008f);
  EXPECT_EQ(chip.GetTemperatures()[0], 45.0f);
  // The out-of-range 127 °C is reported as 0, not as a clamped limit.
  EXPECT_EQ(chip.GetTemperatures()[1], 0.0f);
  EXPECT_EQ(chip.GetFans()[0], 1000.0f);
  EXPECT_EQ(chip.GetFans()[1], 0.0f);
  EXPECT_TRUE(chip.GetControls().empty());
}

// The array lengths come from the chip id alone: no simulator is attached and Update is never
// called, so the constructor has to size them.
TEST_F(SensorChipTest, FintekArraySizesFollowTheChip) {
  struct Case { uint16_t chip; size_t voltages, temperatures, fans; };
  // Chip 0x0507 has only three voltages, and 0x0901 has two temperatures and three fans; every
  // other id here has nine voltages.
  for (const Case& c : {Case{0x0507, 3, 3, 4}, Case{0x0541, 9, 3, 4}, Case{0x0901, 9, 2, 3}, Case{0x1001, 9, 3, 3},
                        Case{0x1005, 9, 3, 3}}) {
    F718XX chip(c.chip, 0x0290, 0x2E, 0x2F);
    EXPECT_EQ(chip.GetVoltages().size(), c.voltages) << std::hex << c.chip;
    EXPECT_EQ(chip.GetTemperatures().size(), c.temperatures) << std::hex << c.chip;
    EXPECT_EQ(chip.GetFans().size(), c.fans) << std::hex << c.chip;
    // Every Fintek chip reports address 0, unlike the NCT7802Y further down, which reports its
    // SMBus address.
    EXPECT_EQ(chip.GetAddress(), 0);
  }
}

// All nine inputs carry 1.0 V, yet the F71808E leaves index 6 at zero while its neighbours read
// normally.
TEST_F(SensorChipTest, F71808ESeventhVoltageStaysZero) {
  Tamber_Sim::FintekChip sim = Tamber_Sim::AttachFintekChip(machine(), 0x2E, 0x0290);
  for (unsigned i = 0; i < 9; ++i) sim.monitor.SetVoltage(i, 1.0);
  F718XX chip(Tamber_Hardware_LPC::kChipF71808E, 0x0290, 0x2E, 0x2F);
  chip.Update();
  EXPECT_EQ(chip.GetVoltages()[6], 0.0f);
  EXPECT_FLOAT_EQ(chip.GetVoltages()[5], 1.0f);
  EXPECT_FLOAT_EQ(chip.GetVoltages()[7], 1.0f);
}

// The F71858 reads a mode register for each temperature. The simulator is set to mode 2 and makes
// input 1 unreadable through register 0x72.
TEST_F(SensorChipTest, F71858ReadsTheModeForEveryTemperature) {
  Tamber_Sim::FintekChip sim = Tamber_Sim::AttachFintekChip(machine(), 0x2E, 0x0290, 0x05, true);
  sim.monitor.SetF71858Mode(2);
  sim.monitor.SetTemperature(0, -1.0);
  sim.monitor.SetTemperature(1, 45.5);
  sim.monitor.SetTemperature(2, 100.0);
  sim.monitor.SetRegister(0x72, 0xBB);  // input 1 gives no reading

  F718XX chip(Tamber_Hardware_LPC::kChipF71858, 0x0290, 0x2E, 0x2F);
  chip.Update();

  // −1 °C survives as a negative reading, while the unreadable input 1 falls back to 0 rather than
  // to its set 45.5.
  EXPECT_EQ(chip.GetTemperatures()[0], -1.0f);
  EXPECT_EQ(chip.GetTemperatures()[1], 0.0f);
  EXPECT_EQ(chip.GetTemperatures()[2], 100.0f);
  // Three mode reads, three pairs, three voltages, four fan pairs.
  EXPECT_EQ(sim.monitor.reads(), 3u + 6u + 3u + 8u);
}

// Two Fintek chips at different port pairs and bases must not see each other's values: 1.0 V and
// 1.6 V each come back from the object built with the matching base.
TEST_F(SensorChipTest, EachFintekChipReadsThroughItsOwnBase) {
  Tamber_Sim::FintekChip first = Tamber_Sim::AttachFintekChip(machine(), 0x2E, 0x0290);
  Tamber_Sim::FintekChip second = Tamber_Sim::AttachFintekChip(machine(), 0x4E, 0x0A00);
  first.monitor.SetVoltage(0, 1.0);
  second.monitor.SetVoltage(0, 1.6);

  F718XX a(Tamber_Hardware_LPC::kChipF71889AD, 0x0290, 0x2E, 0x2F);
  F718XX b(Tamber_Hardware_LPC::kChipFintekRevision1, 0x0A00, 0x4E, 0x4F);
  a.Update();
  b.Update();

  EXPECT_FLOAT_EQ(a.GetVoltages()[0], 1.0f);
  EXPECT_FLOAT_EQ(b.GetVoltages()[0], 1.6f);
  std::string report;
  a.GetReport(report);
  // The header is 33 characters: the 11-character title line, a blank line, the 20-character base
  // line and another blank line. It is compared character for character.
  EXPECT_EQ(report.substr(0, 33), "LPC F718XX\n\nBase Adress: 0x0290\n\n");
}

// With the ISA bus free, the report adds a hex dump of all 256 monitor registers after the title
// and base.
TEST_F(SensorChipTest, FintekReportDumpsTheMonitorRegisters) {
  Tamber_Sim::FintekChip sim = Tamber_Sim::AttachFintekChip(machine(), 0x2E, 0x0A00);
  // Each register holds its own number, so each row must read its row offset plus 00 to 0F, and
  // any misplaced byte shows.
  for (unsigned reg = 0; reg < 256; ++reg) sim.monitor.SetRegister(static_cast<uint8_t>(reg), static_cast<uint8_t>(reg));
  F718XX chip(Tamber_Hardware_LPC::kChipF71889AD, 0x0A00, 0x2E, 0x2F);

  std::string report;
  chip.GetReport(report);

  std::string expected =
      "LPC F718XX\n\nBase Adress: 0x0A00\n\nHardware Monitor Registers\n\n"
      "      00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n\n";
  expected += " 00   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n";
  EXPECT_EQ(report.substr(0, expected.size()), expected);
  EXPECT_NE(report.find("\n F0   F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\n\n"), std::string::npos);
  // Each of the 16 rows is 54 characters: a 5-character label, 16 three-character bytes and a
  // newline. The first row is already in expected, the other 15 follow, and the last row ends with
  // one extra newline.
  EXPECT_EQ(report.size(), expected.size() + 15 * 54 + 1);
}

// When another program holds the ISA-bus mutex, the register dump is left out and only the
// 33-character header remains.
TEST_F(SensorChipTest, FintekReportWithoutTheIsaBusShowsTitleAndBase) {
  Tamber_Sim::AttachFintekChip(machine(), 0x2E, 0x0A00);
  machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName);
  F718XX chip(Tamber_Hardware_LPC::kChipF71889AD, 0x0A00, 0x2E, 0x2F);

  std::string report;
  chip.GetReport(report);

  EXPECT_EQ(report, "LPC F718XX\n\nBase Adress: 0x0A00\n\n");
}

// The Fintek chip and the embedded controller are both read once with the bus free. The simulated
// values then change, and the next tick runs under another program's hold.
TEST_F(SensorChipTest, SkippedTickKeepsEveryValue) {
  Tamber_Sim::FintekChip fintek = Tamber_Sim::AttachFintekChip(machine(), 0x4E, 0x0290);
  // The simulated Super I/O also answers as an embedded controller, which the EC object reads.
  fintek.config.EnableEmbeddedController();
  fintek.monitor.SetVoltage(0, 1.2);
  fintek.monitor.SetTemperature(0, 40.0);
  fintek.monitor.SetFanRpm(0, 1500.0);
  fintek.config.SetEcVoltage(0, 1.2);
  fintek.config.SetEcTemperature(0, 40.0);
  fintek.config.SetEcFanRpm(0, 1500.0);
  F718XX chip(Tamber_Hardware_LPC::kChipF71889AD, 0x0290, 0x4E, 0x4F);
  EC ec;
  chip.Update();
  ec.Update();

  fintek.monitor.SetVoltage(0, 1.6);
  fintek.monitor.SetTemperature(0, 60.0);
  fintek.monitor.SetFanRpm(0, 0.0);
  fintek.config.SetEcVoltage(0, 1.6);
  fintek.config.SetEcTemperature(0, 60.0);
  fintek.config.SetEcFanRpm(0, 0.0);
  machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName);
  // Clearing the log makes the port-access count below cover only the tick under the hold.
  machine().log().Clear();
  chip.Update();
  ec.Update();

  // No Super I/O port is touched while the mutex is held, and every reading keeps its first value
  // instead of the changed one (1.6 V, 60 °C, a stopped fan).
  EXPECT_EQ(SuperIOPortAccesses(), 0u);
  EXPECT_NEAR(chip.GetVoltages()[0], 1.2f, kFintekStep / 2);
  EXPECT_EQ(chip.GetTemperatures()[0], 40.0f);
  EXPECT_EQ(chip.GetFans()[0], 1500.0f);
  EXPECT_FLOAT_EQ(ec.GetVoltages()[0], 1.2f);
  EXPECT_EQ(ec.GetTemperatures()[0], 40.0f);
  EXPECT_EQ(ec.GetFans()[0], 1500.0f);

  // The next tick with the bus free reads again.
  machine().mutexes().ReleaseByOtherProgram(Ring0::kIsaBusMutexName);
  // Releasing the hold is enough for the very next Update to pick up the changed values; nothing
  // has to be reset.
  chip.Update();
  ec.Update();
  EXPECT_EQ(chip.GetTemperatures()[0], 60.0f);
  EXPECT_FLOAT_EQ(ec.GetVoltages()[0], 1.6f);
}

// A closed driver has no ISA-bus mutex, and a bus whose lock cannot be had
// is not used: the chips skip their updates and keep what they showed.
TEST_F(SensorChipTest, ClosedDriverLeavesTheValuesAsTheyWere) {
  Tamber_Sim::FintekChip fintek = Tamber_Sim::AttachFintekChip(machine(), 0x4E, 0x0290);
  fintek.config.EnableEmbeddedController();
  fintek.monitor.SetVoltage(0, 1.2);
  fintek.config.SetEcVoltage(0, 1.2);
  F718XX chip(Tamber_Hardware_LPC::kChipF71889AD, 0x0290, 0x4E, 0x4F);
  EC ec;
  chip.Update();
  ec.Update();
  // The first readings are kept so they can be compared exactly, not within a tolerance, once the
  // driver is closed.
  const float fintek_volts = chip.GetVoltages()[0];
  const float ec_volts = ec.GetVoltages()[0];
  ASSERT_NEAR(fintek_volts, 1.2f, 0.01f);
  ASSERT_NEAR(ec_volts, 1.2f, 0.01f);
  // After the driver is closed, the simulator's new 0.8 V inputs must not show up in either
  // object.
  Ring0::Close(false);
  fintek.monitor.SetVoltage(0, 0.8);
  fintek.config.SetEcVoltage(0, 0.8);

  chip.Update();
  ec.Update();

  EXPECT_EQ(chip.GetVoltages()[0], fintek_volts);
  EXPECT_EQ(ec.GetVoltages()[0], ec_volts);
}

// The embedded controller is read from a page of its RAM. The Super I/O id bytes are 0xFF here, so
// only the controller side of the simulator takes part.
TEST_F(SensorChipTest, EmbeddedControllerReadsItsRamPage) {
  Tamber_Sim::SuperIOChip& sim = Tamber_Sim::AttachSuperIOChip(machine(), 0x4E, 0xFF, 0xFF);
  sim.EnableEmbeddedController();
  sim.SetEcByte(0x51, 0x04);  // voltage 0: 0x04B0 mV
  // The low byte lives one address below the high one: 0x04B0 is 1200 mV, read back as 1.2 V.
  sim.SetEcByte(0x50, 0xB0);
  sim.SetEcVoltage(21, 12.168);
  sim.SetEcTemperature(2, 38.0);
  sim.SetEcFanRpm(7, 2100.0);

  EC ec;
  ec.Update();

  // There are 22 voltages, 3 temperatures and 8 fans; the last index of each is set above, so the
  // ends of the page are checked.
  ASSERT_EQ(ec.GetVoltages().size(), 22u);
  ASSERT_EQ(ec.GetTemperatures().size(), 3u);
  ASSERT_EQ(ec.GetFans().size(), 8u);
  EXPECT_FLOAT_EQ(ec.GetVoltages()[0], 1.2f);
  EXPECT_FLOAT_EQ(ec.GetVoltages()[21], 12.168f);
  EXPECT_EQ(ec.GetTemperatures()[2], 38.0f);
  EXPECT_EQ(ec.GetFans()[7], 2100.0f);
  // 63 RAM bytes, one read of the data port each.
  size_t data_reads = 0;
  for (const auto& access : machine().log().Entries({Tamber_Sim::AccessKind::kPortRead}))
    if (access.target == EC::kDataPort) ++data_reads;
  // 63 matches two bytes per voltage and per fan and one per temperature: 22×2 + 3 + 8×2.
  EXPECT_EQ(data_reads, 63u);
}

// The board monitor at SMBus 0x50 and the LPC1224 at 0x92 are each read once, and rails at the
// ends of their inputs are checked.
TEST_F(SensorChipTest, BoardMonitorAndLpc1224ReadTheirRails) {
  auto& monitor = host().AttachSlave<Tamber_Sim::BoardMonitorChip>(0x50);
  auto& lpc = host().AttachSlave<Tamber_Sim::Lpc1224MonitorChip>(0x92);
  monitor.SetVoltage(0, 1.20);
  monitor.SetVoltage(1, 5.0);  // clamped at the converter's full scale
  lpc.SetVoltage(0, 1.05);
  lpc.SetVoltage(7, 0.95);

  Zq16 zq16;
  LPC122x lpc1224;
  zq16.Update();
  lpc1224.Update();

  EXPECT_NEAR(zq16.GetVoltages()[0], 1.20f, kBoardMonitorStep);
  // 5.0 V is beyond the converter's range, so input 1 reads the clamped 3.296 V.
  EXPECT_FLOAT_EQ(zq16.GetVoltages()[1], 3.296f);
  // Like the Fintek chips, both report address 0 although they sit on the SMBus.
  EXPECT_EQ(zq16.GetAddress(), 0);
  EXPECT_FLOAT_EQ(lpc1224.GetVoltages()[0], 1.05f);
  EXPECT_FLOAT_EQ(lpc1224.GetVoltages()[7], 0.95f);
  EXPECT_EQ(lpc1224.GetAddress(), 0);
}

// A failed read on one board-monitor input keeps only that input's old value; the inputs on either
// side still update.
TEST_F(SensorChipTest, BoardMonitorKeepsOnlyTheInputThatFailed) {
  auto& monitor = host().AttachSlave<Tamber_Sim::BoardMonitorChip>(0x50);
  for (unsigned i = 0; i < 3; ++i) monitor.SetVoltage(i, 1.0);
  Zq16 zq16;
  zq16.Update();
  const float before = zq16.GetVoltages()[1];

  for (unsigned i = 0; i < 3; ++i) monitor.SetVoltage(i, 2.0);
  monitor.FailNoAck(0x4F, 1);  // the high byte of input 1
  zq16.Update();

  // Input 1 keeps its reading from 1.0 V, while inputs 0 and 2 follow the change to 2.0 V.
  EXPECT_EQ(zq16.GetVoltages()[1], before);
  EXPECT_NEAR(zq16.GetVoltages()[0], 2.0f, kBoardMonitorStep);
  EXPECT_NEAR(zq16.GetVoltages()[2], 2.0f, kBoardMonitorStep);
}

// Rails and fans of the NCT7802Y at SMBus 0x5A after one Update.
TEST_F(SensorChipTest, Nct7802yReadsRailsAndFans) {
  auto& sim = host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x5A);
  sim.SetVoltage(0, 3.30);
  sim.SetVoltage(1, 1.20);
  sim.SetVoltage(4, 3.0);  // beyond 2.046 V: clamped
  sim.SetFanRpm(0, 1005.0);
  sim.SetFanRpm(2, 0.0);

  NCT7802Y chip(0x5A);
  chip.Update();

  EXPECT_EQ(chip.GetAddress(), 0x5A);
  // Input 0 is checked within 4 mV and input 1 within 2 mV; the tolerance differs per input.
  EXPECT_NEAR(chip.GetVoltages()[0], 3.30f, 0.004f);
  EXPECT_NEAR(chip.GetVoltages()[1], 1.20f, 0.002f);
  // 3.0 V is past what input 4 can show, so it reads the clamped 2.046 V.
  EXPECT_FLOAT_EQ(chip.GetVoltages()[4], 2.046f);
  EXPECT_EQ(chip.GetFans()[0], 1005.0f);
  EXPECT_EQ(chip.GetFans()[2], 0.0f);
}

// Unlike the board monitor, the NCT7802Y gives up the rest of the update at its first failed read.
TEST_F(SensorChipTest, Nct7802yStopsAtItsFirstFailedRead) {
  auto& sim = host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x58);
  for (unsigned i = 0; i < 5; ++i) sim.SetVoltage(i, 1.0);
  for (unsigned i = 0; i < 3; ++i) sim.SetFanRpm(i, 1000.0);
  NCT7802Y chip(0x58);
  chip.Update();
  const std::vector<float> voltages = chip.GetVoltages();
  const std::vector<float> fans = chip.GetFans();

  for (unsigned i = 0; i < 5; ++i) sim.SetVoltage(i, 1.5);
  for (unsigned i = 0; i < 3; ++i) sim.SetFanRpm(i, 2000.0);
  sim.FailNoAck(0x0A, 1);  // input 1
  // Clearing the transaction list makes the count below cover only this update.
  host().ClearTransactions();
  chip.Update();

  EXPECT_NEAR(chip.GetVoltages()[0], 1.5f, 0.004f);
  // Input 0 was read before the failure and moves to 1.5 V; inputs 1 to 4 and all fans keep the
  // first update's values.
  for (unsigned i = 1; i < 5; ++i) EXPECT_EQ(chip.GetVoltages()[i], voltages[i]) << i;
  EXPECT_EQ(chip.GetFans(), fans);
  // 0x09, 0x0F, then the failed 0x0A: nothing after it.
  EXPECT_EQ(host().transactions().size(), 3u);
}

}  // namespace
}  // namespace Tamber::Testing

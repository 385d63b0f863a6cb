/*
 * Tests what LPCIO finds when it is constructed with a board model. It probes the Super I/O port
 * pairs 0x2E/0x2F and 0x4E/0x4F and, as the board model allows, the SMBus monitors, the NCT7802Y
 * addresses and the embedded controller. Accepted chips appear in GetChips in the order they were
 * found. A refused or unknown Super I/O chip instead leaves an entry, ending in a blank line, in
 * GetReport. Each test attaches simulated chips first, then constructs the detector and checks the
 * chips, the report, the configuration ports kept and the bus traffic caused; while another
 * program holds the ISA-bus mutex or the driver is closed, nothing is probed.
 */
#include "board/lpc/lpcio.h"

#include <string>

#include <gtest/gtest.h>

#include "board/lpc/chip_ids.h"
#include "board/lpc/f718xx.h"
#include "sim/smbus/sensor_monitors.h"
#include "sim/superio/superio_chip.h"
#include "tests/board/lpc/chip_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware_LPC::F718XX;
using Tamber_Hardware_LPC::LPCIO;

// A board model on which every SMBus probe runs.
constexpr int kAllProbesBoard = 3;

// One Fintek base-address case: the word placed in the chip's base registers, whether the detector
// takes the chip, the base it then reports, and otherwise the exact report text.
struct BaseCase {
  uint16_t base_registers;
  bool accepted;
  uint16_t base;         // accepted: the chip's base
  const char* report;    // refused: the report text
};

class FintekBaseTest : public SensorChipTest, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(FintekBaseTest, AlignsOrRefusesTheBaseAddress) {
  const BaseCase& c = GetParam();
  // Id bytes 0x10 and 0x05 make chip 0x1005, revision 0x5, which the detector builds as an
  // F71889AD when its base is accepted.
  Tamber_Sim::AttachSuperIOChip(machine(), 0x2E, 0x10, 0x05).state().base = c.base_registers;

  LPCIO detector(kAllProbesBoard);

  if (c.accepted) {
    ASSERT_EQ(detector.GetChips().size(), 1u);
    auto* chip = dynamic_cast<F718XX*>(detector.GetChips()[0].get());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->GetChip(), Tamber_Hardware_LPC::kChipF71889AD);
    EXPECT_EQ(chip->GetBase(), c.base);
    // An accepted chip adds nothing to the report.
    EXPECT_EQ(detector.GetReport(), "");
  } else {
    EXPECT_TRUE(detector.GetChips().empty());
    EXPECT_EQ(detector.GetReport(), c.report);
  }
}

// 0x0A05 and 0x0295 lose their low bits 101 and become 0x0A00 and 0x0290, and 0x0290 stands as it
// is. 0x00A0 and 0x1290 are refused, and the report prints them without leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Bases, FintekBaseTest,
    ::testing::Values(BaseCase{0x0A05, true, 0x0A00, ""}, BaseCase{0x0295, true, 0x0290, ""},
                      BaseCase{0x0290, true, 0x0290, ""},
                      BaseCase{0x00A0, false, 0, "Chip ID: 0x1005\nChip revision: 0x5\nError: Invalid address 0xA0\n\n"},
                      BaseCase{0x1290, false, 0, "Chip ID: 0x1005\nChip revision: 0x5\nError: Invalid address 0x1290\n\n"},
                      // Low bits 110 are not cleared.
                      BaseCase{0x0A06, false, 0, "Chip ID: 0x1005\nChip revision: 0x5\nError: Invalid address 0xA06\n\n"}));

// The base is read twice. A chip whose base changes from 0x0A00 to 0x0B00 between the readings is
// refused, and configuration mode is still left.
TEST_F(SensorChipTest, BaseThatChangesBetweenTheTwoReadingsIsRefused) {
  Tamber_Sim::SuperIOChip& chip = Tamber_Sim::AttachSuperIOChip(machine(), 0x4E, 0x10, 0x01);
  chip.state().base = 0x0A00;
  chip.ChangeBaseAfterFirstRead(0x0B00);

  LPCIO detector(kAllProbesBoard);

  EXPECT_TRUE(detector.GetChips().empty());
  EXPECT_EQ(detector.GetReport(), "Chip ID: 0x1001\nChip revision: 0x1\nError: Address verification failed\n\n");
  EXPECT_FALSE(chip.in_config_mode());
  // The two readings are 1 ms apart.
  EXPECT_GE(machine().clock().SleptMilliseconds(), 1u);
}

// A vendor word other than the one the detector expects refuses the chip, and the report names the
// word.
TEST_F(SensorChipTest, WrongVendorIsReported) {
  Tamber_Sim::AttachSuperIOChip(machine(), 0x2E, 0x10, 0x05).state().vendor = 0x10EC;

  LPCIO detector(kAllProbesBoard);

  EXPECT_TRUE(detector.GetChips().empty());
  EXPECT_EQ(detector.GetReport(), "Chip ID: 0x1005\nChip revision: 0x5\nError: Invalid vendor ID 0x10EC\n\n");
}

// Ids 0x0541 and 0x1003 are not built as chips. Each is reported with the port pair it answered
// at, 0x2E first and then 0x4E, and both chips are taken out of configuration mode.
TEST_F(SensorChipTest, UnknownChipsAreReportedWithTheirPortPair) {
  Tamber_Sim::SuperIOChip& other = Tamber_Sim::AttachSuperIOChip(machine(), 0x2E, 0x05, 0x41);
  Tamber_Sim::SuperIOChip& revision = Tamber_Sim::AttachSuperIOChip(machine(), 0x4E, 0x10, 0x03);

  LPCIO detector(kAllProbesBoard);

  EXPECT_TRUE(detector.GetChips().empty());
  EXPECT_EQ(detector.GetReport(),
            "Chip ID: Unknown Winbond / Nuvoton / Fintek with ID 0x541 at 0x2E/0x2F\n\n"
            "Chip ID: Unknown Winbond / Nuvoton / Fintek with ID 0x1003 at 0x4E/0x4F\n\n");
  EXPECT_FALSE(other.in_config_mode());
  EXPECT_FALSE(revision.in_config_mode());
}

TEST_F(SensorChipTest, EmptyPortPairsReportNothingAndConfigurationModeIsLeft) {
  // 0x2E/0x2F float (0xFF); a chip at 0x4E answers chip id 0x00.
  Tamber_Sim::SuperIOChip& silent = Tamber_Sim::AttachSuperIOChip(machine(), 0x4E, 0x00, 0x00);

  LPCIO detector(kAllProbesBoard);

  EXPECT_TRUE(detector.GetChips().empty());
  EXPECT_EQ(detector.GetReport(), "");
  // Finding no Super I/O means no configuration ports are kept.
  EXPECT_FALSE(detector.GetSuperIOConfig().IsPresent());
  // The silent chip was entered and exited exactly once.
  EXPECT_EQ(silent.entries(), 1u);
  EXPECT_EQ(silent.exits(), 1u);
  // The exit byte 0xAA is written to 0x2E as well, though nothing answered there.
  bool exit_at_2e = false;
  for (const auto& access : machine().log().Entries({Tamber_Sim::AccessKind::kPortWrite}))
    if (access.target == 0x2E && access.value == 0xAA) exit_at_2e = true;
  EXPECT_TRUE(exit_at_2e);
}

// With Fintek chips at both port pairs, the configuration kept is that of 0x4E/0x4F, the pair
// probed last, while each chip keeps its own base in probe order.
TEST_F(SensorChipTest, ConfigurationPortsAreThoseOfTheLastFintekChip) {
  Tamber_Sim::AttachFintekChip(machine(), 0x2E, 0x0A00);
  Tamber_Sim::AttachFintekChip(machine(), 0x4E, 0x0B00, 0x01);

  LPCIO detector(kAllProbesBoard);

  ASSERT_EQ(detector.GetChips().size(), 2u);
  const auto ports = detector.GetSuperIOConfig().GetPorts();
  ASSERT_TRUE(ports.has_value());
  EXPECT_EQ(ports->index, 0x4E);
  EXPECT_EQ(ports->data, 0x4F);
  EXPECT_EQ(static_cast<F718XX&>(*detector.GetChips()[0]).GetBase(), 0x0A00);
  EXPECT_EQ(static_cast<F718XX&>(*detector.GetChips()[1]).GetBase(), 0x0B00);
}

// A held ISA-bus mutex stops every probe: there is no Super I/O port access and no SMBus
// transaction, not even to the NCT7802Y at 0x58.
TEST_F(SensorChipTest, NothingIsProbedWhileAnotherProgramHoldsTheIsaBus) {
  Tamber_Sim::AttachFintekChip(machine(), 0x2E);
  host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x58);
  machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName);

  LPCIO detector(kAllProbesBoard);

  EXPECT_TRUE(detector.GetChips().empty());
  EXPECT_EQ(detector.GetReport(), "");
  EXPECT_EQ(SuperIOPortAccesses(), 0u);
  EXPECT_TRUE(host().transactions().empty());
}

TEST_F(SensorChipTest, NothingIsProbedWithoutTheDriver) {
  Tamber_Sim::AttachFintekChip(machine(), 0x2E);
  Ring0::Close(false);
  // The log is cleared and the clock noted after the driver is closed, so only the detector's own
  // activity is measured.
  machine().log().Clear();
  const uint64_t slept = machine().clock().SleptMilliseconds();

  LPCIO detector(kAllProbesBoard);

  EXPECT_TRUE(detector.GetChips().empty());
  EXPECT_EQ(SuperIOPortAccesses(), 0u);
  // Not even the NCT7802Y probe's pauses: no probe ran.
  EXPECT_EQ(machine().clock().SleptMilliseconds(), slept);
}

// Which probes a board model runs: the monitor probe (0x92 and 0x50), the NCT7802Y probe (0x58 and
// 0x5A) and the embedded-controller window.
struct GatingCase {
  int board_model;
  bool monitor_probe;
  bool nct_probe;
  bool ec_probe;
};

class ProbeGatingTest : public SensorChipTest, public ::testing::WithParamInterface<GatingCase> {};

// No chips are attached, so each probe shows itself only through the addresses it tried and the
// port writes it left.
TEST_P(ProbeGatingTest, RunsTheProbesOfTheBoardModel) {
  const GatingCase& c = GetParam();
  LPCIO detector(c.board_model);

  EXPECT_EQ(Addressed(0x92), c.monitor_probe);
  EXPECT_EQ(Addressed(0x50), c.monitor_probe);
  EXPECT_EQ(Addressed(0x58), c.nct_probe);
  EXPECT_EQ(Addressed(0x5A), c.nct_probe);
  // The embedded-controller window writes its register select to 0x4E.
  bool window = false;
  for (const auto& access : machine().log().Entries({Tamber_Sim::AccessKind::kPortWrite}))
    if (access.target == 0x4E && access.value == 0x2E) window = true;
  EXPECT_EQ(window, c.ec_probe);
  // Both port pairs are always probed.
  EXPECT_GT(PortAccesses(0x2E), 0u);
  EXPECT_GT(PortAccesses(0x4E), 0u);
}

// Board 0 runs only the embedded-controller window; boards 1, 11 and 36 run both SMBus probes;
// board 2 runs only the monitor probe; boards 7 and 10 run only the NCT7802Y probe.
INSTANTIATE_TEST_SUITE_P(Boards, ProbeGatingTest,
                         ::testing::Values(GatingCase{0, false, false, true}, GatingCase{1, true, true, false},
                                           GatingCase{2, true, false, false}, GatingCase{7, false, true, false},
                                           GatingCase{10, false, true, false}, GatingCase{11, true, true, false},
                                           GatingCase{36, true, true, false}));

// 0x92 is tried before 0x50. An LPC1224 there that answers with a different nibble ends the
// monitor probe, so the board monitor at 0x50 is never addressed.
TEST_F(SensorChipTest, AnAnswerAt0x92WithAnotherNibbleEndsTheMonitorProbe) {
  host().AttachSlave<Tamber_Sim::Lpc1224MonitorChip>(0x92, 0x15);
  host().AttachSlave<Tamber_Sim::BoardMonitorChip>(0x50);

  LPCIO detector(kAllProbesBoard);

  for (const auto& chip : detector.GetChips()) EXPECT_NE(chip->GetChip(), Tamber_Hardware_LPC::kChipLpc1224);
  EXPECT_TRUE(detector.GetChips().empty());
  EXPECT_FALSE(Addressed(0x50));
}

// An LPC1224 giving the simulator's default answer at 0x92 is taken as a chip.
TEST_F(SensorChipTest, FindsTheLpc1224) {
  host().AttachSlave<Tamber_Sim::Lpc1224MonitorChip>(0x92);
  LPCIO detector(kAllProbesBoard);
  ASSERT_EQ(detector.GetChips().size(), 1u);
  EXPECT_EQ(detector.GetChips()[0]->GetChip(), Tamber_Hardware_LPC::kChipLpc1224);
}

class BoardMonitorIdTest : public SensorChipTest, public ::testing::WithParamInterface<std::pair<uint16_t, bool>> {};

// Only 0x4D15, 0x4D19 and 0x4D1A are accepted. The neighbouring 0x4D16 and the byte-swapped 0x154D
// are not, so the byte order of the id word matters.
TEST_P(BoardMonitorIdTest, AcceptsOnlyTheKnownIdWords) {
  host().AttachSlave<Tamber_Sim::BoardMonitorChip>(0x50, GetParam().first);
  LPCIO detector(kAllProbesBoard);
  EXPECT_EQ(detector.GetChips().size(), GetParam().second ? 1u : 0u);
  if (GetParam().second) {
    EXPECT_EQ(detector.GetChips()[0]->GetChip(), Tamber_Hardware_LPC::kChipBoardMonitor);
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, BoardMonitorIdTest,
                         ::testing::Values(std::pair<uint16_t, bool>{0x4D15, true},
                                           std::pair<uint16_t, bool>{0x4D19, true},
                                           std::pair<uint16_t, bool>{0x4D1A, true},
                                           std::pair<uint16_t, bool>{0x4D16, false},
                                           std::pair<uint16_t, bool>{0x154D, false}));

TEST_F(SensorChipTest, Nct7802yAtTheAlternativeAddressIsFoundOnlyBehindAnotherChip) {
  // Something that is not an NCT7802Y answers at 0x58: the probe moves to
  // 0x5C. Nothing answers at 0x5A: the probe stays there and misses 0x5E.
  host().AttachSlave<Tamber_Sim::Lpc1224MonitorChip>(0x58);
  host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x5C);
  host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x5E);

  LPCIO detector(kAllProbesBoard);

  ASSERT_EQ(detector.GetChips().size(), 1u);
  EXPECT_EQ(detector.GetChips()[0]->GetChip(), Tamber_Hardware_LPC::kChipNct7802y);
  EXPECT_EQ(detector.GetChips()[0]->GetAddress(), 0x5C);
  EXPECT_FALSE(Addressed(0x5E));
}

// The chip at 0x5A starts in bank 1 and is found after being switched to bank 0. The one at 0x58,
// already in bank 0, gets no write at all.
TEST_F(SensorChipTest, Nct7802yLeftInBank1IsSwitchedToBank0) {
  auto& first = host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x58);
  first.SetRecording(true);
  auto& second = host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x5A);
  second.SelectBank(1);

  LPCIO detector(kAllProbesBoard);

  ASSERT_EQ(detector.GetChips().size(), 2u);
  EXPECT_EQ(detector.GetChips()[0]->GetAddress(), 0x58);
  EXPECT_EQ(detector.GetChips()[1]->GetAddress(), 0x5A);
  EXPECT_EQ(second.bank(), 0);
  EXPECT_TRUE(first.writes().empty());
}

TEST_F(SensorChipTest, Nct7802yProbeGivesUpOnAChipThatAnswersGarbage) {
  // 0x5A and 0x5E: every register reads 0xFF, so the probe moves to 0x5E
  // and its bank register never answers anything but 0xFF.
  host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x5A).AnswerGarbage(true);
  auto& garbage = host().AttachSlave<Tamber_Sim::Nct7802yChip>(0x5E);
  garbage.AnswerGarbage(true);

  LPCIO detector(kAllProbesBoard);

  EXPECT_TRUE(detector.GetChips().empty());
  // There is one read, then kMaxBankRereads more of the bank register, after which the address is
  // given up.
  EXPECT_EQ(garbage.reads(), 1u + LPCIO::kMaxBankRereads);
}

// Without an SMBus controller each address still costs its two failed
// bank-register reads, 100 ms after each.
using NoSmbusTest = SimulatedMachineTest;

// Board 1 runs the NCT7802Y probe over 0x58 and 0x5A; with no controller each address costs 200
// ms, 400 ms in all.
TEST_F(NoSmbusTest, Nct7802yProbeSleeps200MsPerAddressWithoutTheController) {
  // The driver is opened here, since with it closed no probe runs.
  ASSERT_TRUE(Ring0::Open());
  const uint64_t before = machine().clock().SleptMilliseconds();
  LPCIO detector(1);
  EXPECT_TRUE(detector.GetChips().empty());
  EXPECT_EQ(machine().clock().SleptMilliseconds() - before, 400u);
}

// On board 0 the embedded controller is found beside the Fintek chip at 0x4E. It is listed after
// that chip, with address 0x50, and the Fintek chip is left out of configuration mode.
TEST_F(SensorChipTest, EmbeddedControllerBesideTheFintekChipOnBoard0) {
  Tamber_Sim::FintekChip fintek = Tamber_Sim::AttachFintekChip(machine(), 0x4E, 0x0A00, 0x01);
  fintek.config.EnableEmbeddedController();

  LPCIO detector(0);

  ASSERT_EQ(detector.GetChips().size(), 2u);
  EXPECT_EQ(detector.GetChips()[0]->GetChip(), Tamber_Hardware_LPC::kChipFintekRevision1);
  EXPECT_EQ(detector.GetChips()[1]->GetChip(), Tamber_Hardware_LPC::kChipEmbeddedController);
  EXPECT_EQ(detector.GetChips()[1]->GetAddress(), 0x50);
  EXPECT_FALSE(fintek.config.in_config_mode());
}

// With byte 0x01 of the controller's RAM set to 0x39, board 0's probe finds no controller.
TEST_F(SensorChipTest, NoEmbeddedControllerWithoutItsSignature) {
  Tamber_Sim::SuperIOChip& chip = Tamber_Sim::AttachSuperIOChip(machine(), 0x4E, 0xFF, 0xFF);
  chip.EnableEmbeddedController();
  chip.SetEcByte(0x01, 0x39);
  LPCIO detector(0);
  EXPECT_TRUE(detector.GetChips().empty());
}

}  // namespace
}  // namespace Tamber::Testing

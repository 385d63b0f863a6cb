// The mainboard on simulated boards: identification and names, socket and
// processor texts, the clock operations and their restore at start-up
// against the writes seen at the simulated clock chip, and the graphics link
// scan over simulated PCI functions.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/lpc/lpcio.h"
#include "board/mainboard/board_tables.h"
#include "board/lpc/chip_ids.h"
#include "board/mainboard/mainboard.h"
#include "board/mainboard/superio_hardware.h"
#include "hardware/clock/iclock.h"
#include "hardware/clock/zq12_clock_generator.h"
#include "hardware/driver/ring0.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "sim/boards/board_fixture.h"
#include "sim/clock/clock_chips.h"
#include "sim/smbios/table_builder.h"
#include "sim/smbus/host_controller.h"
#include "sim/superio/superio_chip.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Hardware_Mainboard {
namespace {

using Tamber_Hardware::SMBIOS;
using Tamber_Hardware::ValueSource;
using Tamber_Sim::SmbiosTableBuilder;

// Shared fixture for the mainboard tests. A test builds the simulated machine with InstallBoard,
// which installs a full board fixture, or with InstallTables, which installs SMBIOS only. It then
// calls Make. Every Mainboard made shares settings_ and messages_, so a test can check what the
// mainboard saved and what it reported.
class MainboardTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  // Installs the board's fixture and opens the driver.
  Tamber_Sim::BoardFixture& InstallBoard(int model) {
    // The fixture is kept in fixture_ because Chip and TakeClockWrites later reach the board's
    // simulated SMBus through it. Assigning a new one drops the fixture of the previous case.
    fixture_ = std::make_unique<Tamber_Sim::BoardFixture>(model);
    fixture_->Install(machine());
    // EXPECT rather than ASSERT: a failed open is recorded, but the fixture is still returned so
    // the caller can go on.
    EXPECT_TRUE(Ring0::Open());
    return *fixture_;
  }
  // Only the SMBIOS tables given, the driver open.
  void InstallTables(SmbiosTableBuilder& tables) {
    // AddEnd closes the structure list before Build. The built image replaces the machine's SMBIOS
    // tables, and the tests then read them through the SMBIOS::GetInstance() that Make passes in.
    machine().smbios() = tables.AddEnd().Build();
    EXPECT_TRUE(Ring0::Open());
  }
  std::unique_ptr<Mainboard> Make() {
    // The callback copies each text into a std::string because the string_view may not outlive the
    // call. Most tests expect messages_ to stay empty; it gains entries only when a clock write
    // fails with a status.
    return std::make_unique<Mainboard>(SMBIOS::GetInstance(), &settings_,
                                       [this](std::string_view text) { messages_.emplace_back(text); });
  }

  // Tests assign a fresh PersistentSettings here to start a case with nothing saved, or to tell
  // what a single call saved.
  Tamber::PersistentSettings settings_;
  std::vector<std::string> messages_;
  std::unique_ptr<Tamber_Sim::BoardFixture> fixture_;
};

// Traced from the cases: maker and product give "maker product" and the product as model text. The
// maker "Other Board Co." gives model 36, with the name being only the maker when the product is
// empty and only the product otherwise. With no baseboard structure the name is
// "Unknown_Manufacturer".
TEST_F(MainboardTest, NamesAndModelComeFromTheBaseboardStrings) {
  struct Case {
    std::optional<std::pair<std::string, std::string>> baseboard;  // maker, product
    std::string default_name;
    int model;
    std::string model_text;
  };
  const Case cases[] = {
      {std::pair<std::string, std::string>{"Intel Corporation", "SHARKBAY"}, "Intel Corporation SHARKBAY", 35,
       "SHARKBAY"},
      {std::pair<std::string, std::string>{"Other Board Co.", ""}, "Other Board Co.", 36, ""},
      {std::pair<std::string, std::string>{"Other Board Co.", "Workstation"}, "Workstation", 36, "Workstation"},
      {std::pair<std::string, std::string>{"Orlo", "X299 Nimra"}, "Orlo X299 Nimra", 10, "X299 Nimra"},
      {std::nullopt, "Unknown_Manufacturer", 36, ""},
  };
  for (const Case& c : cases) {
    // Each case tears the simulated machine down and builds it again, so no tables or driver state
    // carry over from the previous case.
    TearDown();
    SetUp();
    SmbiosTableBuilder tables;
    if (c.baseboard) tables.AddBaseboard(c.baseboard->first, c.baseboard->second, "1.0", "x");
    InstallTables(tables);
    // Fresh settings so that no name saved during an earlier case replaces this case's default
    // name.
    settings_ = Tamber::PersistentSettings();
    auto mainboard = Make();
    EXPECT_EQ(mainboard->GetName(), c.default_name);
    EXPECT_EQ(mainboard->GetBoardModel(), c.model) << c.default_name;
    EXPECT_EQ(mainboard->GetModelText(), c.model_text);
    EXPECT_EQ(mainboard->GetIdentifier().ToString(), "/mainboard");
    // None of these cases installs a board fixture, so the mainboard built from tables alone has
    // no sensors.
    EXPECT_TRUE(mainboard->GetSensors().empty());
  }
}

TEST_F(MainboardTest, ASavedNameReplacesTheDefaultAndAnEmptyOneRestoresIt) {
  InstallBoard(10);
  // A saved name under this key takes precedence over the name derived from the baseboard strings.
  settings_.SetString("/mainboard/name", "My board");
  auto mainboard = Make();
  EXPECT_EQ(mainboard->GetName(), "My board");
  mainboard->SetName("");
  EXPECT_EQ(mainboard->GetName(), "Orlo X299 Nimra");
  // Clearing the name also writes the default back to the same key, rather than leaving the key
  // empty.
  EXPECT_EQ(settings_.GetString("/mainboard/name", "-"), "Orlo X299 Nimra");
}

TEST_F(MainboardTest, SocketNameByUpgradeByteAndBoard) {
  struct Case {
    std::optional<uint8_t> upgrade;
    const char* product;
    const char* socket;
  };
  // On boards 6, 2 and 7 the upgrade byte 0x01 yields each board's own socket. On board 7 the
  // other bytes pick a socket of their own, with 0x24 and 0x2D both giving Socket 1150. An
  // unlisted byte (0x33) and a missing processor structure both give "Unknown".
  const Case cases[] = {
      {0x01, "805-ZB-Zq15", "Socket 1151 LGA"},  // board 6
      {0x01, "801-ZB-Zq14", "Socket 1151 LGA"},  // board 2
      {0x01, "X299 Vexa", "Socket 2066 LGA"},    // board 7
      {0x24, "X299 Vexa", "Socket 1150 LGA"},    {0x26, "X299 Vexa", "Socket 2011 LGA"},
      {0x2B, "X299 Vexa", "Socket 2011-3 LGA"},  {0x2D, "X299 Vexa", "Socket 1150 LGA"},
      {0x32, "X299 Vexa", "Socket 1151 LGA"},    {0x33, "X299 Vexa", "Unknown"},
      {std::nullopt, "X299 Vexa", "Unknown"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    SmbiosTableBuilder tables;
    // The product string is what selects the board, so each case's socket follows from its product
    // together with its upgrade byte.
    tables.AddBaseboard("Orlo", c.product, "1.0", "x");
    if (c.upgrade) {
      SmbiosTableBuilder::Processor processor;
      processor.version = "Intel(R) Core(TM) i7";
      processor.upgrade = *c.upgrade;
      tables.AddProcessor(processor);
    }
    InstallTables(tables);
    EXPECT_EQ(Make()->GetSocketName(), c.socket) << c.product;
  }
}

TEST_F(MainboardTest, AnEngineeringSampleIsMarkedOnce) {
  SmbiosTableBuilder tables;
  tables.AddBaseboard("Orlo", "X299 Vexa", "1.0", "x");
  SmbiosTableBuilder::Processor processor;
  processor.version = "Intel(R) Core(TM) i9";
  tables.AddProcessor(processor);
  // The board fixture is installed first and its SMBIOS tables are then overwritten by the test's
  // own, so the processor version comes from this test.
  Tamber_Sim::BoardFixture(7).Install(machine());
  machine().smbios() = tables.AddEnd().Build();
  ASSERT_TRUE(Ring0::Open());
  auto mainboard = Make();
  // The MSR is defined after Make, so GetProcessorName is expected to read it at each call rather
  // than once at construction.
  machine().processors().DefineMsr(0xCE, Tamber_Sim::MsrScope::kPackage, 0);
  EXPECT_EQ(mainboard->GetProcessorName(), "Intel(R) Core(TM) i9");
  // With bit 27 of this package MSR set, the name gains the " (ES)" suffix. The second call checks
  // that the suffix is not appended a second time.
  machine().processors().DefineMsr(0xCE, Tamber_Sim::MsrScope::kPackage, uint64_t{1} << 27);
  EXPECT_EQ(mainboard->GetProcessorName(), "Intel(R) Core(TM) i9 (ES)");
  EXPECT_EQ(mainboard->GetProcessorName(), "Intel(R) Core(TM) i9 (ES)");
}

// --- Base clock --------------------------------------------------------------

// Board 5 carries the Zq16 chip at 0xD2 (count / divider = MHz); its range
// is 98 to 538 MHz.
class BclkRestoreTest : public MainboardTest {
 protected:
  // Requires InstallBoard(5) first, because both fixture_ and the slave at the Zq16 address come
  // from that board's fixture.
  Tamber_Sim::Zq16ClockChip& Chip() {
    return *dynamic_cast<Tamber_Sim::Zq16ClockChip*>(fixture_->smbus()->SlaveAt(Tamber_Sim::Zq16ClockChip::kAddress));
  }
};

TEST_F(BclkRestoreTest, OnlyAWholeNumberWithinTheRangeAndTheSameStrapIsWritten) {
  struct Case {
    const char* name;
    std::optional<std::string> bclk;
    std::optional<std::string> strap;
    bool written;
    uint32_t last_set;
  };
  // Only "valid" and "valid, strap not saved" write, so a missing strap is accepted while a
  // different strap ("1") is refused. The range is inclusive: 97000000 lies below 98 MHz and
  // 539000000 lies above 538 MHz. 99999999999 exceeds 4294967295, the largest value that fits in
  // 32 bits. Every refused case leaves the clock at the starting 100 MHz.
  const Case cases[] = {
      {"nothing saved", std::nullopt, std::nullopt, false, 100'000'000},
      {"valid", "103000000", "0", true, 103'000'000},
      {"valid, strap not saved", "103000000", std::nullopt, true, 103'000'000},
      {"equal to the current", "100000000", "0", false, 100'000'000},
      {"empty", "", "0", false, 100'000'000},
      {"garbage", "fast", "0", false, 100'000'000},
      {"trailing garbage", "103000000Hz", "0", false, 100'000'000},
      {"fraction", "103000000.5", "0", false, 100'000'000},
      {"zero", "0", "0", false, 100'000'000},
      {"negative", "-103000000", "0", false, 100'000'000},
      {"below the range", "97000000", "0", false, 100'000'000},
      {"above the range", "539000000", "0", false, 100'000'000},
      {"beyond 32 bits", "99999999999", "0", false, 100'000'000},
      {"strap mismatch", "103000000", "1", false, 100'000'000},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    InstallBoard(5);
    settings_ = Tamber::PersistentSettings();
    if (c.bclk) settings_.SetString("/mainboard/BCLK", *c.bclk);
    if (c.strap) settings_.SetString("/mainboard/DMI_PEG_RATIO", *c.strap);
    // Recording starts after InstallBoard, so only the writes made by the restore inside Make are
    // counted, not the fixture's own setup.
    Chip().SetRecording(true);  // the writes from here on
    auto mainboard = Make();
    EXPECT_EQ(!Chip().writes().empty(), c.written) << c.name;
    // The hardware read and the mainboard's own last-set record must agree. After a refused value
    // both still read the starting 100 MHz.
    EXPECT_EQ(mainboard->GetBclk(ValueSource::Hardware), c.last_set) << c.name;
    EXPECT_EQ(mainboard->GetLastBclk(), c.last_set) << c.name;
    EXPECT_TRUE(messages_.empty()) << c.name;
    // A refused value is not saved again.
    if (!c.written && c.bclk) {
      EXPECT_EQ(settings_.GetString("/mainboard/BCLK", "-"), *c.bclk) << c.name;
    }
  }
}

TEST_F(BclkRestoreTest, SetBclkSavesBeforeItWritesAndKeepsTheSettingWhenTheWriteFails) {
  InstallBoard(5);
  auto mainboard = Make();
  // With no acknowledgment to any command, even the first read of the chip fails. SetBclk returns
  // false before it saves anything.
  Chip().FailNoAck(Tamber_Sim::RegisterMapSlave::kAnyCommand);
  // The read fails: nothing saved, no message.
  EXPECT_FALSE(mainboard->SetBclk(102'000'000));
  EXPECT_FALSE(settings_.Contains("/mainboard/BCLK"));
  EXPECT_TRUE(messages_.empty());

  Chip().ClearFaults();
  EXPECT_TRUE(mainboard->SetBclk(102'000'000));
  // Once the chip answers again, SetBclk saves the clock and also saves the strap. The strap is
  // "0" on this board.
  EXPECT_EQ(settings_.GetString("/mainboard/BCLK", "-"), "102000000");
  EXPECT_EQ(settings_.GetString("/mainboard/DMI_PEG_RATIO", "-"), "0");
  EXPECT_EQ(mainboard->GetBclk(ValueSource::Cached), 102'000'000u);
  EXPECT_EQ(mainboard->GetBclk(ValueSource::Settings), 102'000'000u);
  // A source value outside the named ones reads as 0 rather than falling back to any of the other
  // sources.
  EXPECT_EQ(mainboard->GetBclk(static_cast<ValueSource>(7)), 0u);
}

// Boards with different clock chips: their base-clock range and the clock
// they start at.
struct BclkBoard {
  // minimum and maximum are inclusive limits: the tests accept both ends and refuse minimum - 1
  // and maximum + 1. current is the clock the chip reports right after installation.
  int model;
  uint32_t minimum, maximum;
  uint32_t current;
};
const BclkBoard kBclkBoards[] = {
    {2, 100'000'000, 102'500'000, 100'000'000},  // Zq15 at 0xD0
    {5, 98'000'000, 538'000'000, 100'000'000},   // Zq16
    {8, 50'000'000, 600'000'000, 100'000'000},   // Zq12
    {30, 85'000'000, 115'000'000, 100'038'600},  // SLG505YC264C, at its default
};

class SavedBclkTest : public MainboardTest {
 protected:
  void Install(const BclkBoard& board) {
    InstallBoard(board.model);
    // The Zq12 writes only for the processors it knows; the processor code
    // tells it which one runs, here a Skylake-X.
    if (board.model == 8)
      Tamber_ICCS::Zq12ClockGenerator::GetInstance()->SetMicroarchitecture(Tamber_Hardware_CPU::kSkylakeX);
    // Recording is started and earlier transactions are cleared here, so TakeClockWrites counts
    // only what happens after Install. messages_ is cleared for the same reason.
    fixture_->smbus()->SetRecording(true);  // the transactions from here on
    fixture_->smbus()->ClearTransactions();
    messages_.clear();
  }
  // Writes to the board's clock chip since Install (or the last call).
  size_t TakeClockWrites(const BclkBoard& board) {
    // Board 2 is counted at the Zq15 chip's address. Every other board in kBclkBoards is counted
    // at the Zq16 chip's address.
    const uint8_t address = board.model == 2 ? Tamber_Sim::Zq15ClockChip::kAddress : Tamber_Sim::Zq16ClockChip::kAddress;
    size_t writes = 0;
    // Only writes are counted; the bool adds 1 per matching transaction. Clearing afterwards makes
    // the next call start from zero.
    for (const auto& t : fixture_->smbus()->transactions()) writes += !t.read && t.address == address;
    fixture_->smbus()->ClearTransactions();
    return writes;
  }
};

TEST_F(SavedBclkTest, OnlyAWholeNumberWithinTheRangeIsRestoredOrReadAsTheSavedClock) {
  for (const BclkBoard& board : kBclkBoards) {
    struct Case {
      std::string saved;
      bool used;
    };
    // Every malformed string is refused: signs, values past 32 bits (4294967296 is 2^32),
    // fractions, exponent form, units and the empty string. Out-of-range values are refused too,
    // even though "900000000" and "20000000" parse, and so are the values one past each end. Only
    // the exact ends are used.
    const Case cases[] = {
        {"-1", false},
        {"-103000000", false},
        {"4294967296", false},
        {"999999999999", false},
        {"900000000", false},
        {"20000000", false},
        {"101000000.5", false},
        {"1.01e8", false},
        {"fast", false},
        {"101MHz", false},
        {"", false},
        {std::to_string(board.minimum - 1), false},
        {std::to_string(board.maximum + 1), false},
        {std::to_string(board.minimum), true},
        {std::to_string(board.maximum), true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE("board " + std::to_string(board.model) + ", saved \"" + c.saved + "\"");
      TearDown();
      SetUp();
      Install(board);
      settings_ = Tamber::PersistentSettings();
      settings_.SetString("/mainboard/BCLK", c.saved);
      settings_.SetString("/mainboard/DMI_PEG_RATIO", "0");
      auto mainboard = Make();
      // std::stoul is reached only for the used cases, which are plain decimal strings, so it
      // cannot throw here.
      const uint32_t expected = c.used ? static_cast<uint32_t>(std::stoul(c.saved)) : board.current;
      // A restore writes only when the value differs from current. On board 2 the minimum equals
      // the starting 100 MHz, so restoring it expects no write even though the value is accepted.
      EXPECT_EQ(TakeClockWrites(board) > 0, expected != board.current);
      EXPECT_EQ(mainboard->GetLastBclk(), expected);
      EXPECT_EQ(mainboard->GetBclk(ValueSource::Settings), expected);
      EXPECT_TRUE(messages_.empty());
      // The saved string stays as it was whether the value was used or refused.
      EXPECT_EQ(settings_.GetString("/mainboard/BCLK", "-"), c.saved);
    }
  }
}

TEST_F(SavedBclkTest, SetBclkTakesBothEndsOfTheRangeAndNothingBeyond) {
  for (const BclkBoard& board : kBclkBoards) {
    struct Case {
      uint32_t hz;
      bool taken;
    };
    const Case cases[] = {
        {board.minimum - 1, false}, {board.minimum, true}, {board.maximum, true}, {board.maximum + 1, false}};
    TearDown();
    SetUp();
    Install(board);
    auto mainboard = Make();
    // Discards the writes made during Make, so each case below counts only its own SetBclk.
    TakeClockWrites(board);
    for (const Case& c : cases) {
      SCOPED_TRACE("board " + std::to_string(board.model) + ", " + std::to_string(c.hz) + " Hz");
      // Fresh settings per case, so Contains reflects only this SetBclk call.
      settings_ = Tamber::PersistentSettings();
      const uint32_t last = mainboard->GetLastBclk();
      EXPECT_EQ(mainboard->SetBclk(c.hz), c.taken);
      // Unlike the start-up restore, SetBclk writes even when the value equals the current one. On
      // board 2 the minimum equals the starting 100 MHz and is still expected to produce a write.
      EXPECT_EQ(TakeClockWrites(board) > 0, c.taken);
      EXPECT_EQ(settings_.Contains("/mainboard/BCLK"), c.taken);
      EXPECT_EQ(mainboard->GetLastBclk(), c.taken ? c.hz : last);
    }
    EXPECT_TRUE(messages_.empty());
  }
}

// The base clock last set is the mainboard's own record: answering it asks
// the clock chip nothing (a block read alone waits 100 ms). The saved
// setting and the hardware read the chip.
TEST_F(SavedBclkTest, OnlyTheSavedSettingAndTheHardwareAskTheClockChip) {
  for (const BclkBoard& board : kBclkBoards) {
    SCOPED_TRACE("board " + std::to_string(board.model));
    TearDown();
    SetUp();
    Install(board);
    auto mainboard = Make();
    struct Case {
      ValueSource source;
      bool asks;
    };
    const Case cases[] = {{ValueSource::Cached, false}, {ValueSource::Settings, true}, {ValueSource::Hardware, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.source));
      // The transaction count and the simulated time are taken before the call. Cached must change
      // neither; the other two sources must add transactions.
      const uint64_t transactions = fixture_->smbus()->transaction_count();
      const uint64_t ms = machine().clock().Milliseconds();
      EXPECT_EQ(mainboard->GetBclk(c.source), board.current);
      EXPECT_EQ(fixture_->smbus()->transaction_count() > transactions, c.asks);
      if (!c.asks) {
        EXPECT_EQ(machine().clock().Milliseconds(), ms);
      }
    }
  }
}

TEST_F(SavedBclkTest, AStrapTheClockCouldNotReadMatchesNoSavedStrap) {
  // Index 3 must be board 30; the ASSERT stops the test if kBclkBoards is reordered.
  const BclkBoard& board = kBclkBoards[3];
  ASSERT_EQ(board.model, 30);
  // Whatever strap was saved, or none: the clock cannot say it runs on it.
  for (const std::optional<std::string>& strap : {std::optional<std::string>("0"), std::optional<std::string>("-1"),
                                                  std::optional<std::string>()}) {
    SCOPED_TRACE(strap.value_or("(none)"));
    TearDown();
    SetUp();
    Install(board);
    machine().faults().FailPortRead(0x73);  // the extended CMOS data
    settings_ = Tamber::PersistentSettings();
    settings_.SetString("/mainboard/BCLK", "110000000");
    if (strap) settings_.SetString("/mainboard/DMI_PEG_RATIO", *strap);
    auto mainboard = Make();
    EXPECT_EQ(TakeClockWrites(board), 0u);
    // With the strap unreadable, the saved 110 MHz is not restored, and both the record and the
    // chip stay at the board's default.
    EXPECT_EQ(mainboard->GetLastBclk(), board.current);
    EXPECT_EQ(mainboard->GetBclk(ValueSource::Settings), board.current);
    EXPECT_EQ(settings_.GetString("/mainboard/BCLK", "-"), "110000000");
    EXPECT_TRUE(messages_.empty());
  }
}

TEST_F(MainboardTest, ClockWriteStatusesShowTheirMessages) {
  // Board 10 uses the clock-control library.
  struct Case {
    uint32_t status;
    const char* message;
  };
  const Case cases[] = {{17, "ICC register is locked.\nPlease unlock register from BIOS"},
                        {20, "BCLK setting error."}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    InstallBoard(10);
    messages_.clear();
    auto mainboard = Make();
    // Both set methods answer the same status, so whichever one the mainboard calls fails with it.
    // Status 17 and status 20 each produce exactly one message with their own text.
    machine().clock_library().AnswerStatus(Tamber_Sim::ClockLibraryMethod::kSetClockSettings, c.status);
    machine().clock_library().AnswerStatus(Tamber_Sim::ClockLibraryMethod::kSetClockSettings28, c.status);
    EXPECT_FALSE(mainboard->SetBclk(101'000'000));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], c.message);
    // Saved before the write, and kept.
    EXPECT_EQ(settings_.GetString("/mainboard/BCLK", "-"), "101000000");
    // Clears the saved clock so the next case's save check does not see this one.
    settings_ = Tamber::PersistentSettings();
  }
}

TEST_F(MainboardTest, PcieClockIsRestoredOnlyOnItsBoardsAndOnlyWithinItsRange) {
  // Board 10 restores only a parseable value that differs from the current 100 MHz and lies within
  // 90 to 110 MHz, so "120000000" is refused. Board 12 makes no call and reports 0 as the last
  // PCI-Express clock.
  struct Case {
    int board;
    const char* saved;
    size_t sets;
    uint32_t last_set;
  };
  // The library's PCI-Express clock runs 90 to 110 MHz, now at 100 MHz.
  const Case cases[] = {
      {10, "101000000", 1, 101'000'000}, {10, "100000000", 0, 100'000'000}, {10, "", 0, 100'000'000},
      {10, "nope", 0, 100'000'000},      {10, "120000000", 0, 100'000'000}, {12, "101000000", 0, 0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    InstallBoard(c.board);
    settings_ = Tamber::PersistentSettings();
    settings_.SetString("/mainboard/PCIE", c.saved);
    // Recording starts after InstallBoard, so the count covers only the calls made during Make's
    // restore.
    machine().clock_library().SetRecording(true);  // the calls from here on
    auto mainboard = Make();
    size_t sets = 0;
    for (const auto& call : machine().clock_library().calls()) {
      // Either set method counts, because the mainboard may use either one.
      if (call.method == Tamber_Sim::ClockLibraryMethod::kSetClockSettings ||
          call.method == Tamber_Sim::ClockLibraryMethod::kSetClockSettings28)
        ++sets;
    }
    EXPECT_EQ(sets, c.sets) << c.board << " " << c.saved;
    EXPECT_EQ(mainboard->GetLastPcieClock(), c.last_set) << c.board << " " << c.saved;
    // Board 12 neither reads nor writes the setting at start-up.
    EXPECT_EQ(settings_.GetString("/mainboard/PCIE", "-"), c.saved);
  }
}

TEST_F(MainboardTest, SetPcieClockWithTheValueLastSetTouchesNoClock) {
  InstallBoard(10);
  auto mainboard = Make();
  const uint32_t last = mainboard->GetLastPcieClock();
  machine().clock_library().SetRecording(true);  // the calls from here on
  // Setting the value already last set reports success without calling the clock library at all.
  EXPECT_TRUE(mainboard->SetPcieClock(last));
  EXPECT_TRUE(machine().clock_library().calls().empty());
}

TEST_F(MainboardTest, BoardsWithoutAClockGeneratorAnswerAsIfEveryCallFailed) {
  // Boards 3 and 36 are the two cases checked.
  for (int board : {3, 36}) {
    TearDown();
    SetUp();
    InstallBoard(board);
    settings_ = Tamber::PersistentSettings();
    settings_.SetString("/mainboard/BCLK", "103000000");
    auto mainboard = Make();
    EXPECT_EQ(mainboard->GetClock(), nullptr);
    EXPECT_EQ(mainboard->GetLastBclk(), 0u);
    EXPECT_EQ(mainboard->GetBclk(ValueSource::Hardware), 0u);
    EXPECT_FALSE(mainboard->SetBclk(100'000'000));
    EXPECT_EQ(settings_.GetString("/mainboard/BCLK", "-"), "103000000");
    // The outputs start at 1 and 2 so the test can tell whether a failed GetBclkRange wrote to
    // them. It must leave them untouched.
    uint32_t minimum = 1, maximum = 2;
    EXPECT_FALSE(mainboard->GetBclkRange(&minimum, &maximum));
    EXPECT_EQ(minimum, 1u);
    // A PCI-Express clock of 0 is reported as success, while 100 MHz fails. Even so, 100 MHz is
    // saved under "/mainboard/PCIE", whereas the refused SetBclk left "/mainboard/BCLK" at its
    // earlier value.
    EXPECT_TRUE(mainboard->SetPcieClock(0));
    EXPECT_FALSE(mainboard->SetPcieClock(100'000'000));
    EXPECT_EQ(settings_.GetString("/mainboard/PCIE", "-"), "100000000");
    EXPECT_TRUE(messages_.empty());
  }
}

TEST_F(MainboardTest, Zq19BoardsReadZeroAndSetSilentlyFails) {
  // Board 0 reports a base-clock range in BclkRangeByBoard, yet reads 0 and refuses to set, with
  // no message.
  InstallBoard(0);
  settings_.SetString("/mainboard/BCLK", "103000000");
  auto mainboard = Make();
  EXPECT_EQ(mainboard->GetLastBclk(), 0u);
  EXPECT_EQ(mainboard->GetBclk(ValueSource::Hardware), 0u);
  EXPECT_FALSE(mainboard->SetBclk(101'000'000));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MainboardTest, BclkRangeByBoard) {
  struct Case {
    int board;
    uint32_t minimum, maximum;
  };
  // The range depends on the board's clock source. Boards 0 and 13 share board 5's 98 to 538 MHz,
  // board 10 uses 100 to 538 MHz, and boards 18, 26 and 27 take the library's limits.
  const Case cases[] = {
      {0, 98000000, 538000000},   {13, 98000000, 538000000},  {6, 100000000, 102500000},
      {15, 50000000, 600000000},  {10, 100000000, 538000000}, {17, 100000000, 340000000},
      {18, 80000000, 250000000},  {26, 80000000, 250000000},  {27, 80000000, 200000000},  // the library's
      {30, 85000000, 115000000},  // the SLG505YC264C's
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    InstallBoard(c.board);
    uint32_t minimum = 0, maximum = 0;
    EXPECT_TRUE(Make()->GetBclkRange(&minimum, &maximum)) << c.board;
    EXPECT_EQ(minimum, c.minimum) << c.board;
    EXPECT_EQ(maximum, c.maximum) << c.board;
  }
}

TEST_F(MainboardTest, ReportHasTheSmbiosSection) {
  InstallBoard(10);
  std::string report;
  Make()->GetReport(report);
  std::string smbios;
  SMBIOS::GetInstance()->GetReport(smbios);
  // On board 10, with nothing unusable detected, the report is exactly the header followed by the
  // SMBIOS section.
  EXPECT_EQ(report, "Mainboard\n\n" + smbios);
}

TEST_F(MainboardTest, ReportAddsWhatDetectionSawButCouldNotUse) {
  InstallBoard(2);
  // Another maker's chip on the second configuration pair.
  Tamber_Sim::AttachSuperIOChip(machine(), 0x4E, 0x52, 0x01);
  auto mainboard = Make();
  const std::string& seen = mainboard->GetDetector()->GetReport();
  ASSERT_FALSE(seen.empty());
  std::string report;
  mainboard->GetReport(report);
  std::string smbios;
  SMBIOS::GetInstance()->GetReport(smbios);
  // The detector's text is appended after the SMBIOS section under its own "LPCIO" header.
  EXPECT_EQ(report, "Mainboard\n\n" + smbios + "LPCIO\n\n" + seen);
}

TEST_F(MainboardTest, TheNct7802yOfBoard3ShowsVgtOnlyWithIntelsIntegratedGraphics) {
  struct Case {
    std::optional<uint16_t> vendor;  // of 0:2.0; none: no function there
    bool vgt;
  };
  // Only the case with vendor 0x8086 at 0:2.0 shows the VGT sensor. Another vendor, or no function
  // at that address, hides it.
  const Case cases[] = {{0x8086, true}, {0x1002, false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    InstallBoard(3);
    const uint32_t igpu = Tamber_Sim::PciAddress(0, 2, 0);
    // Either the existing function gets this case's vendor (with the same device id each time), or
    // the function is removed so that nothing answers at 0:2.0.
    if (c.vendor)
      machine().pci().Find(igpu)->SetVendorDevice(*c.vendor, 0x3E92);
    else
      machine().pci().Remove(igpu);
    auto mainboard = Make();
    bool nct = false, vgt = false;
    for (Tamber_Hardware::IHardware* sub : mainboard->GetSubHardware()) {
      // A reference dynamic_cast throws std::bad_cast if a sub-hardware is not SuperIOHardware,
      // which would fail the test rather than skip that item.
      auto& hardware = dynamic_cast<SuperIOHardware&>(*sub);
      if (hardware.GetChip()->GetChip() != Tamber_Hardware_LPC::kChipNct7802y) continue;
      nct = true;
      for (const auto& sensor : hardware.GetVoltageSensors()) vgt |= sensor->GetName() == "VGT";
    }
    // The chip must be found in every case, so a missing VGT cannot come from a missing chip.
    EXPECT_TRUE(nct);
    EXPECT_EQ(vgt, c.vgt) << (c.vendor ? *c.vendor : 0);
  }
}

}  // namespace
}  // namespace Tamber_Hardware_Mainboard

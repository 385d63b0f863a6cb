/*
 * Drives the Overclocking page against a simulated machine and checks both what it shows and what
 * it writes to the hardware and settings. Board builds a board description from a model number,
 * with an optional processor preset and core count. Each test installs one, and Show makes,
 * creates and activates the page, whose first reading fills the rows. Table-driven tests call
 * Reset between cases, which rebuilds the fixture and clears the recorded prompts. Apply tests
 * clear the machine's access log, run the apply and map each logged write through StepOf, so the
 * order of clock, ratio, ring, turbo and limit writes can be compared. Other tests read MSRs, the
 * clock chip's SMBus transactions and the saved settings directly.
 */
#include "app/overclocking_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/memory_page.h"
#include "app/pages.h"
#include "resources/resources.h"
#include "page_fixture.h"
#include "common/text.h"
#include "hardware/clock/iclock.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/cpu/turbo_groups.h"
#include "hardware/model/isensor.h"
#include "board/memory/imemory.h"
#include "sim/clock/clock_chips.h"
#include "sim/cpu/oc_mailbox.h"
#include "sim/devices/mchbar_memory_controller.h"
#include "sim/msr.h"
#include "sim/smbus/host_controller.h"

namespace {

using Tamber_App_Testing::PageTest;
using Tamber_Hardware::ValueSource;
using Tamber_Sim::AccessKind;
using Tamber_Sim::CpuPreset;
namespace Testing = Tamber_UI::Testing;
using C = COverclocking;

// The default MCHBAR register value with bit 0 cleared, used as the base address to which the
// memory-controller offsets are added.
constexpr uint64_t kMchBar = Tamber_Sim::Machine::kDefaultMchBar & ~uint64_t{1};

// The core count is always overwritten, with 0 when none is given, while the processor preset
// replaces the model's only when one is passed.
Tamber_Sim::BoardDescription Board(int model, std::optional<CpuPreset> cpu = {}, unsigned cores = 0) {
  auto board = Tamber_Sim::BoardFixture::Describe(model);
  if (cpu) board.cpu = *cpu;
  board.cpu_cores = cores;
  return board;
}

// What an access of the apply does, by register: "clock", "ratios",
// "ring", "turbo", "limits"; empty for the reads and everything else.
std::string StepOf(const Tamber_Sim::Access& a) {
  // A write transaction addressed to a clock chip (0xD0 or 0xD2, write bit
  // clear).
  if (a.kind == AccessKind::kPortWrite &&
      a.target == Tamber_Sim::kDefaultSmbusBase + Tamber_Sim::SmbusHostController::kAddress &&
      (a.value == Tamber_Sim::BlockClockChip::kAddress || a.value == Tamber_Sim::Zq15ClockChip::kAddress))
    return "clock";
  // Every PCI write is a step: offset 0xD8 counts as a ratio write and any other offset as a limit
  // write. Every memory write counts as a ratio write.
  if (a.kind == AccessKind::kPciWrite) return a.offset == 0xD8 ? "ratios" : "limits";
  if (a.kind == AccessKind::kMemoryWrite) return "ratios";
  // From here on only MSR writes are classified, by MSR index. Reads and port writes other than
  // the clock-chip transaction give an empty step.
  if (a.kind != AccessKind::kMsrWrite) return "";
  switch (a.target) {
    case 0x199: case 0x1AD: case 0x1AE: case 0x1AF: return "ratios";
    case 0x620: return "ring";
    case 0x1A0: return "turbo";
    case 0x601: case 0x610: return "limits";
    // Writes to 0x150 are classified by the command in bits 32–39 and the domain in bits 40–47 of
    // the written value. A value with 0x11 in bits 32–39 and 2 in bits 40–47 is a ring step, and
    // 0x11 with any other domain is a ratio step. Commands other than 0x11, 0x1D and 0x17 give no
    // step.
    case 0x150: {
      const unsigned command = (a.value >> 32) & 0xFF;
      const unsigned domain = (a.value >> 40) & 0xFF;
      if (command == 0x11) return domain == 2 ? "ring" : "ratios";
      if (command == 0x1D) return "ratios";
      if (command == 0x17) return "limits";
      return "";
    }
    default: return "";
  }
}

class OverclockingPageTest : public PageTest {
 protected:
  // The readings as the main dialog has them: refreshed once on opening.
  OverclockingPageTest() : PageTest({.refreshed = true}) {}
  // The page goes before the base teardown, so it never outlives the fixture's profile manager
  // that it observes.
  void TearDown() override {
    page_.reset();
    PageTest::TearDown();
  }
  // Reset tears the fixture down and sets it up again, so each table case starts from a fresh
  // machine and model. The prompts are cleared afterwards, so only the case's own messages are
  // compared.
  void Reset() {
    TearDown();
    SetUp();
    prompts_.Clear();
  }

  // The page made, initialised and shown (its first reading).
  COverclocking& Show() {
    // The page is built on the fixture's profile manager and registers with it (see the observer
    // test). WA_ACTIVE starts its reading and its timer.
    page_ = std::make_unique<COverclocking>(profile_.get());
    EXPECT_TRUE(Testing::CreateModeless(*page_));
    page_->OnActivate(Tamber_UI::WA_ACTIVE);
    return *page_;
  }
  Tamber_UI::Control Item(int id) const { return page_->GetDlgItem(id); }
  std::string Text(int id) const { return page_->GetDlgItemText(id); }
  int Pos(int row) const { return Item(C::RowSlider(row)).GetPos(); }
  std::vector<int> Positions() const {
    std::vector<int> positions;
    // The rows counted are the core rows plus one when the ring row is shown; six cores with a
    // ring give seven positions.
    for (int row = 0; row < page_->GetCoreRows() + (page_->HasRingRow() ? 1 : 0); ++row) positions.push_back(Pos(row));
    return positions;
  }
  std::vector<std::string> RowTexts() const {
    std::vector<std::string> texts;
    for (int row = 0; row < page_->GetCoreRows() + (page_->HasRingRow() ? 1 : 0); ++row)
      texts.push_back(Text(C::RowText(row)));
    return texts;
  }
  // Sets the sliders as a user left them, without running any handler.
  void SetPositions(const std::vector<int>& positions) {
    // Rows past positions.size() keep whatever they hold.
    for (size_t row = 0; row < positions.size(); ++row)
      Item(C::RowSlider(static_cast<int>(row))).SetPos(positions[row]);
  }
  // The steps of the apply as the hardware saw them.
  std::vector<std::string> AppliedSteps() {
    // The log is cleared first, so only this apply's accesses are classified. Repeated steps in a
    // row collapse: ratios, ratios, ring, ratios gives ratios, ring, ratios, so a write out of
    // order still shows up as an extra step.
    machine().log().Clear();
    page_->OnBnClickedApply();
    std::vector<std::string> steps;
    for (const auto& access : machine().log().Entries()) {
      const std::string step = StepOf(access);
      if (!step.empty() && (steps.empty() || steps.back() != step)) steps.push_back(step);
    }
    return steps;
  }
  // The SMBus slave at the block clock chip's address. On a board without one this throws, which
  // fails the calling test.
  Tamber_Sim::RegisterMapSlave& ClockChip() const {
    auto* chip =
        dynamic_cast<Tamber_Sim::RegisterMapSlave*>(fixture_->smbus()->SlaveAt(Tamber_Sim::BlockClockChip::kAddress));
    if (chip == nullptr) throw std::logic_error("this board has no clock chip at 0xD2");
    return *chip;
  }
  size_t ClockWrites() const {
    size_t writes = 0;
    // Only write transactions to the block clock chip count, and only those recorded after
    // SetRecording(true).
    for (const auto& t : fixture_->smbus()->transactions()) writes += !t.read && t.address == Tamber_Sim::BlockClockChip::kAddress;
    return writes;
  }
  uint64_t Msr(uint32_t index) {
    // Peeks the value stored for processor 0 straight from the simulated machine, rather than
    // going through cpu().
    return machine().processors().FindStoredMsr(index)->Peek(machine().processors().topology().Processor(0));
  }
  // A Haswell whose four cores share one ratio (the all-core register) on
  // board `model`, with a ring ratio unless it is 0.
  void UseAllCoreBoard(int model, uint32_t ring) {
    // Every byte of 0x1AD gets the same value, so all cores start at one ratio. The model is
    // opened only after these pokes, so its first read sees them.
    InstallBoard(Board(model, CpuPreset::kHaswell));
    machine().processors().FindStoredMsr(0x1AD)->PokeAll(0x5050505050505050ull);
    machine().memory().Poke32(kMchBar + 0x5990, 40);
    // The OC mailbox is the handler of MSR 0x150. Domain 2 is the one StepOf counts as ring, so
    // the ring ratio is configured there.
    auto* mailbox = dynamic_cast<Tamber_Sim::OcMailbox*>(machine().processors().FindMsr(0x150));
    ASSERT_NE(mailbox, nullptr);
    mailbox->SetDomainConfig(2, ring);
    OpenModel();
    // Fails the setup when the model does not report the all-core register, since the all-core
    // cases rely on it.
    ASSERT_EQ(cpu()->IsOrloTamberRatioAvailable(), 1u);
  }

  std::unique_ptr<COverclocking> page_;
};

// --- Initial state --------------------------------------------------------------------

TEST_F(OverclockingPageTest, InitialStateFollowsTheProcessorAndTheBoard) {
  struct Case {
    const char* what;
    Tamber_Sim::BoardDescription board;
    const char* ring_label;  // null: no ring row
    bool turbo_box_enabled;
    bool bclk_enabled;
    const char* bclk_text;
    const char* uncore_label;
  };
  // Each case gives the board, the ring row's label (null for none), the enabled state of the
  // turbo box and the BCLK controls, the expected BCLK selection text (empty where no clock is
  // read) and the uncore label.
  const Case cases[] = {
      {"Coffee Lake", Board(14, CpuPreset::kCoffeeLake), "RING", true, true, "100.00", "PCIE"},
      {"Skylake-X", Board(7), "MESH", true, true, "100.00", "MESH"},
      {"Skylake-X on board 10", Board(10), "MESH", true, false, "100.00", "PCIE"},
      {"Broadwell-E", Board(18), nullptr, true, true, "100.00", "PCIE"},
      {"Haswell-E", Board(18, CpuPreset::kHaswellE), nullptr, true, true, "100.00", "PCIE"},
      {"unknown board", Board(36), "RING", true, false, "", "PCIE"},
      {"board 2", Board(2), "RING", false, false, "100.00", "PCIE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    UseBoard(c.board);
    Show();
    const int n = cpu()->GetCoreCount();
    // There is one row per core, and each shows the model's cached ratio both as the position and
    // as "x N".
    ASSERT_EQ(page_->GetCoreRows(), n);
    EXPECT_EQ(page_->HasRingRow(), c.ring_label != nullptr);
    const std::vector<int32_t> ratios = cpu()->GetCoreRatios(ValueSource::Cached);
    for (int row = 0; row < n; ++row) {
      EXPECT_EQ(Pos(row), ratios[static_cast<size_t>(row)]) << row;
      EXPECT_EQ(Text(C::RowText(row)), Tamber::Text::Format("x %d", ratios[static_cast<size_t>(row)]));
      EXPECT_EQ(Text(C::RowLabel(row)), "Core" + std::to_string(row + 1));
    }
    // used is the number of rows that must be visible: the cores plus the ring row if any. All
    // five controls of every later template row must be hidden.
    int used = n;
    if (c.ring_label) {
      EXPECT_EQ(Text(C::RowLabel(n)), c.ring_label);
      EXPECT_EQ(static_cast<uint32_t>(Pos(n)), cpu()->GetRingRatio(ValueSource::Cached));
      ++used;
    }
    for (int row = 0; row < C::kRows; ++row)
      for (int id : {C::RowLabel(row), C::RowText(row), C::RowSlider(row), C::RowDown(row), C::RowUp(row)})
        EXPECT_EQ(Item(id).IsWindowVisible(), row < used) << id;
    EXPECT_EQ(Item(C::IDC_TURBO).IsWindowEnabled(), c.turbo_box_enabled);
    // The box shows turbo as the processor has it, also where it is locked.
    EXPECT_EQ(static_cast<uint32_t>(Item(C::IDC_TURBO).GetCheck()), cpu()->GetTurboMode(ValueSource::Cached));
    EXPECT_EQ(Item(C::IDC_BCLK_SLIDER).IsWindowEnabled(), c.bclk_enabled);
    EXPECT_EQ(Item(C::IDC_BCLK_UP).IsWindowEnabled(), c.bclk_enabled);
    EXPECT_EQ(Text(C::IDC_SELECTION_BCLK), c.bclk_text);
    // 1704 is the static labelled "PCIE" in the template, and it reads "MESH" only in the
    // Skylake-X case on board 7.
    EXPECT_EQ(Text(1704), c.uncore_label);
    // Apply stays disabled until something changes, and the PCI-Express slider is hidden in every
    // case.
    EXPECT_FALSE(Item(C::IDC_APPLY).IsWindowEnabled());
    EXPECT_FALSE(Item(C::IDC_PCIE_SLIDER).IsWindowVisible());
    EXPECT_EQ(Testing::ToolTipText(Item(C::IDC_BCLK_SLIDER)),
              "Orlo recommends applying 103 or less when setting the BCLK.");
    EXPECT_EQ(Testing::ToolTipText(Item(C::IDC_BCLK_DOWN)), Testing::ToolTipText(Item(C::IDC_BCLK_SLIDER)));
    EXPECT_TRUE(prompts_.texts().empty());
  }
}

TEST_F(OverclockingPageTest, TheSlidersSpanTheClockRangeAndTheRatioLimits) {
  UseBoard(7);
  Show();
  // The BCLK slider works in 10 kHz units: 5000 to 60000 spans 50.00 to 600.00 MHz, and 10000 is
  // 100.00 MHz.
  EXPECT_EQ(Item(C::IDC_BCLK_SLIDER).GetRangeMin(), 5000);
  EXPECT_EQ(Item(C::IDC_BCLK_SLIDER).GetRangeMax(), 60000);
  EXPECT_EQ(page_->GetBclkPosition(), 10000);
  uint32_t low = 0, high = 0, one = 0;
  ASSERT_TRUE(cpu()->GetRatioLimits(&low, &high, &one));
  // The loop runs to GetCoreRows() inclusive, so the row after the cores (board 7's mesh row) must
  // have the same range.
  for (int row = 0; row <= page_->GetCoreRows(); ++row) {
    EXPECT_EQ(Item(C::RowSlider(row)).GetRangeMin(), static_cast<int>(low));
    EXPECT_EQ(Item(C::RowSlider(row)).GetRangeMax(), static_cast<int>(high));
  }
}

TEST_F(OverclockingPageTest, BoardsTwoAndSixChangeNothingButStillReadAndApply) {
  // On boards 2 and 6 every ratio and clock control is disabled, yet the current clock is still
  // read and OnApply still runs.
  for (int board : {2, 6}) {
    SCOPED_TRACE(board);
    Reset();
    UseBoard(board);
    Show();
    for (int row = 0; row <= page_->GetCoreRows(); ++row)
      for (int id : {C::RowSlider(row), C::RowDown(row), C::RowUp(row)}) EXPECT_FALSE(Item(id).IsWindowEnabled()) << id;
    for (int id : {C::IDC_BCLK_SLIDER, C::IDC_BCLK_DOWN, C::IDC_BCLK_UP, C::IDC_TURBO, C::IDC_RESTORE, C::IDC_APPLY})
      EXPECT_FALSE(Item(id).IsWindowEnabled()) << id;
    EXPECT_EQ(Text(C::IDC_CURRENT_BCLK), "100.00");
    // Turbo is on, and an apply (a profile save, a resume) leaves it on.
    ASSERT_EQ(cpu()->GetTurboMode(ValueSource::Hardware), 1u);
    page_->OnApply();
    EXPECT_EQ(cpu()->GetTurboMode(ValueSource::Hardware), 1u);
    // Bit 38 of MSR 0x1A0 must stay clear after the apply, matching the turbo mode still reading
    // 1.
    EXPECT_EQ((Msr(0x1A0) >> 38) & 1, 0u);
    // The rows stay disabled after the values went back to the controls.
    EXPECT_FALSE(Item(C::RowSlider(0)).IsWindowEnabled());
  }
}

TEST_F(OverclockingPageTest, ManyCoresStayWithinTheTemplatesRows) {
  struct Case {
    unsigned cores;
    int rows;
    bool ring;
  };
  // 18 cores fill rows 0–17 and put the mesh on row 18. 19 cores fill all rows with no mesh. 20
  // cores still get 19 rows, so the 20th core takes row 18's ratio, 33 here.
  for (const Case c : {Case{18, 18, true}, Case{19, 19, false}, Case{20, 19, false}}) {
    SCOPED_TRACE(c.cores);
    Reset();
    UseBoard(Board(7, CpuPreset::kSkylakeX, c.cores));
    Show();
    EXPECT_EQ(page_->GetCoreRows(), c.rows);
    EXPECT_EQ(page_->HasRingRow(), c.ring);
    EXPECT_TRUE(Item(C::RowSlider(18)).IsWindowVisible());
    EXPECT_EQ(Text(C::RowLabel(18)), c.ring ? "MESH" : "Core19");
    // Every core gets a ratio, the ones past the rows the last row's.
    Item(C::RowSlider(c.rows - 1)).SetPos(33);
    page_->OnBnClickedApply();
    const auto& ratios = cpu()->GetCoreRatios(ValueSource::Cached);
    // The cached array still holds one ratio per core, beyond the page's rows.
    ASSERT_EQ(ratios.size(), c.cores);
    EXPECT_EQ(ratios.back(), 33);
  }
}

TEST_F(OverclockingPageTest, AGenericProcessorKeepsTheDefaultLimitsAndItsOwnArray) {
  // An AMD preset on unknown board 36 keeps the default 8 to 80 range and its own ratio array. Its
  // rows are disabled, and an apply reports the core ratio error.
  UseBoard(Board(36, CpuPreset::kAmd));
  Show();
  ASSERT_GT(page_->GetCoreRows(), 0);
  EXPECT_FALSE(page_->HasRingRow());
  EXPECT_EQ(Item(C::RowSlider(0)).GetRangeMin(), 8);
  EXPECT_EQ(Item(C::RowSlider(0)).GetRangeMax(), 80);
  EXPECT_EQ(Text(C::RowText(0)), "x 8");
  EXPECT_FALSE(Item(C::RowSlider(0)).IsWindowEnabled());
  page_->OnBnClickedApply();
  EXPECT_EQ(prompts_.texts(), std::vector<std::string>{"CPU core ratio set error"});
}

// --- Moving sliders --------------------------------------------------------------------

TEST_F(OverclockingPageTest, RatioChangesPropagateOverModesAndBoards) {
  struct Case {
    const char* what;
    int board;
    bool all_core;  // a Haswell with the all-core register, else a Coffee Lake
    std::vector<int> start;  // cores, then the ring when the processor has one
    int row;
    int value;
    std::vector<int> expected;
  };
  // Each case sets the start positions, moves one row and compares all positions. In "row 3 down",
  // 48 → 45 pulls rows 4 and 5 down to 45 while the ring at 44 stays. In "row 3 up", 52 lifts rows
  // 0–2 and leaves the later ones. The ring follows core 0 down below its own value (49 → 47) and
  // snaps back to core 0 when moved above it (55 → 50).
  const Case cases[] = {
      // Per-core: cores never rise with the index.
      {"row 3 down", 14, false, {50, 50, 48, 48, 48, 46, 44}, 3, 45, {50, 50, 48, 45, 45, 45, 44}},
      {"row 3 up", 14, false, {50, 50, 48, 48, 48, 46, 44}, 3, 52, {52, 52, 52, 52, 48, 46, 44}},
      {"row 0 down pulls the ring", 14, false, {50, 50, 48, 48, 48, 46, 49}, 0, 47, {47, 47, 47, 47, 47, 46, 47}},
      {"row 1 down leaves the ring", 14, false, {50, 50, 48, 48, 48, 46, 49}, 1, 47, {50, 47, 47, 47, 47, 46, 49}},
      {"ring above core 0 snaps back", 14, false, {50, 50, 48, 48, 48, 46, 44}, 6, 55, {50, 50, 48, 48, 48, 46, 50}},
      {"ring below core 0", 14, false, {50, 50, 48, 48, 48, 46, 44}, 6, 40, {50, 50, 48, 48, 48, 46, 40}},
      {"board 30: row 0 leaves the ring", 30, false, {45, 45, 45, 45, 45, 45, 44}, 0, 40, {40, 40, 40, 40, 40, 40, 44}},
      // All-core: every core follows; the ring follows down on boards 0 to
      // 13 and 18 to 29.
      {"all-core row 2", 23, true, {40, 40, 40, 40, 38}, 2, 44, {44, 44, 44, 44, 38}},
      {"all-core row 2 pulls the ring", 23, true, {40, 40, 40, 40, 38}, 2, 35, {35, 35, 35, 35, 35}},
      {"all-core on board 30 leaves the ring", 30, true, {40, 40, 40, 40, 38}, 2, 35, {35, 35, 35, 35, 38}},
      {"all-core ring above the cores lifts them", 23, true, {40, 40, 40, 40, 38}, 4, 42, {42, 42, 42, 42, 42}},
      {"all-core ring below the cores", 23, true, {40, 40, 40, 40, 38}, 4, 36, {40, 40, 40, 40, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    if (c.all_core) {
      // Every all-core case starts with the ring at 38, the last entry of its start row.
      UseAllCoreBoard(c.board, 38);
    } else {
      UseBoard(Board(c.board, CpuPreset::kCoffeeLake));
    }
    Show();
    ASSERT_EQ(Positions().size(), c.start.size());
    // Turbo on, so that the rows can be moved.
    if (Item(C::IDC_TURBO).GetCheck() == Tamber_UI::BST_UNCHECKED) {
      ASSERT_TRUE(Testing::Click(Item(C::IDC_TURBO)));
    }
    // SetPositions runs no handler, so only the MoveSlider below propagates.
    SetPositions(c.start);
    ASSERT_TRUE(Testing::MoveSlider(Item(C::RowSlider(c.row)), c.value));
    EXPECT_EQ(Positions(), c.expected);
    for (size_t row = 0; row < c.expected.size(); ++row)
      if (c.start[row] != c.expected[row] || static_cast<int>(row) == c.row) {
        EXPECT_EQ(Text(C::RowText(static_cast<int>(row))), Tamber::Text::Format("x %d", c.expected[row])) << row;
      }
    EXPECT_TRUE(Item(C::IDC_APPLY).IsWindowEnabled());
  }
}

TEST_F(OverclockingPageTest, IndependentRowsDoNotPullEachOther) {
  // Skylake-X whose group counts read 0 sets each core on its own.
  InstallBoard(Board(8));
  // The poke goes between installing the board and opening the model, so the model reads the
  // zeroed group counts.
  machine().processors().FindStoredMsr(0x1AE)->PokeAll(0);
  OpenModel();
  Show();
  ASSERT_TRUE(page_->HasIndependentRows());
  const auto start = Positions();
  ASSERT_TRUE(Testing::MoveSlider(Item(C::RowSlider(2)), start[2] + 3));
  auto expected = start;
  expected[2] += 3;
  EXPECT_EQ(Positions(), expected);
}

TEST_F(OverclockingPageTest, TheButtonsStepTheirSliders) {
  UseBoard(7);
  Show();
  SetPositions({45, 45, 44, 44, 44, 44, 45});
  // The ring is at core 0: ">" does nothing.
  ASSERT_TRUE(Testing::Click(Item(C::RowUp(6))));
  EXPECT_EQ(Pos(6), 45);
  ASSERT_TRUE(Testing::Click(Item(C::RowDown(6))));
  EXPECT_EQ(Pos(6), 44);
  EXPECT_EQ(Text(C::RowText(6)), "x 44");
  ASSERT_TRUE(Testing::Click(Item(C::RowUp(6))));
  EXPECT_EQ(Pos(6), 45);
  // A core's "<" pulls the later cores down with it.
  ASSERT_TRUE(Testing::Click(Item(C::RowDown(1))));
  // Row 1 goes from 45 to 44. Rows 2–5 are already at 44 and stay, and the ring keeps 45 because
  // core 0 did not move.
  EXPECT_EQ(Positions(), (std::vector<int>{45, 44, 44, 44, 44, 44, 45}));
  // The base clock moves by 0.1 MHz within its range.
  ASSERT_TRUE(Testing::Click(Item(C::IDC_BCLK_UP)));
  // One click adds 10 positions, 0.1 MHz: 10000 → 10010, shown as "100.10".
  EXPECT_EQ(Item(C::IDC_BCLK_SLIDER).GetPos(), 10010);
  EXPECT_EQ(Text(C::IDC_SELECTION_BCLK), "100.10");
  // From 5005 a click would give 4995, below the minimum, so it stops at 5000, "50.00".
  Item(C::IDC_BCLK_SLIDER).SetPos(5005);
  ASSERT_TRUE(Testing::Click(Item(C::IDC_BCLK_DOWN)));
  EXPECT_EQ(Item(C::IDC_BCLK_SLIDER).GetPos(), 5000);
  EXPECT_EQ(Text(C::IDC_SELECTION_BCLK), "50.00");
  ASSERT_TRUE(Testing::MoveSlider(Item(C::IDC_BCLK_SLIDER), 10300));
  EXPECT_EQ(Text(C::IDC_SELECTION_BCLK), "103.00");
  // The lowest ratio stays.
  Item(C::RowSlider(5)).SetPos(Item(C::RowSlider(5)).GetRangeMin());
  ASSERT_TRUE(Testing::Click(Item(C::RowDown(5))));
  EXPECT_EQ(Pos(5), Item(C::RowSlider(5)).GetRangeMin());
}

TEST_F(OverclockingPageTest, ClearingTurboSetsTheNonTurboRatioAndDisablesTheRows) {
  struct Case {
    Tamber_Sim::BoardDescription board;
    const char* ring_label;
  };
  // The cases are Broadwell-E without a ring row, Skylake-X with a mesh row and Coffee Lake with a
  // ring row, traced by model number.
  for (const Case& c : {Case{Board(18), nullptr}, Case{Board(7), "MESH"}, Case{Board(14, CpuPreset::kCoffeeLake), "RING"}}) {
    SCOPED_TRACE(c.board.model);
    Reset();
    UseBoard(c.board);
    Show();
    // The box is set checked without a handler, so the following click clears it and runs the
    // handler.
    Item(C::IDC_TURBO).SetCheck(Tamber_UI::BST_CHECKED);
    ASSERT_TRUE(Testing::Click(Item(C::IDC_TURBO)));
    const int n = page_->GetCoreRows();
    const int non_turbo = static_cast<int>(cpu()->GetMaxNonTurboRatio());
    for (int row = 0; row < n; ++row) {
      EXPECT_EQ(Pos(row), non_turbo) << row;
      EXPECT_EQ(Text(C::RowText(row)), Tamber::Text::Format("x %d", non_turbo));
    }
    // Every template slider is disabled, including the ring row, which keeps its label.
    for (int row = 0; row < C::kRows; ++row) EXPECT_FALSE(Item(C::RowSlider(row)).IsWindowEnabled()) << row;
    if (c.ring_label) {
      EXPECT_EQ(Text(C::RowLabel(n)), c.ring_label);
    }
    EXPECT_TRUE(Item(C::IDC_APPLY).IsWindowEnabled());
    // A second click turns turbo back on and enables the rows again.
    ASSERT_TRUE(Testing::Click(Item(C::IDC_TURBO)));
    EXPECT_TRUE(Item(C::RowSlider(0)).IsWindowEnabled());
  }
}

// --- Apply ------------------------------------------------------------------------------

TEST_F(OverclockingPageTest, ApplyWritesClockRatiosRingTurboAndLimitsInThatOrder) {
  struct Case {
    const char* what;
    Tamber_Sim::BoardDescription board;
    std::vector<std::string> steps;
  };
  // The step sequences expected from each apply. The board 18 cases have no SMBus clock step, and
  // the Broadwell-E and Haswell-E cases, which have no ring row, have no ring step.
  const Case cases[] = {
      {"Coffee Lake", Board(5), {"clock", "ratios", "ring", "turbo", "limits"}},
      {"Skylake-X", Board(7), {"clock", "ratios", "ring", "turbo", "limits"}},
      // These boards set their clocks through the library (checked below).
      {"Broadwell-E", Board(18), {"ratios", "turbo", "limits"}},
      {"Haswell-E", Board(18, CpuPreset::kHaswellE), {"ratios", "turbo", "limits"}},
      {"unknown board", Board(36), {"ratios", "ring", "turbo", "limits"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    UseBoard(c.board);
    Show();
    // The user's base clock (the unknown board has none to choose).
    Testing::MoveSlider(Item(C::IDC_BCLK_SLIDER), 10100);
    machine().clock_library().SetRecording(true);  // the calls from here on
    // The slider move above is left unchecked, since the unknown board's slider is disabled and
    // that case expects no clock step.
    EXPECT_EQ(AppliedSteps(), c.steps);
    EXPECT_EQ(prompts_.texts(), std::vector<std::string>{});
    if (c.board.model == 18) {
      // At least one of the two set methods must have been called, and the slider's 10100 shows up
      // in hardware as 101000000 Hz.
      EXPECT_FALSE(machine().clock_library().CallsOf(Tamber_Sim::ClockLibraryMethod::kSetClockSettings).empty() &&
                   machine().clock_library().CallsOf(Tamber_Sim::ClockLibraryMethod::kSetClockSettings28).empty());
      EXPECT_EQ(mainboard()->GetBclk(ValueSource::Hardware), 101000000u);
    }
    // A successful apply disables Apply again.
    EXPECT_FALSE(Item(C::IDC_APPLY).IsWindowEnabled());
  }
}

TEST_F(OverclockingPageTest, ApplyWritesWhatTheRowsShow) {
  UseBoard(Board(14, CpuPreset::kCoffeeLake));
  Show();
  // Rows 50, 50, 48, 48, 48, 45 and ring 44. The turbo box is cleared without a handler, so only
  // the apply writes turbo off.
  SetPositions({50, 50, 48, 48, 48, 45, 44});
  Item(C::IDC_TURBO).SetCheck(Tamber_UI::BST_UNCHECKED);
  ASSERT_TRUE(Testing::MoveSlider(Item(C::IDC_BCLK_SLIDER), 10250));
  page_->OnBnClickedApply();
  EXPECT_EQ(mainboard()->GetBclk(ValueSource::Hardware), 102500000u);
  // The low six bytes of 0x1AD, with core 0 in the low byte, read 0x32 0x32 0x30 0x30 0x30 0x2D,
  // that is 50 50 48 48 48 45.
  EXPECT_EQ(Msr(0x1AD) & 0xFFFFFFFFFFFFull, 0x2D3030303232ull);
  EXPECT_EQ(cpu()->GetRingRatio(ValueSource::Hardware), 44u);
  EXPECT_EQ(cpu()->GetTurboMode(ValueSource::Hardware), 0u);
  uint32_t ma = 0, locked = 0, watts = 0, enabled = 0;
  ASSERT_TRUE(cpu()->GetCurrentLimit(&ma, &locked));
  EXPECT_EQ(ma, 1023875u);
  ASSERT_TRUE(cpu()->GetPowerLimit1(&watts, &enabled));
  EXPECT_EQ(watts, 4095u);
  EXPECT_EQ(enabled, 1u);
  ASSERT_TRUE(cpu()->GetPowerLimit2(&watts, &enabled));
  EXPECT_EQ(watts, 4095u);
  // The turbo groups of those ratios, the spare groups one core apart.
  const Tamber_Hardware_CPU::TurboGroups groups = {{{50, 2}, {48, 5}, {45, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11}}};
  for (size_t g = 0; g < groups.size(); ++g) {
    EXPECT_EQ(page_->GetTurboGroups()[g].ratio, groups[g].ratio) << g;
    EXPECT_EQ(page_->GetTurboGroups()[g].core_count, groups[g].core_count) << g;
  }
  // The applied clock is saved in hertz as a decimal string.
  EXPECT_EQ(settings_->GetString("/mainboard/BCLK", ""), "102500000");
}

TEST_F(OverclockingPageTest, MoreThanEightRatiosTakeTheRatioAboveOnSliderAndText) {
  UseBoard(Board(7, CpuPreset::kSkylakeX, 10));
  Show();
  // Ten rows but eight turbo groups. The last group, index 7, takes row 7's ratio 46 for cores 8
  // to 10, and after the apply rows 8 and 9 show 46 too.
  SetPositions({60, 58, 56, 54, 52, 50, 48, 46, 44, 42});
  page_->OnBnClickedApply();
  EXPECT_EQ(Pos(8), 46);
  EXPECT_EQ(Pos(9), 46);
  EXPECT_EQ(Text(C::RowText(8)), "x 46");
  EXPECT_EQ(Text(C::RowText(9)), "x 46");
  EXPECT_EQ(Text(C::RowText(7)), "x 46");
  EXPECT_EQ(page_->GetTurboGroups()[7].ratio, 46);
  EXPECT_EQ(page_->GetTurboGroups()[7].core_count, 10);
}

TEST_F(OverclockingPageTest, TheRingIsTriedTenTimesHalfASecondApart) {
  struct Case {
    int failures;
    int attempts;
    uint64_t slept_ms;  // beyond an apply whose first try succeeds
    std::vector<std::string> messages;
  };
  // Each case gives the number of failing ring writes, the writes expected, the pause expected
  // beyond the first case and the messages. At 500 ms per failed try, 3 failures add 1500 ms, and
  // ten failures add 5000 ms and a message.
  const Case cases[] = {{0, 1, 0, {}}, {3, 4, 1500, {}}, {Tamber_Sim::kAlways, 10, 5000, {"Set RING ratio error."}}};
  std::vector<uint64_t> elapsed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    Reset();
    UseBoard(Board(14, CpuPreset::kCoffeeLake));
    Show();
    // The first c.failures writes of 0x620, on any processor, fail.
    if (c.failures != 0) machine().faults().FailMsrWrite(0x620, Tamber_Sim::kAnyCpu, c.failures);
    machine().log().Clear();
    const uint64_t before = machine().clock().SleptMilliseconds();
    page_->OnBnClickedApply();
    elapsed.push_back(machine().clock().SleptMilliseconds() - before);
    int attempts = 0;
    // Attempts are counted from the logged writes to 0x620.
    for (const auto& a : machine().log().Entries({AccessKind::kMsrWrite})) attempts += a.target == 0x620;
    EXPECT_EQ(attempts, c.attempts);
    // A successful write refreshes the clock sensors, which pauses too.
    uint64_t refresh = 0;
    // The first case's time includes the sensor refresh after its successful write. A case that
    // never succeeds has no such refresh, so the refresh's own pause is measured and added to keep
    // the difference comparable.
    if (c.attempts == 10) {
      const uint64_t start = machine().clock().SleptMilliseconds();
      dynamic_cast<Tamber_Hardware_CPU::IntelCPU&>(*cpu()).RefreshClockSensors();
      refresh = machine().clock().SleptMilliseconds() - start;
    }
    EXPECT_EQ(elapsed.back() + refresh - elapsed.front(), c.slept_ms);
    EXPECT_EQ(prompts_.texts(), c.messages);
  }
}

TEST_F(OverclockingPageTest, AFailedCoreRatioWriteIsSaid) {
  UseBoard(Board(14, CpuPreset::kCoffeeLake));
  Show();
  // A read of MSR 0xCE that fails during the apply makes the core ratio write report its error.
  machine().faults().FailMsrRead(0xCE);
  page_->OnBnClickedApply();
  EXPECT_EQ(prompts_.texts(), std::vector<std::string>{"CPU core ratio set error"});
}

TEST_F(OverclockingPageTest, ClockFailuresAreSaidByTheMainboardAndTheApplyGoesOn) {
  struct Case {
    const char* what;
    uint32_t status;  // what the library answers to a set
    const char* message;
  };
  // Library status 17 and status 20 each give their own mainboard message. In both cases the apply
  // still writes ratios, turbo and limits.
  const Case cases[] = {
      {"locked", 17, "ICC register is locked.\nPlease unlock register from BIOS"},
      {"failed", 20, "BCLK setting error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    UseBoard(18);
    Show();
    for (auto method : {Tamber_Sim::ClockLibraryMethod::kSetClockSettings,
                        Tamber_Sim::ClockLibraryMethod::kSetClockSettings28})
      machine().clock_library().AnswerStatus(method, c.status);
    ASSERT_TRUE(Testing::MoveSlider(Item(C::IDC_BCLK_SLIDER), 10200));
    EXPECT_EQ(AppliedSteps(), (std::vector<std::string>{"ratios", "turbo", "limits"}));
    EXPECT_EQ(prompts_.texts(), std::vector<std::string>{c.message});
  }
}

TEST_F(OverclockingPageTest, AClockNeverReadIsNeverWritten) {
  // Board 7's clock chip does not answer while the model is built.
  InstallBoard(Board(7));
  // The chip fails only while OpenModel builds the model and answers again before the page shows.
  // The page never had a clock reading, so the selection text is empty.
  ClockChip().FailNoAck();
  OpenModel();
  ClockChip().ClearFaults();
  Show();
  EXPECT_EQ(Text(C::IDC_SELECTION_BCLK), "");
  fixture_->smbus()->SetRecording(true);  // the transactions from here on
  page_->OnBnClickedApply();
  profile_->Notify(false, false);
  // Neither the apply nor the notification that follows writes the chip, and no BCLK is saved; the
  // "(none)" default shows the key is absent.
  EXPECT_EQ(ClockWrites(), 0u);
  EXPECT_EQ(settings_->GetString("/mainboard/BCLK", "(none)"), "(none)");
  // A value the user chose is written.
  ASSERT_TRUE(Testing::MoveSlider(Item(C::IDC_BCLK_SLIDER), 10000));
  // Once the slider is moved, even to the 100.00 MHz it would have shown, the apply writes the
  // clock.
  page_->OnBnClickedApply();
  EXPECT_GT(ClockWrites(), 0u);
  EXPECT_EQ(mainboard()->GetBclk(ValueSource::Hardware), 100000000u);
  EXPECT_TRUE(prompts_.texts().empty());
}

TEST_F(OverclockingPageTest, BoardsWithoutAClockOrItsRangeWriteNoClock) {
  for (int board : {3, 27, 36}) {
    SCOPED_TRACE(board);
    Reset();
    InstallBoard(Board(board));
    // The clock-control library does not answer here.
    machine().clock_library().SetSupported(false);
    // Boards 3, 27 and 36 with the library unsupported have no clock reading, a disabled slider,
    // and applies that start with the ratios.
    OpenModel();
    Show();
    EXPECT_EQ(Text(C::IDC_SELECTION_BCLK), "");
    EXPECT_FALSE(Item(C::IDC_BCLK_SLIDER).IsWindowEnabled());
    machine().log().Clear();
    page_->OnBnClickedApply();
    // AppliedSteps runs a second apply with a fresh log, and its first step must be the ratios
    // rather than a clock write.
    EXPECT_EQ(AppliedSteps().front(), "ratios");
    EXPECT_TRUE(prompts_.texts().empty());
  }
  // Board 3's memory reading needs no base clock.
  Reset();
  // Board 3 again, now with the library answering, shows a current RAM clock without any current
  // BCLK.
  UseBoard(3);
  Show();
  EXPECT_FALSE(Text(C::IDC_CURRENT_RAM).empty());
  EXPECT_EQ(Text(C::IDC_CURRENT_BCLK), "");
}

TEST_F(OverclockingPageTest, ThePciExpressClockIsWrittenOnlyWhenItWasSet) {
  // Read at start-up: applied as it is (no write: it is the value last set).
  UseBoard(18);
  Show();
  // Read at start-up as position 10000, 100 MHz, and saved in hertz by the apply.
  EXPECT_EQ(page_->GetPciePosition(), 10000);
  page_->OnBnClickedApply();
  EXPECT_EQ(settings_->GetString("/mainboard/PCIE", ""), "100000000");
  // A profile's PCI-Express clock is not the page's: the apply that follows
  // the load keeps the clock the page holds.
  Tamber::PersistentSettings file;
  // Profile 2 holds 99 MHz. Loading it leaves position 10000 and the saved 100000000 unchanged.
  file.SetString("/mainboard/PCIE", "99000000");
  ASSERT_TRUE(file.Save(*Orlo_Utility::CProfile::GetProfilePath(2)));
  profile_->Load(2);
  EXPECT_EQ(page_->GetPciePosition(), 10000);
  EXPECT_EQ(settings_->GetString("/mainboard/PCIE", ""), "100000000");
  // Never read: never written, the slider's minimum is not a value.
  Reset();
  InstallBoard(Board(18));
  // With the library unsupported the PCI-Express clock is never read, and the apply saves no
  // "/mainboard/PCIE" key.
  machine().clock_library().SetSupported(false);
  OpenModel();
  Show();
  page_->OnBnClickedApply();
  EXPECT_EQ(settings_->GetString("/mainboard/PCIE", "(none)"), "(none)");
  EXPECT_TRUE(prompts_.texts().empty());
}

// --- Observer ----------------------------------------------------------------------------

TEST_F(OverclockingPageTest, ALoadedProfileIsShownAndApplied) {
  UseBoard(Board(14, CpuPreset::kCoffeeLake));
  Show();
  // The profile holds 101.23 MHz, six core ratios (49, 49, then 46), ring 41 and turbo on. Loading
  // shows them and applies them at once, which leaves Apply disabled.
  Tamber::PersistentSettings file;
  file.SetString("/mainboard/BCLK", "101230000");
  file.SetString("/mainboard/DMI_PEG_RATIO", "0");
  file.SetString("/mainboard/PCIE", "99000000");
  for (int i = 0; i < 6; ++i) file.SetString("/intelcpu/0/CoreRatio/" + std::to_string(i), i < 2 ? "49" : "46");
  file.SetString("/intelcpu/0/RingRatio", "41");
  file.SetString("/intelcpu/0/TurboMode", "1");
  ASSERT_TRUE(file.Save(*Orlo_Utility::CProfile::GetProfilePath(4)));
  profile_->Load(4);
  EXPECT_EQ(Text(C::IDC_SELECTION_BCLK), "101.2");
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"x 49", "x 49", "x 46", "x 46", "x 46", "x 46", "x 41"}));
  EXPECT_EQ(mainboard()->GetBclk(ValueSource::Hardware), 101230000u);
  // The low six bytes are 0x31 0x31 0x2E 0x2E 0x2E 0x2E, that is 49 49 46 46 46 46.
  EXPECT_EQ(Msr(0x1AD) & 0xFFFFFFFFFFFFull, 0x2E2E2E2E3131ull);
  EXPECT_EQ(cpu()->GetRingRatio(ValueSource::Hardware), 41u);
  EXPECT_FALSE(Item(C::IDC_APPLY).IsWindowEnabled());
}

TEST_F(OverclockingPageTest, AProfilesBaseClockCountsOnlyAsAWholeNumberWithinTheRange) {
  // Boards with different clock chips and their base-clock range.
  struct BclkBoard {
    int model;
    uint32_t minimum, maximum;
  };
  // Each board's accepted base-clock range in hertz, inclusive at both ends.
  const BclkBoard boards[] = {
      {5, 98'000'000, 538'000'000},   // Zq16
      {8, 50'000'000, 600'000'000},   // Zq12
      {30, 85'000'000, 115'000'000},  // SLG505YC264C
  };
  for (const BclkBoard& board : boards) {
    struct Case {
      std::string saved;
      bool used;  // otherwise the clock the board runs at is taken
    };
    // Only plain whole decimal numbers within the board's range count. A negative value,
    // 4294967296, a value far too large, values outside the range, a fraction, a word and the
    // empty string all fall back to the running clock. Only the minimum and maximum themselves are
    // used.
    const Case cases[] = {
        {"-1", false},
        {"4294967296", false},
        {"999999999999", false},
        {"900000000", false},
        {"20000000", false},
        {"101000000.5", false},
        {"fast", false},
        {"", false},
        {std::to_string(board.minimum - 1), false},
        {std::to_string(board.minimum), true},
        {std::to_string(board.maximum), true},
        {std::to_string(board.maximum + 1), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE("board " + std::to_string(board.model) + ", saved \"" + c.saved + "\"");
      Reset();
      UseBoard(board.model);
      Show();
      const uint32_t running = mainboard()->GetBclk(ValueSource::Hardware);
      ASSERT_NE(running, 0u);
      Tamber::PersistentSettings file;
      file.SetString("/mainboard/BCLK", c.saved);
      file.SetString("/mainboard/DMI_PEG_RATIO", "0");
      ASSERT_TRUE(file.Save(*Orlo_Utility::CProfile::GetProfilePath(3)));
      profile_->Load(3);
      // The page holds the clock in steps of 10 kHz.
      const uint32_t expected = c.used ? static_cast<uint32_t>(std::stoul(c.saved)) : running / 10000 * 10000;
      EXPECT_EQ(Item(C::IDC_BCLK_SLIDER).GetPos(), static_cast<int>(expected / 10000));
      EXPECT_EQ(mainboard()->GetLastBclk(), expected);
      // The SLG505YC264C runs at the nearest step of its own.
      if (board.model != 30) {
        EXPECT_EQ(mainboard()->GetBclk(ValueSource::Hardware), expected);
      }
      EXPECT_TRUE(prompts_.texts().empty());
    }
  }
}

TEST_F(OverclockingPageTest, SuspendShowsTheStoredValuesAndResumeAppliesThem) {
  UseBoard(Board(14, CpuPreset::kCoffeeLake));
  Show();
  const auto stored = Positions();
  // Row 0 is moved 5 down and not applied. The suspend notification puts the stored positions back
  // and disables Apply.
  ASSERT_TRUE(Testing::MoveSlider(Item(C::RowSlider(0)), stored[0] - 5));
  profile_->NotifySuspend();
  EXPECT_EQ(Positions(), stored);
  EXPECT_FALSE(Item(C::IDC_APPLY).IsWindowEnabled());
  // The machine resumed with its ratios lost; the page writes them again.
  machine().processors().FindStoredMsr(0x1AD)->PokeAll(0x2020202020202020ull);
  machine().processors().FindStoredMsr(0x620)->PokeAll(0);
  profile_->Notify(false, false);
  // Notify(false, false) wrote the stored values again: the low byte of 0x1AD is core 0's stored
  // position, and the ring is the stored ring row.
  EXPECT_EQ(Msr(0x1AD) & 0xFF, static_cast<uint64_t>(stored[0]));
  EXPECT_EQ(cpu()->GetRingRatio(ValueSource::Hardware), static_cast<uint32_t>(stored.back()));
}

TEST_F(OverclockingPageTest, RestoreAndHidingDropUnappliedEdits) {
  UseBoard(7);
  Show();
  const auto stored = Positions();
  ASSERT_TRUE(Testing::MoveSlider(Item(C::RowSlider(3)), stored[3] - 2));
  ASSERT_TRUE(Testing::MoveSlider(Item(C::IDC_BCLK_SLIDER), 12000));
  // Restore puts back both the rows and the BCLK selection and disables Apply.
  ASSERT_TRUE(Testing::Click(Item(C::IDC_RESTORE)));
  EXPECT_EQ(Positions(), stored);
  EXPECT_EQ(Text(C::IDC_SELECTION_BCLK), "100.00");
  EXPECT_FALSE(Item(C::IDC_APPLY).IsWindowEnabled());
  ASSERT_TRUE(Testing::MoveSlider(Item(C::RowSlider(3)), stored[3] - 2));
  // Deactivation also drops the unapplied edit and stops the page's timers. Activating again
  // restarts timer 1 at 1000 ms.
  page_->OnActivate(Tamber_UI::WA_INACTIVE);
  EXPECT_EQ(Positions(), stored);
  EXPECT_TRUE(Testing::RunningTimers(*page_).empty());
  page_->OnActivate(Tamber_UI::WA_ACTIVE);
  EXPECT_EQ(Testing::RunningTimers(*page_), (std::map<unsigned, unsigned>{{1, 1000}}));
}

TEST_F(OverclockingPageTest, ThePageObservesTheProfileManagerWhileItLives) {
  UseBoard(0);
  {
    // The page lives in its own scope: it is the manager's only observer while alive, and gone
    // from the list once destroyed.
    COverclocking page(profile_.get());
    EXPECT_EQ(profile_->GetObservers(), std::vector<Orlo_Utility::IObserver*>{&page});
  }
  EXPECT_TRUE(profile_->GetObservers().empty());
}

// --- Readings ------------------------------------------------------------------------------

TEST_F(OverclockingPageTest, TheTimerShowsTheClocks) {
  UseBoard(5);
  Show();
  const Tamber_Hardware::ISensor* core_clock = nullptr;
  // The core clock is the processor's Clock sensor with index 3, and the current CPU text is its
  // value to one decimal.
  for (auto* sensor : cpu()->GetSensors())
    if (sensor->GetSensorType() == Tamber_Hardware::SensorType::Clock && sensor->GetIndex() == 3) core_clock = sensor;
  ASSERT_NE(core_clock, nullptr);
  EXPECT_EQ(Text(C::IDC_CURRENT_CPU), Tamber::Text::Format("%.1f", double{core_clock->GetValue()}));
  EXPECT_EQ(Text(C::IDC_CURRENT_BCLK), "100.00");
  uint32_t khz = 0;
  ASSERT_NE(page_->GetMemoryReader(), nullptr);
  // Value 2 of the page's memory reader is in kHz, shown in MHz: 800000 becomes "800.0".
  ASSERT_TRUE(const_cast<Tamber_Hardware_Memory::IMemory*>(page_->GetMemoryReader())->GetValue(2, &khz));
  EXPECT_EQ(Text(C::IDC_CURRENT_RAM), Tamber::Text::Format("%.1f", khz / 1000.0));
  Tamber_ICCS::ClockSettings pcie;
  // The PCI-Express frequency counts only when GetFrequency returns 0, otherwise 0 is shown, in
  // MHz.
  const double pcie_hz = mainboard()->GetClock()->GetFrequency(Tamber_ICCS::kUsagePciExpress, &pcie) == 0
                             ? static_cast<double>(pcie.frequency) : 0.0;
  EXPECT_EQ(Text(C::IDC_CURRENT_PCIE), Tamber::Text::Format("%.1f", pcie_hz / 1e6));
  // The current RAM clock is drawn in blue, and the row texts get no colour.
  EXPECT_EQ(Item(C::IDC_CURRENT_RAM).QueryCtlColor().text_color, Tamber_UI::RGB(0, 0, 255));
  EXPECT_FALSE(Item(C::RowText(0)).QueryCtlColor().text_color);
  // A clock that fails to read shows 0.
  ClockChip().FailNoAck();
  // After the chip stops answering, the next timer tick shows the base clock as 0.00.
  ASSERT_TRUE(Testing::FireTimer(*page_, C::kTimer));
  EXPECT_EQ(Text(C::IDC_CURRENT_BCLK), "0.00");
}

TEST_F(OverclockingPageTest, BoardSevenDerivesItsSelectionRow) {
  UseBoard(7);
  Show();
  const double b = 100.0;
  // On board 7 the CPU selection is row 5's position × 100 MHz. The current PCIE field shows the
  // mesh ratio from the low 7 bits of 0x620 × 100, and the PCIE selection is row 6 × 100.
  EXPECT_EQ(Text(C::IDC_SELECTION_CPU), Tamber::Text::Format("%.1f", page_->GetRatioPosition(5) * b));
  const uint32_t mesh = static_cast<uint32_t>(Msr(0x620) & 0x7F);
  EXPECT_EQ(Text(C::IDC_CURRENT_PCIE), Tamber::Text::Format("%.1f", mesh * 100.0));
  EXPECT_EQ(Text(C::IDC_SELECTION_PCIE), Tamber::Text::Format("%.1f", page_->GetRatioPosition(6) * b));
  // The board's memory: ratio 16 at the 100 MHz reference, double data rate.
  EXPECT_EQ(Text(C::IDC_CURRENT_RAM), "800.0");
  // The RAM selection is the current RAM clock formatted again.
  const std::string ram = Text(C::IDC_SELECTION_RAM);
  EXPECT_EQ(ram, Tamber::Text::Format("%.1f", Tamber::Text::ParseDouble(Text(C::IDC_CURRENT_RAM))));
  // A base clock that reads 0 leaves the memory selection as it was.
  ClockChip().FailNoAck();
  // With the base clock at 0, the current BCLK reads "0.00" while the RAM selection is kept.
  ASSERT_TRUE(Testing::FireTimer(*page_, C::kTimer));
  EXPECT_EQ(Text(C::IDC_CURRENT_BCLK), "0.00");
  EXPECT_EQ(Text(C::IDC_SELECTION_RAM), ram);
}

// A strap the extended CMOS did not give at start-up is read again at the
// clock's next frequency read: from then on the base clock and the bus
// clock carry its ratio. The saved base clock, which the start-up left
// alone while the strap was unknown, is not restored later either.
TEST_F(OverclockingPageTest, AStrapUnreadAtStartUpIsTakenOnceTheCmosAnswers) {
  InstallBoard(Board(30));
  machine().cmos().Set(0x83, 0x01);       // strap 1: 1.25
  machine().faults().FailPortRead(0x73);  // the extended CMOS data
  fixture_->smbus()->SetRecording(true);  // the whole run's transactions
  // The saved settings handed to OpenModel hold a base clock and a strap ratio that the start-up
  // does not restore.
  OpenModel([](Tamber::PersistentSettings& saved) {
    saved.SetString("/mainboard/BCLK", "101000000");
    saved.SetString("/mainboard/DMI_PEG_RATIO", "1");
  });
  Show();
  auto* intel = dynamic_cast<Tamber_Hardware_CPU::IntelCPU*>(cpu());
  ASSERT_NE(intel, nullptr);
  // The chip at its default of 100.0386 MHz, at the ratio of an unknown
  // strap.
  EXPECT_EQ(Text(C::IDC_CURRENT_BCLK), "100.04");
  // The bus speed is the chip's 100038600 Hz in MHz, as a float.
  EXPECT_EQ(intel->GetBusSpeed()->GetValue(), 100'038'600.0f / 1'000'000.0f);

  // With the fault cleared, the refresh and the timer read the strap: 100.0386 × 1.25 = 125.04825,
  // shown as "125.05". There are no chip writes over the whole run, so the saved 101 MHz was never
  // written.
  machine().faults().Clear();
  Refresh();
  ASSERT_TRUE(Testing::FireTimer(*page_, C::kTimer));
  EXPECT_EQ(Text(C::IDC_CURRENT_BCLK), "125.05");
  EXPECT_EQ(intel->GetBusSpeed()->GetValue(), 100'038'600.0f * 1.25f / 1'000'000.0f);
  EXPECT_EQ(ClockWrites(), 0u);
}

// The current RAM clock follows the Memory page's rule. Boards 3 and 36
// have no clock generator: board 3's reader needs none, board 36's MCHBAR
// word does and shows nothing rather than 0. Board 30 reads its MCHBAR word
// at its clock chip's base clock: the clock its Memory page shows.
TEST_F(OverclockingPageTest, TheRamClockIsTheOneTheMemoryPageShows) {
  struct Case {
    int board;
    const char* ram;
  };
  // Board 3: 20 x 133 MHz at the processor's recorded base clock, a little
  // under 100 MHz.
  const Case cases[] = {{3, "1332.7"}, {30, "800.3"}, {36, ""}};
  // Each case checks the page's current RAM text against the Memory page's field 1306, which adds
  // " MHz" and stays empty where the page shows nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    Reset();
    UseBoard(c.board);
    Show();
    EXPECT_EQ(Text(C::IDC_CURRENT_RAM), c.ram);
    auto memory = MakePage<CMemory>();
    EXPECT_EQ(memory->GetDlgItemText(1306), *c.ram ? std::string(c.ram) + " MHz" : "");
    // The Memory page is dropped before the next Reset rebuilds the fixture.
    memory.reset();
  }
}

// A base clock that is not known, an MCHBAR word whose ratio is 0 and an
// MCHBAR the driver cannot address below 4 GiB each give no RAM clock.
TEST_F(OverclockingPageTest, WithoutABaseClockRatioOrWindowTheRamClockShowsNothing) {
  struct Case {
    const char* name;
    int board;
    std::function<void()> fault;
  };
  // Each fault is applied after UseBoard and before Show, so the page's first reading sees it.
  const Case cases[] = {
      {"clock chip silent", 30, [this] { ClockChip().FailNoAck(); }},
      {"no clock generator", 36,
       [this] { machine().memory().Poke32(kMchBar + Tamber_Sim::kMchBarMemoryClockOffset, 0x18); }},
      {"ratio 0", 30, [this] { machine().memory().Poke32(kMchBar + Tamber_Sim::kMchBarMemoryClockOffset, 0x10); }},
      {"MCHBAR above 4 GiB", 30, [this] { machine().pci().Find(0)->Set32(0x4C, 1); }},
      {"high half unreadable", 30, [this] { machine().faults().FailPciRead(0, 0x4C); }},
      {"board 7's reader, clock chip silent", 7, [this] { ClockChip().FailNoAck(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    UseBoard(c.board);
    c.fault();
    Show();
    EXPECT_EQ(Text(C::IDC_CURRENT_RAM), "");
  }
}

TEST(OverclockingPageTemplate, HoldsEveryControlWithItsFlags) {
  using namespace Tamber_Resources;
  const DialogTemplate* t = FindDialogTemplate(C::IDD);
  ASSERT_NE(t, nullptr);
  struct Expected {
    int id;
    ControlKind kind;
    const char* text;
    uint32_t flags;  // those that must be set
  };
  // Each entry gives an id, a control kind and a text, and the flags listed must all be set; other
  // flags may be set too.
  const Expected controls[] = {
      {1701, ControlKind::Static, "CPU", 0},         {1702, ControlKind::Static, "BCLK", 0},
      {1703, ControlKind::Static, "RAM", 0},         {1704, ControlKind::Static, "PCIE", 0},
      {C::IDC_BCLK_SLIDER, ControlKind::Slider, "", kValueTips},
      {C::IDC_BCLK_DOWN, ControlKind::PushButton, "<", 0}, {C::IDC_BCLK_UP, ControlKind::PushButton, ">", 0},
      {C::IDC_PCIE_SLIDER, ControlKind::Slider, "", kHidden},
      {C::IDC_PCIE_DOWN, ControlKind::PushButton, "<", kHidden}, {C::IDC_PCIE_UP, ControlKind::PushButton, ">", kHidden},
      {C::RowLabel(0), ControlKind::Static, "Core1", 0},  {C::RowLabel(18), ControlKind::Static, "Core19", 0},
      {C::RowSlider(18), ControlKind::Slider, "", 0},     {C::RowDown(18), ControlKind::PushButton, "<", 0},
      {C::RowUp(18), ControlKind::PushButton, ">", 0},    {C::RowText(18), ControlKind::Static, "", 0},
      {C::IDC_TURBO, ControlKind::CheckBox, "Turbo Mode", kDisabled},
      {C::IDC_RESTORE, ControlKind::PushButton, "Restore", 0},
      {C::IDC_APPLY, ControlKind::PushButton, "Apply Selection", 0},
  };
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.id);
    const ControlTemplate* c = t->Find(e.id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, e.kind);
    EXPECT_EQ(c->text, e.text);
    EXPECT_EQ(c->flags & e.flags, e.flags);
  }
  // Every id from IDC_CURRENT_CPU to IDC_SELECTION_PCIE inclusive must exist in the template.
  for (int id = C::IDC_CURRENT_CPU; id <= C::IDC_SELECTION_PCIE; ++id) ASSERT_NE(t->Find(id), nullptr) << id;
}

TEST(OverclockingPageEntry, TheTabTableMakesTheOverclockingPage) {
  // The first entry titled "Overclocking" must have a factory that makes a COverclocking, and the
  // page's template id. Without such an entry the test fails.
  for (const Tamber_GUI::PageEntry& entry : Tamber_GUI::PageTable()) {
    if (entry.text != "Overclocking") continue;
    ASSERT_TRUE(entry.factory);
    EXPECT_NE(dynamic_cast<COverclocking*>(entry.factory().get()), nullptr);
    EXPECT_EQ(entry.template_id, C::IDD);
    return;
  }
  ADD_FAILURE() << "no Overclocking entry";
}

}  // namespace

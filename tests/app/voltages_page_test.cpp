// The Voltages page on simulated boards, run inside the whole program (start-up
// with its profile, the main dialog, the hotkey's profile load, suspend),
// driven by control id as a user would drive it, and checked at the rails:
// the board's sensors reading the regulators' and DACs' outputs, and the
// processor's voltage words in its overclocking mailbox.
#include "app/voltages_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/executable_path.h"
#include "app/profile.h"
#include "app/system_events.h"
#include "app/tamber_app.h"
#include "app/tamber_dlg.h"
#include "app_testing.h"
#include "page_fixture.h"
#include "board/voltage/voltage_sets.h"
#include "common/text.h"
#include "hardware/model/control.h"
#include "hardware/model/identifier.h"
#include "hardware/model/ihardware.h"
#include "hardware/model/isensor.h"
#include "hardware/settings/persistent_settings.h"
#include "sim/boards/board_fixture.h"
#include "sim/clock/clock_library.h"
#include "sim/cpu/oc_mailbox.h"
#include "sim/regulators/ir35204_regulator.h"
#include "sim/smbus/host_controller.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"
#include "ui/testing.h"

namespace {

using namespace Tamber_App_Testing;
namespace Testing = Tamber_UI::Testing;
using Tamber::Text::Format;
using Tamber_Hardware::IControl;
using Tamber_Hardware::ISensor;
using Tamber_Hardware::SensorType;
using Tamber_Hardware::ValueSource;
using Tamber_Sim::CpuPreset;

// The MSR number at which the simulated processor's overclocking mailbox sits. Mailbox() casts
// whatever FindMsr returns there to OcMailbox, and MailboxWrites treats a null result as no
// writes.
constexpr uint32_t kMailboxMsr = 0x150;
// The mailbox command whose runs MailboxWrites counts. Writes adds them to the acknowledged SMBus
// writes to tell whether any rail may have moved.
constexpr uint8_t kMailboxWrite = 0x11;

// What a user sees on one row.
struct Row {
  // Rows builds a Row only for rows whose label is visible, so hidden rows never appear in the
  // expected tables.
  std::string label;
  // Rows puts "(hidden)" here when the value field is not visible, so a table can tell a hidden
  // field from one showing empty text.
  std::string value;  // the value field's text
  std::string radio;  // the radio's text when shown, else ""
};

// ProgramTest supplies machine(), fixture_, InstallBoard, Restart and prompts_ (the message boxes
// shown). Each case installs its board with UseBoard before Run, so the board is in place when
// start-up reads it.
class VoltagesPageTest : public ProgramTest {
 protected:
  // Installs board `model`, optionally with a different processor preset, and marks the clock
  // library installed. SMBus recording is turned on so Writes() can count acknowledged writes
  // later. On a board without an SMBus, recording is skipped and Writes counts only mailbox
  // writes.
  void UseBoard(int model, std::optional<CpuPreset> cpu = {}) {
    Tamber_Sim::BoardDescription board = Tamber_Sim::BoardFixture::Describe(model);
    if (cpu) board.cpu = *cpu;
    InstallBoard(std::move(board));
    machine().clock_library().SetInstalled(true);
    if (fixture_->smbus()) fixture_->smbus()->SetRecording(true);  // for Writes()
  }

  // The file for profile n in the fixture's folder, numbered with two digits. For example, 1 gives
  // tamber_01.config, the file the Alt+1 hotkey test writes and then loads.
  std::filesystem::path ProfilePath(int n) const { return dir_ / Format("tamber_%02d.config", n); }
  // Saves every pair as a string setting. A failed save ends only this helper through ASSERT_TRUE;
  // the calling test goes on.
  void WriteProfile(int n, const std::map<std::string, std::string>& values) {
    Tamber::PersistentSettings file;
    for (const auto& [key, value] : values) file.SetString(key, value);
    ASSERT_TRUE(file.Save(ProfilePath(n)));
  }

  // Runs start-up, `body` with the main dialog and the Voltages page, and
  // shut-down.
  void Run(const std::function<void(CTamberDlg&, CVoltages&)>& body) {
    // Set only when the main dialog had a Voltages page. The check after shut-down therefore fails
    // both when the main dialog never opened and when it had no such page.
    bool ran = false;
    // Called for each modal dialog the program opens. Dialogs other than the main one return at
    // once and are left to run.
    Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
      auto* main = dynamic_cast<CTamberDlg*>(&dialog);
      if (!main) return;
      CVoltages* page = nullptr;
      // Scans every tab; if more than one page is a Voltages page, the last one found is used.
      for (int i = 0; i < main->GetTabs().GetPageCount(); ++i)
        if (auto* p = dynamic_cast<CVoltages*>(main->GetTabs().GetPage(i))) page = p;
      ran = page != nullptr;
      app_ = nullptr;
      if (page) body(*main, *page);
      // Ending the main dialog lets InitInstance return, which the test expects to be false;
      // ExitInstance then runs shut-down.
      dialog.EndDialog(Tamber_UI::IDOK);
    });
    CTamberApp app;
    app_ = &app;
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    app_ = nullptr;
    EXPECT_TRUE(ran) << "the Voltages page never ran";
  }

  // --- What the page shows -----------------------------------------------------------------
  static std::vector<Row> Rows(const CVoltages& page) {
    std::vector<Row> rows;
    for (int r = 0; r < CVoltages::kRows; ++r) {
      const Tamber_UI::Control label = page.GetDlgItem(CVoltages::kLabel + r);
      if (!label.IsWindowVisible()) continue;
      const Tamber_UI::Control radio = page.GetDlgItem(CVoltages::kRadio + r);
      const Tamber_UI::Control value = page.GetDlgItem(CVoltages::kValue + r);
      rows.push_back({label.GetWindowText(), value.IsWindowVisible() ? value.GetWindowText() : "(hidden)",
                      radio.IsWindowVisible() ? radio.GetWindowText() : ""});
    }
    return rows;
  }
  // Every value field's text, shown or not.
  static std::vector<std::string> ValueTexts(const CVoltages& page) {
    std::vector<std::string> texts;
    for (int r = 0; r < CVoltages::kRows; ++r) texts.push_back(page.GetDlgItemText(CVoltages::kValue + r));
    return texts;
  }
  // The first visible row whose label matches exactly. With no match it records a failure and
  // returns 0, so the caller goes on with row 0 instead of stopping.
  static int RowOf(const CVoltages& page, const std::string& label) {
    for (int r = 0; r < CVoltages::kRows; ++r)
      if (page.GetDlgItem(CVoltages::kLabel + r).IsWindowVisible() &&
          page.GetDlgItemText(CVoltages::kLabel + r) == label)
        return r;
    ADD_FAILURE() << "no row " << label;
    return 0;
  }
  // Typing goes into the value field of the row found by label. A failed TypeText names that label
  // in the failure.
  static void Type(CVoltages& page, const std::string& label, const std::string& text) {
    ASSERT_TRUE(Testing::TypeText(page.GetDlgItem(CVoltages::kValue + RowOf(page, label)), text)) << label;
  }
  static void ClickApply(CVoltages& page) { ASSERT_TRUE(Testing::Click(page.GetDlgItem(CVoltages::kApply))); }

  // --- What the hardware holds ----------------------------------------------------------------
  Tamber_Sim::OcMailbox* Mailbox() {
    // Null when the machine has no mailbox at kMailboxMsr; callers other than MailboxWrites
    // dereference it.
    return dynamic_cast<Tamber_Sim::OcMailbox*>(machine().processors().FindMsr(kMailboxMsr));
  }
  // The processor's voltage word of a plane: the target in 1/1024 V in bits
  // 19:8, the override bit 20, the offset in 1/1024 V in bits 31:21.
  double TargetVolts(uint8_t plane) { return ((Mailbox()->DomainConfig(0, 0, plane) >> 8) & 0xFFF) / 1024.0; }
  // The 11-bit offset is two's complement: codes 1024 to 2047 are negative. For example, code 1997
  // becomes 1997 - 2048 = -51, and -51/1024 ≈ -0.050 V.
  double OffsetVolts(uint8_t plane) {
    int32_t code = static_cast<int32_t>(Mailbox()->DomainConfig(0, 0, plane) >> 21);
    if (code >= 1024) code -= 2048;
    return code / 1024.0;
  }
  bool Override(uint8_t plane) { return (Mailbox()->DomainConfig(0, 0, plane) >> 20) & 1; }

  // The board's voltage sensors as a fresh refresh reads them, by name.
  static std::map<std::string, float> BoardReadings(CTamberDlg& main) {
    std::map<std::string, float> readings;
    Tamber_Hardware::IHardware* mainboard = main.GetMainboard();
    if (!mainboard) return readings;
    for (Tamber_Hardware::IHardware* sub : mainboard->GetSubHardware()) {
      sub->Update();
      for (ISensor* sensor : sub->GetSensors())
        if (sensor->GetSensorType() == SensorType::Voltage) readings[sensor->GetName()] = sensor->GetValue();
    }
    return readings;
  }

  unsigned MailboxWrites() { return Mailbox() ? Mailbox()->Runs(kMailboxWrite) : 0; }
  // Writes that may have moved a rail: mailbox writes, and SMBus writes a
  // device took.
  size_t Writes() {
    size_t writes = MailboxWrites();
    if (fixture_ && fixture_->smbus())
      for (const auto& t : fixture_->smbus()->transactions())
        writes += !t.read && t.response == Tamber_Sim::SmbusResponse::kAck ? 1 : 0;
    return writes;
  }

  // Points at the running CTamberApp only while Run is inside InitInstance or ExitInstance. It is
  // null while the body runs and after Run returns.
  CTamberApp* app_ = nullptr;
};

// The settings key of the value of the control row r shows.
std::string ValueKey(const CVoltages& page, int row) {
  ISensor* sensor = page.GetRowSensor(row);
  if (!sensor || !sensor->GetControl()) {
    ADD_FAILURE() << "row " << row << " has no control";
    return "";
  }
  return Tamber_Hardware::Identifier(sensor->GetControl()->GetIdentifier(), {"value"}).ToString();
}

// --- Rows ---------------------------------------------------------------------------------------

struct RowsCase {
  const char* what;
  int board;
  std::optional<CpuPreset> cpu;
  // Whether the page is expected to have a voltage set, compared with GetVoltageSet() being
  // non-null.
  bool set;
  // Expected rows in order; a value of "" is not compared.
  std::vector<Row> rows;
};

// Boards 4, 9 and 7 (with a Kaby Lake-X) take their rows from a voltage set. Boards 23 and 30 have
// no set: board 23 lists the processor pairs before its board controls, and board 30 has board
// controls only.
TEST_F(VoltagesPageTest, RowsComeFromTheBoardsSetOrFromItsControls) {
  const RowsCase cases[] = {
      {"IA and GT combos",
       4,
       {},
       true,
       {{"Vcore Target Voltage", "1.200", "Adaptive"},
        {"Vcore Offset Voltage", "0.000", "Override"},
        {"VGT Target Voltage", "1.200", "Adaptive"},
        {"VGT Offset Voltage", "0.000", "Override"},
        {"DIMM Voltage", "1.200", ""},
        {"PCH 1.0V", "1.000", ""},
        {"VCCIO", "0.950", ""},
        {"VCCPLL", "1.000", ""},
        {"VCCPLL_OC", "1.200", ""},
        {"VCCST", "1.000", ""},
        {"VSA", "1.050", ""}}},
      {"IA and mesh combos",
       9,
       {},
       true,
       {{"Vcore Target Voltage", "1.200", "Adaptive"},
        {"Vcore Offset Voltage", "0.000", "Override"},
        {"Vmesh Target Voltage", "1.200", "Adaptive"},
        {"Vmesh Offset Voltage", "0.000", "Override"},
        {"CPU VIN", "1.800", ""},
        {"DIMM Voltage AB", "1.200", ""},
        {"DIMM Voltage CD", "1.200", ""},
        {"PCH 1.0V", "1.000", ""},
        {"VCCIO", "0.950", ""},
        {"VSA", "1.050", ""}}},
      {"three-row IA combo of a Kaby Lake-X",
       7,
       CpuPreset::kKabyLakeX,
       true,
       {{"Vcore Target Voltage", "1.200", "Adaptive"},
        {"Vcore Offset Voltage", "0.000", "Override"},
        {"DIMM Voltage", "1.200", ""},
        {"PCH 1.0V", "1.000", ""},
        {"VCCIO", "0.950", ""},
        {"VCCPLL", "1.199", ""},
        {"VCCPLL_OC", "1.272", ""},
        {"VCCST", "1.000", ""},
        {"VSA", "1.050", ""}}},
      {"no set: processor pairs first, then the board's controls by name",
       23,
       {},
       false,
       {{"CPU Override", "(hidden)", "Override"},
        {"CPU Offset", "0.000", "Adaptive"},
        {"GT Override", "(hidden)", "Override"},
        {"GT Offset", "0.000", "Adaptive"},
        {"RING Override", "(hidden)", "Override"},
        {"RING Offset", "0.000", "Adaptive"},
        {"VSA Offset", "0.000", ""},
        {"IOA Offset", "0.000", ""},
        {"IOD Offset", "0.000", ""},
        {"CPU VIN", "", ""},
        {"DIMM Voltage", "", ""},
        {"PCH 1.05V", "1.050", ""},
        {"PCH 1.5V", "1.500", ""}}},
      {"no set, board controls only",
       30,
       {},
       false,
       {{"CPU VPLL", "1.800", ""},
        {"CPU Vcore", "1.200", ""},
        {"DIMM 1-4", "", ""},
        {"PCH 1.1V", "1.100", ""},
        {"PCH 1.5V", "1.500", ""},
        {"VCCIO", "1.050", ""},
        {"VSA", "", ""}}},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    UseBoard(c.board, c.cpu);
    Run([&](CTamberDlg&, CVoltages& page) {
      EXPECT_EQ(page.GetVoltageSet() != nullptr, c.set);
      const std::vector<Row> rows = Rows(page);
      // Stops the body when the counts differ, so the index loop below never reads past either
      // list.
      ASSERT_EQ(rows.size(), c.rows.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, c.rows[i].label) << "row " << i;
        // "": what the regulator reads back, the regulator's own business.
        if (!c.rows[i].value.empty()) {
          EXPECT_EQ(rows[i].value, c.rows[i].value) << rows[i].label;
        }
        EXPECT_EQ(rows[i].radio, c.rows[i].radio) << rows[i].label;
      }
      // Nothing has been typed yet, so Apply starts disabled.
      EXPECT_FALSE(page.GetDlgItem(CVoltages::kApply).IsWindowEnabled());
    });
    // No message box was shown anywhere from start-up to shut-down for this case.
    EXPECT_TRUE(prompts_.texts().empty());
  }
}

// --- Apply ----------------------------------------------------------------------------------------

// Where a typed value must show: a board rail read by its sensor, or a
// processor plane's target or offset.
struct Expect {
  // kRail checks the board sensor named `rail`; kTarget and kOffset check plane `plane` in the
  // mailbox's voltage word.
  enum Kind { kRail, kTarget, kOffset } kind;
  const char* rail;  // kRail
  uint8_t plane;     // kTarget, kOffset
  double volts;
};

struct ApplyCase {
  const char* what;
  int board;
  std::optional<CpuPreset> cpu;
  std::vector<std::pair<const char*, const char*>> typed;  // label, text
  std::vector<Expect> expect;
  // Value fields show three decimals after an apply, so "1.25" typed is expected as "1.250".
  std::vector<std::pair<const char*, const char*>> shown;  // label, text after the apply
};

TEST_F(VoltagesPageTest, ApplyWritesTheRailsWithTheVoltsAsked) {
  const ApplyCase cases[] = {
      {"board set with IA and GT",
       4,
       {},
       {{"Vcore Target Voltage", "1.25"},
        {"VGT Offset Voltage", "-0.05"},
        {"DIMM Voltage", "1.35"},
        {"PCH 1.0V", "1.1"},
        {"VSA", "1.2"}},
       {{Expect::kTarget, nullptr, 0, 1.25},
        {Expect::kRail, "VSA", 0, 1.2},
        {Expect::kOffset, nullptr, 1, -0.05},
        {Expect::kRail, "DIMM Voltage", 0, 1.35},
        {Expect::kRail, "PCH 1.0V", 0, 1.1}},
       {{"Vcore Target Voltage", "1.250"}, {"VGT Offset Voltage", "-0.050"}, {"PCH 1.0V", "1.100"}}},
      {"board set with IA and mesh",
       9,
       {},
       {{"Vmesh Target Voltage", "1.1"}, {"Vmesh Offset Voltage", "-0.05"}, {"PCH 1.0V", "1.15"}, {"VCCIO", "1.1"}},
       {{Expect::kTarget, nullptr, 2, 1.1},
        {Expect::kOffset, nullptr, 2, -0.05},
        {Expect::kRail, "PCH 1.0V", 0, 1.15},
        {Expect::kRail, "VCCIO", 0, 1.1}},
       {{"Vmesh Offset Voltage", "-0.050"}}},
      {"Skylake-X board set with IA and mesh",
       8,
       {},
       {{"Vmesh Offset Voltage", "0.03"}, {"Vmesh Target Voltage", "1.25"}},
       {{Expect::kOffset, nullptr, 2, 0.03}, {Expect::kTarget, nullptr, 2, 1.25}},
       {{"Vmesh Target Voltage", "1.250"}}},
      {"Kaby Lake-X three-row combo",
       7,
       CpuPreset::kKabyLakeX,
       {{"Vcore Target Voltage", "1.3"}, {"VCCST", "1.1"}},
       {{Expect::kTarget, nullptr, 0, 1.3}, {Expect::kRail, "VCCST", 0, 1.1}},
       {{"Vcore Target Voltage", "1.300"}}},
      {"no set: processor offsets and a board rail",
       23,
       {},
       {{"CPU Offset", "-0.1"}, {"RING Offset", "0.02"}, {"PCH 1.05V", "1.15"}},
       {{Expect::kOffset, nullptr, 0, -0.1}, {Expect::kOffset, nullptr, 2, 0.02}, {Expect::kRail, "PCH 1.05V", 0, 1.15}},
       {{"CPU Offset", "-0.100"}}},
      {"no set, board controls only",
       30,
       {},
       {{"CPU VPLL", "1.75"}, {"PCH 1.1V", "1.4"}},
       {{Expect::kRail, "CPU VPLL", 0, 1.75}, {Expect::kRail, "PCH 1.1V", 0, 1.4}},
       {{"PCH 1.1V", "1.400"}}},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    UseBoard(c.board, c.cpu);
    Run([&](CTamberDlg& main, CVoltages& page) {
      // Rows are typed in the order listed. The expectations are checked in their own order, which
      // need not match.
      for (const auto& [label, text] : c.typed) Type(page, label, text);
      EXPECT_TRUE(page.GetDlgItem(CVoltages::kApply).IsWindowEnabled()) << "typing enables Apply";
      ClickApply(page);
      EXPECT_TRUE(prompts_.texts().empty());
      // A successful apply leaves nothing pending, so Apply turns off again.
      EXPECT_FALSE(page.GetDlgItem(CVoltages::kApply).IsWindowEnabled());
      const auto readings = BoardReadings(main);
      for (const Expect& e : c.expect) {
        switch (e.kind) {
          case Expect::kRail:
            ASSERT_TRUE(readings.count(e.rail)) << e.rail;
            // Within one table step (25 mV at most) and the rail's ripple.
            EXPECT_NEAR(readings.at(e.rail), e.volts, 0.025 + e.volts * 0.01) << e.rail;
            break;
          case Expect::kTarget:
            // 0.001 V is just above one 1/1024 V step (≈ 0.00098 V), the resolution of the voltage
            // word.
            EXPECT_NEAR(TargetVolts(e.plane), e.volts, 0.001) << "plane " << int(e.plane);
            break;
          case Expect::kOffset:
            EXPECT_NEAR(OffsetVolts(e.plane), e.volts, 0.001) << "plane " << int(e.plane);
            break;
        }
      }
      for (const auto& [label, text] : c.shown)
        EXPECT_EQ(page.GetDlgItemText(CVoltages::kValue + RowOf(page, label)), text) << label;
    });
  }
}

TEST_F(VoltagesPageTest, OverrideReplacesThePlanesRowsAndAppliesInOverride) {
  UseBoard(4);
  Run([&](CTamberDlg&, CVoltages& page) {
    // The GT pair: rows 2 and 3, Override is the second radio.
    ASSERT_TRUE(Testing::Click(page.GetDlgItem(CVoltages::kRadio + 3)));
    EXPECT_TRUE(page.GetDlgItem(CVoltages::kApply).IsWindowEnabled());
    // On board 4 the combos come in row order, so index 1 is the GT combo of rows 2 and 3.
    Tamber_Hardware_Voltage::IComboVoltage* gt = page.GetVoltageSet()->GetComboVoltages()[1];
    EXPECT_EQ(page.GetRowSensor(2), gt->GetTargetSensor(1)) << "the override target's row";
    EXPECT_NE(gt->GetTargetSensor(1), gt->GetTargetSensor(0));
    EXPECT_FALSE(page.GetDlgItem(CVoltages::kValue + 3).IsWindowVisible()) << "no offset row in Override";
    ASSERT_TRUE(Testing::TypeText(page.GetDlgItem(CVoltages::kValue + 2), "1.32"));
    ClickApply(page);
    EXPECT_TRUE(prompts_.texts().empty());
    // Plane 1 is the GT plane, as in the board 4 apply case. In Override the word holds the target
    // with the override bit set and a zero offset.
    EXPECT_TRUE(Override(1));
    EXPECT_NEAR(TargetVolts(1), 1.32, 0.001);
    EXPECT_NEAR(OffsetVolts(1), 0.0, 0.001);
  });
  // The three-row combo of a Kaby Lake-X drops its offset row in Override.
  Restart();
  UseBoard(7, CpuPreset::kKabyLakeX);
  Run([&](CTamberDlg&, CVoltages& page) {
    // Radio 1 belongs to the Vcore pair. Choosing Override keeps row 0 and hides both the label
    // and the value of row 1.
    ASSERT_TRUE(Testing::Click(page.GetDlgItem(CVoltages::kRadio + 1)));
    EXPECT_TRUE(page.GetDlgItem(CVoltages::kValue + 0).IsWindowVisible());
    EXPECT_FALSE(page.GetDlgItem(CVoltages::kLabel + 1).IsWindowVisible());
    EXPECT_FALSE(page.GetDlgItem(CVoltages::kValue + 1).IsWindowVisible());
  });
}

// --- Validation ----------------------------------------------------------------------------------

struct RefusedCase {
  int board;
  const char* good_label;  // an earlier row, changed validly
  const char* good_text;
  const char* bad_label;   // a later row
  const char* bad_text;
  const char* message;     // null: the range of the bad row's control, with the text as typed
};

// Each case types a valid change in an earlier row and an invalid one in a later row. Apply must
// refuse with one error box and write nothing at all, so the earlier valid row is not applied
// before the later one is checked.
TEST_F(VoltagesPageTest, EveryRowIsCheckedBeforeAnythingIsWritten) {
  const RefusedCase cases[] = {
      {4, "Vcore Target Voltage", "1.3", "VCCIO", "1.2abc",
       "VCCIO voltage range is from 0.950V to 1.400V.\n\n1.2abcV is out of range.\n\nPlease check again."},
      {4, "Vcore Target Voltage", "1.3", "VSA", "9.9", nullptr},
      {4, "DIMM Voltage", "1.3", "VSA", "nan", nullptr},
      {4, "DIMM Voltage", "1.3", "VSA", "inf", nullptr},
      {4, "DIMM Voltage", "1.3", "VSA", "0x1p0", nullptr},
      {4, "DIMM Voltage", "1.3", "VSA", "1e400", nullptr},
      {4, "DIMM Voltage", "1.3", "VSA", "", nullptr},
      {4, "DIMM Voltage", "1.3", "VSA", "-1", nullptr},
      {4, "VCCIO", "1.1", "Vcore Target Voltage", "2.5", nullptr},
      {23, "CPU Offset", "-0.1", "DIMM Voltage", "1.2.3", nullptr},
      {30, "DIMM 1-4", "1.6", "VSA", " ", nullptr},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(Format("board %d %s \"%s\"", c.board, c.bad_label, c.bad_text));
    Restart();
    UseBoard(c.board);
    Run([&](CTamberDlg&, CVoltages& page) {
      // Taken after start-up, so only writes caused by Apply would change it.
      const size_t writes = Writes();
      Type(page, c.good_label, c.good_text);
      Type(page, c.bad_label, c.bad_text);
      ClickApply(page);
      // With no fixed text, the expected message uses the control's own bounds at three decimals
      // and the text exactly as typed. For example, for "9.9" on VSA: "VSA voltage range is from
      // <min>V to <max>V.\n\n9.9V is out of range.\n\nPlease check again."
      std::string message = c.message ? c.message : "";
      if (!c.message) {
        IControl* control = page.GetRowSensor(RowOf(page, c.bad_label))->GetControl();
        message = Format("%s voltage range is from %.3fV to %.3fV.\n\n%sV is out of range.\n\nPlease check again.",
                         c.bad_label, control->GetMinValue(), control->GetMaxValue(), c.bad_text);
      }
      // Exactly one message box, with exactly that text.
      ASSERT_EQ(prompts_.texts(), std::vector<std::string>{message});
      EXPECT_EQ(prompts_.messages()[0].type, Tamber_UI::MB_OK | Tamber_UI::MB_ICONERROR);
      EXPECT_EQ(Writes(), writes) << "something was written";
      // The user's texts stay, and so does the way to apply them.
      EXPECT_EQ(page.GetDlgItemText(CVoltages::kValue + RowOf(page, c.good_label)), c.good_text);
      EXPECT_EQ(page.GetDlgItemText(CVoltages::kValue + RowOf(page, c.bad_label)), c.bad_text);
      EXPECT_TRUE(page.GetDlgItem(CVoltages::kApply).IsWindowEnabled());
    });
    // Each case starts with no message boxes recorded.
    prompts_.Clear();
  }
}

// --- Profiles ------------------------------------------------------------------------------------

TEST_F(VoltagesPageTest, ALoadedProfileIsShownAndApplied) {
  struct Case {
    int board;
    std::vector<std::pair<const char*, const char*>> saved;  // label, saved text
    std::vector<Expect> expect;
  };
  const Case cases[] = {
      {4,
       {{"Vcore Target Voltage", "1.280"}, {"VGT Offset Voltage", "0.020"}, {"PCH 1.0V", "1.150"}},
       {{Expect::kTarget, nullptr, 0, 1.28}, {Expect::kOffset, nullptr, 1, 0.02}, {Expect::kRail, "PCH 1.0V", 0, 1.15}}},
      {23,
       {{"CPU Offset", "-0.050"}, {"PCH 1.05V", "1.150"}},
       {{Expect::kOffset, nullptr, 0, -0.05}, {Expect::kRail, "PCH 1.05V", 0, 1.15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("board %d", c.board));
    Restart();
    UseBoard(c.board);
    Run([&](CTamberDlg& main, CVoltages& page) {
      std::map<std::string, std::string> profile;
      // Each saved text is stored under the key of its row's control, as ValueKey builds it.
      for (const auto& [label, text] : c.saved) profile[ValueKey(page, RowOf(page, label))] = text;
      WriteProfile(1, profile);
      // Loads the profile 1 written just above.
      main.OnLoadProfileHotkey(1);  // Alt+1
      EXPECT_TRUE(prompts_.texts().empty());
      // Shown as saved, or as the table entry at or below it where the
      // table steps more coarsely.
      for (const auto& [label, text] : c.saved) {
        // The window accepts values from the saved value down to just above 5 mV below it. For
        // example, a saved 1.150 accepts anything from 1.146 to 1.150. The 1e-9 absorbs parsing
        // error.
        const double shown = Tamber::Text::ParseDouble(page.GetDlgItemText(CVoltages::kValue + RowOf(page, label)));
        EXPECT_LE(shown, Tamber::Text::ParseDouble(text) + 1e-9) << label;
        EXPECT_GT(shown, Tamber::Text::ParseDouble(text) - 0.005) << label;
      }
      const auto readings = BoardReadings(main);
      for (const Expect& e : c.expect) {
        if (e.kind == Expect::kRail) {
          EXPECT_NEAR(readings.at(e.rail), e.volts, 0.025 + e.volts * 0.01) << e.rail;
        } else {
          EXPECT_NEAR(e.kind == Expect::kTarget ? TargetVolts(e.plane) : OffsetVolts(e.plane), e.volts, 0.001);
        }
      }
    });
  }
}

TEST_F(VoltagesPageTest, SuspendPutsTheStoredValuesBackWithoutWriting) {
  for (int board : {4, 23}) {
    SCOPED_TRACE(Format("board %d", board));
    Restart();
    UseBoard(board);
    Run([&](CTamberDlg& main, CVoltages& page) {
      const std::vector<std::string> before = ValueTexts(page);
      const std::vector<Row> rows = Rows(page);
      const size_t writes = Writes();
      // The second and the last visible rows are edited; neither may reach the hardware.
      Type(page, rows[1].label, "0.1");
      Type(page, rows.back().label, "1.4");
      // Suspend must restore the stored texts, disable Apply and write nothing.
      main.OnPowerBroadcast(Tamber_GUI::PBT_APMSUSPEND);
      EXPECT_EQ(Writes(), writes);
      EXPECT_EQ(ValueTexts(page), before);
      EXPECT_FALSE(page.GetDlgItem(CVoltages::kApply).IsWindowEnabled());
    });
  }
}

// What the hardware holds: every shown control's value read back from its
// chip or the mailbox, and the voltage fields of the processor's domain words
// (their ratio byte is the Overclocking page's, which applies a loaded
// profile too).
std::vector<std::string> Snapshot(CVoltages& page, Tamber_Sim::OcMailbox* mailbox) {
  std::vector<std::string> state;
  // Reads each row's control value from the hardware, not the page, so the snapshot shows what the
  // chips and the mailbox hold.
  for (int r = 0; r < page.GetRowCount(); ++r)
    if (ISensor* sensor = page.GetRowSensor(r))
      state.push_back(sensor->GetName() + Format(" %.3f", sensor->GetControl()->GetValue(ValueSource::Hardware)));
  // Planes 0 to 5, skipped entirely when there is no mailbox. The low byte is masked off, so only
  // the voltage fields are compared.
  for (uint8_t plane = 0; plane < 6 && mailbox; ++plane)
    state.push_back(Format("plane %d %08X", plane, mailbox->DomainConfig(0, 0, plane) & ~0xFFu));
  return state;
}

TEST_F(VoltagesPageTest, AHandEditedProfileWithBadVoltagesLeavesEveryRailWhereItWas) {
  const char* const bad[] = {"9.9", "nan", "inf", "-inf", "1e999", "abc", "0x1.4p0", "1.2abc", "", "-9.9"};
  for (int board : {4, 9, 23, 30}) {
    SCOPED_TRACE(Format("board %d", board));
    // First a run without any profile: what the hardware holds then.
    Restart();
    UseBoard(board);
    std::map<std::string, std::string> profile;
    std::vector<std::string> untouched;
    std::vector<std::string> texts_untouched;
    std::map<std::string, float> rails_untouched;
    Run([&](CTamberDlg& main, CVoltages& page) {
      for (int r = 0; r < page.GetRowCount(); ++r)
        if (page.GetRowSensor(r)) profile[ValueKey(page, r)] = bad[static_cast<size_t>(r) % std::size(bad)];
      untouched = Snapshot(page, Mailbox());
      texts_untouched = ValueTexts(page);
      rails_untouched = BoardReadings(main);
    });
    // Makes start-up load profile 0, which the second run writes with these bad values.
    profile["/Settings/LoadOnStartup"] = "1";

    // Every rail within its ripple of where it was, every control reading
    // back what it did, every voltage word as it was.
    const auto ExpectUntouched = [&](CTamberDlg& main, CVoltages& page) {
      EXPECT_EQ(Snapshot(page, Mailbox()), untouched);
      const auto rails = BoardReadings(main);
      ASSERT_EQ(rails.size(), rails_untouched.size());
      // For a 1.2 V rail the tolerance is 0.01 + 0.018 = 0.028 V.
      for (const auto& [name, volts] : rails) EXPECT_NEAR(volts, rails_untouched[name], 0.01 + volts * 0.015) << name;
    };

    // The same board started with the hand-edited profile, which a hotkey
    // then loads again.
    Restart();
    UseBoard(board);
    WriteProfile(0, profile);
    WriteProfile(2, profile);
    Run([&](CTamberDlg& main, CVoltages& page) {
      ExpectUntouched(main, page);
      EXPECT_EQ(ValueTexts(page), texts_untouched) << "the rows show what the hardware holds";
      main.OnLoadProfileHotkey(2);
      ExpectUntouched(main, page);
    });
    // gtest builds the message only when the check fails, so front() is called only on a non-empty
    // list.
    EXPECT_TRUE(prompts_.texts().empty()) << prompts_.texts().front();
  }
}

// The saved 1.15 V is the table's 1.150 entry when both are compared as the
// floats they are (as doubles 1.15f lies below 1.150).
TEST_F(VoltagesPageTest, TheSelectionIsTheEntryTheValueEquals) {
  UseBoard(13);
  std::string key;
  // The first run only finds the settings key of the Vcore target row on board 13.
  Run([&](CTamberDlg&, CVoltages& page) { key = ValueKey(page, RowOf(page, "Vcore Target Voltage")); });
  Restart();
  UseBoard(13);
  // Profile 0 is loaded at start-up because of LoadOnStartup.
  WriteProfile(0, {{key, "1.15"}, {"/Settings/LoadOnStartup", "1"}});
  Run([&](CTamberDlg&, CVoltages& page) {
    // On board 13 the value field is a list. Both the selected entry's text and the field's text
    // must be the 1.150 entry.
    const Tamber_UI::Control list = page.GetDlgItem(CVoltages::kValue + RowOf(page, "Vcore Target Voltage"));
    EXPECT_EQ(list.GetLBText(list.GetCurSel()), "1.150");
    EXPECT_EQ(list.GetWindowText(), "1.150");
  });
}

// --- Board-specific details -------------------------------------------------------------------------

// On boards 3 to 6 the regulator at 0x60 tells whether a plane is held in
// override: register 0xE3 non-zero, or else bit 7 of 0xE5.
TEST_F(VoltagesPageTest, TheRegulatorOfBoards3To6CanReportOverride) {
  struct Case {
    int board;
    std::optional<uint8_t> e3;  // none: the read is not acknowledged
    uint8_t e5;
    bool override_mode;
  };
  // An E3 read that is not acknowledged falls back to bit 7 of E5 (the fourth and fifth cases),
  // and E5 bits below 7 don't count. Board 13 is outside 3 to 6 and shows Adaptive even with both
  // registers set.
  const Case cases[] = {
      {4, 0x00, 0x00, false}, {4, 0x01, 0x00, true}, {4, 0x00, 0x80, true}, {4, 0x00, 0x7F, false},
      {4, std::nullopt, 0x80, true}, {3, 0x20, 0x00, true}, {6, 0x00, 0xFF, true}, {13, 0x01, 0x80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("board %d E3 %d E5 %02X", c.board, c.e3 ? *c.e3 : -1, c.e5));
    Restart();
    UseBoard(c.board);
    // A regulator of the boards' kind in place of the board's own: the rails
    // it feeds follow it.
    auto& regulator = fixture_->smbus()->AttachSlave<Tamber_Sim::Ir35204Regulator>(0x60);
    regulator.SetByte(0xE3, c.e3.value_or(0xFF));
    // Stores 0xFF, then makes reads of 0xE3 go unanswered.
    if (!c.e3) regulator.FailNoAck(0xE3);
    regulator.SetByte(0xE5, c.e5);
    Run([&](CTamberDlg&, CVoltages& page) {
      // Radio 1 is Override and radio 0 is Adaptive; exactly one of them is checked.
      EXPECT_EQ(page.GetDlgItem(CVoltages::kRadio + 1).GetCheck(), c.override_mode ? 1 : 0);
      EXPECT_EQ(page.GetDlgItem(CVoltages::kRadio + 0).GetCheck(), c.override_mode ? 0 : 1);
    });
  }
}

TEST_F(VoltagesPageTest, Board4ColoursTheLabelsByTheValueChosen) {
  const Tamber_UI::COLORREF green = Tamber_UI::RGB(0, 255, 0);
  const Tamber_UI::COLORREF yellow = Tamber_UI::RGB(255, 255, 0);
  const Tamber_UI::COLORREF red = Tamber_UI::RGB(255, 0, 0);
  struct Case {
    const char* label;
    const char* text;
    Tamber_UI::COLORREF colour;
  };
  // Boundaries: DIMM 1.6 is still yellow and 1.61 red; the Vcore offset is green at 0.149 and
  // yellow at 0.15. Every case types into the same running page, one row at a time.
  const Case cases[] = {
      {"DIMM Voltage", "1.35", green},        {"DIMM Voltage", "1.4", yellow},    {"DIMM Voltage", "1.6", yellow},
      {"DIMM Voltage", "1.61", red},          {"Vcore Offset Voltage", "0.149", green},
      {"Vcore Offset Voltage", "0.15", yellow}, {"Vcore Target Voltage", "1.51", red},
      {"VGT Target Voltage", "1.32", green},  {"PCH 1.0V", "1.15", yellow},       {"VCCPLL_OC", "1.25", red},
      {"VCCIO", "1.1", green},                {"VSA", "1.4", yellow},             {"VCCST", "1.41", red},
  };
  UseBoard(4);
  Run([&](CTamberDlg&, CVoltages& page) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Format("%s %s", c.label, c.text));
      Type(page, c.label, c.text);
      const Tamber_UI::CtlColor colour = page.GetDlgItem(CVoltages::kLabel + RowOf(page, c.label)).QueryCtlColor();
      ASSERT_TRUE(colour.text_color.has_value());
      EXPECT_EQ(*colour.text_color, c.colour);
    }
    // The GT target's bounds are lower while its radio is not the one
    // selected.
    ASSERT_TRUE(Testing::Click(page.GetDlgItem(CVoltages::kRadio + 3)));
    Type(page, "VGT Target Voltage", "1.32");
    EXPECT_EQ(page.GetDlgItem(CVoltages::kLabel + 2).QueryCtlColor().text_color, yellow);
    // Readings are blue on every board.
    EXPECT_EQ(page.GetDlgItem(CVoltages::kReading + RowOf(page, "DIMM Voltage")).QueryCtlColor().text_color,
              Tamber_UI::RGB(0, 0, 255));
  });
  Restart();
  UseBoard(13);
  Run([&](CTamberDlg&, CVoltages& page) {
    Type(page, "DIMM Voltage", "1.7");
    // Board 13 gives its label no text colour at all, even at 1.7 V; its reading is still blue.
    EXPECT_FALSE(page.GetDlgItem(CVoltages::kLabel + RowOf(page, "DIMM Voltage")).QueryCtlColor().text_color);
    EXPECT_EQ(page.GetDlgItem(CVoltages::kReading + RowOf(page, "DIMM Voltage")).QueryCtlColor().text_color,
              Tamber_UI::RGB(0, 0, 255));
  });
}

// Shown: the readings at once and every second; hidden: no timer. Board
// 13 shows its memory rail 10 mV higher; the plane rows get no reading.
TEST_F(VoltagesPageTest, ReadingsFollowTheSensorsWhileThePageIsShown) {
  for (int board : {4, 13}) {
    SCOPED_TRACE(Format("board %d", board));
    Restart();
    UseBoard(board);
    Run([&](CTamberDlg&, CVoltages& page) {
      // Activating the page starts timer 1 at 1000 ms and shows the readings at once, before any
      // tick.
      ASSERT_TRUE(page.PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_ACTIVE));
      Testing::ProcessPostedMessages();
      EXPECT_EQ(Testing::RunningTimers(page), (std::map<unsigned, unsigned>{{1, 1000}}));
      const int dimm = RowOf(page, "DIMM Voltage");
      // Board 13's DIMM reading is the sensor's value plus 10 mV, formatted to three decimals.
      const float correction = board == 13 ? 0.01f : 0.0f;
      EXPECT_EQ(page.GetDlgItemText(CVoltages::kReading + dimm),
                Format("%.3f", page.GetRowSensor(dimm)->GetValue() + correction));
      // Rows 0 to 3 are the plane rows on both boards, and none of them shows a reading.
      for (int row = 0; row < 4; ++row) EXPECT_EQ(page.GetDlgItemText(CVoltages::kReading + row), "") << row;
      ASSERT_TRUE(page.PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_INACTIVE));
      Testing::ProcessPostedMessages();
      EXPECT_TRUE(Testing::RunningTimers(page).empty());
    });
  }
}

// Showing or hiding the page drops what was typed and not applied, and the
// plane rows read the hardware again.
TEST_F(VoltagesPageTest, ActivationDropsUnappliedEditsAndRereadsThePlanes) {
  UseBoard(4);
  Run([&](CTamberDlg&, CVoltages& page) {
    Type(page, "DIMM Voltage", "1.5");
    Type(page, "Vcore Target Voltage", "1.4");
    // Someone else set the IA target to 1.3 V (1331/1024 V).
    Tamber_Sim::OcMailbox* mailbox = Mailbox();
    // Replaces bits 19:8 with 1331, which is 1331/1024 ≈ 1.2998 V and is shown as "1.300".
    mailbox->SetDomainConfig(0, (mailbox->DomainConfig(0, 0, 0) & ~0xFFF00u) | 1331u << 8);
    ASSERT_TRUE(page.PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_ACTIVE));
    Testing::ProcessPostedMessages();
    // Back to the 1.200 that board 4 starts with; the typed 1.5 is dropped.
    EXPECT_EQ(page.GetDlgItemText(CVoltages::kValue + RowOf(page, "DIMM Voltage")), "1.200");
    EXPECT_EQ(page.GetDlgItemText(CVoltages::kValue + RowOf(page, "Vcore Target Voltage")), "1.300");
    EXPECT_FALSE(page.GetDlgItem(CVoltages::kApply).IsWindowEnabled());
  });
  // Without a set the later row of a processor pair decides its radio: the
  // offset's code 5 selects "Adaptive".
  Restart();
  UseBoard(23);
  Run([&](CTamberDlg&, CVoltages& page) {
    // On board 23 row 1's radio reads "Adaptive", as the rows case shows, so that radio is the one
    // checked.
    EXPECT_EQ(page.GetDlgItem(CVoltages::kRadio + 0).GetCheck(), 0);
    EXPECT_EQ(page.GetDlgItem(CVoltages::kRadio + 1).GetCheck(), 1);
  });
}

}  // namespace

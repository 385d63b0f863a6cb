/*
 * Tests the monitoring page (CMonitoring), which fills four tables of label and value controls:
 * voltages, board temperatures, processor temperatures and fans. The page reads sensors from the
 * profile's monitoring list, applies corrections by sensor name and board, reorders memory bank
 * voltages, adds a processor core voltage after "CPU VIN" on some boards, and refreshes on a timer
 * that runs only while the page is active. MonitoringPageTest runs on PageTest's simulated boards.
 * It compares the visible rows with rows rebuilt from the page's own list through CorrectedValue,
 * so it checks the table layout rather than which sensors are listed. MonitoringRowsTest builds a
 * computer from ListedChip objects whose sensors each test names, to check overflow and ordering.
 * The last two tests check the dialog template's geometry and the tab table entry.
 */
#include "app/monitoring_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_fixture.h"
#include "common/text.h"
#include "hardware/model/isensor.h"
#include "app/pages.h"
#include "resources/resources.h"
#include "app_fakes.h"
#include "hardware/model/sensor.h"
#include "sim/msr.h"

namespace {

using Tamber_App_Testing::PageTest;
using Tamber_Hardware::ISensor;
using Tamber_Hardware::SensorType;
namespace Testing = Tamber_UI::Testing;

// One table row as its label text and value text; the defaulted == lets whole tables be compared
// with a single EXPECT_EQ.
struct Row {
  std::string label;
  std::string value;
  bool operator==(const Row&) const = default;
};
// gtest finds this overload by argument-dependent lookup, so a failed comparison prints rows as
// "label" = "value" instead of raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << '"' << row.label << "\" = \"" << row.value << '"'; }

class MonitoringPageTest : public PageTest {
 protected:
  // The readings as the main dialog has them: refreshed once on opening.
  MonitoringPageTest() : PageTest({.refreshed = true}) {}
  // The page is dropped before the base teardown runs. Looping tests call TearDown and SetUp
  // themselves, so this also removes the previous board's page.
  void TearDown() override {
    page_.reset();
    PageTest::TearDown();
  }

  // The page made, initialised and shown (its first fill).
  CMonitoring& Show() {
    // The page keeps only the raw profile pointer. OnActivate(WA_ACTIVE) does both the first fill
    // and the timer start, as TheTimerRunsOnlyWhileThePageIsShown shows.
    page_ = std::make_unique<CMonitoring>(profile_.get());
    EXPECT_TRUE(Testing::CreateModeless(*page_));
    page_->OnActivate(Tamber_UI::WA_ACTIVE);
    return *page_;
  }

  // The visible rows of a table, from its first label id.
  std::vector<Row> Rows(int first_label, int count) const {
    // Label and value ids interleave: row r's label is first_label + 2r and its value is the next
    // id, so row 3 uses first_label + 6 and first_label + 7.
    std::vector<Row> rows;
    for (int r = 0; r < count; ++r) {
      const Tamber_UI::Control label = page_->GetDlgItem(first_label + 2 * r);
      // A hidden row is skipped rather than ending the scan, so the result lists only the filled
      // rows, in table order.
      if (!label.IsWindowVisible()) continue;
      rows.push_back({label.GetWindowText(), page_->GetDlgItemText(first_label + 2 * r + 1)});
    }
    return rows;
  }
  // Each helper scans its table over the table's full row count.
  std::vector<Row> Voltages() const { return Rows(CMonitoring::VoltageLabel(0), CMonitoring::kVoltageRows); }
  std::vector<Row> BoardTemperatures() const {
    return Rows(CMonitoring::BoardTemperatureLabel(0), CMonitoring::kBoardTemperatureRows);
  }
  std::vector<Row> CpuTemperatures() const {
    return Rows(CMonitoring::CpuTemperatureLabel(0), CMonitoring::kCpuTemperatureRows);
  }
  std::vector<Row> Fans() const { return Rows(CMonitoring::FanLabel(0), CMonitoring::kFanRows); }

  // The board's sensors of a type in the page's order, as rows.
  std::vector<Row> Expected(SensorType type, const char* format, size_t limit) const {
    // The sensors come from the page's own list, in its order, and each value goes through the
    // same CorrectedValue call with the profile's board model. A mismatch therefore points at row
    // placement or formatting, not at the list itself.
    std::vector<Row> rows;
    for (ISensor* sensor : page_->GetMonitoringList()) {
      // Once limit rows are collected, every later sensor is skipped: 15 voltages with a limit of
      // 14 give the first 14.
      if (sensor->GetSensorType() != type || rows.size() == limit) continue;
      const float shown = CMonitoring::CorrectedValue(sensor->GetName(), sensor->GetValue(), profile_->GetBoardModel());
      rows.push_back({sensor->GetName(), Tamber::Text::Format(format, static_cast<double>(shown))});
    }
    return rows;
  }

  // Returns the first sensor with exactly this name among the mainboard's chips, or nullptr. Tests
  // use it to read a raw value or to rename a sensor.
  ISensor* BoardSensor(const std::string& name) const {
    for (auto* chip : mainboard()->GetSubHardware())
      for (ISensor* sensor : chip->GetSensors())
        if (sensor->GetName() == name) return sensor;
    return nullptr;
  }
  // Names of every sensor in the page's list, of all types, including sensors that get no row.
  std::vector<std::string> ListNames() const {
    std::vector<std::string> names;
    for (ISensor* sensor : page_->GetMonitoringList()) names.push_back(sensor->GetName());
    return names;
  }

  std::unique_ptr<CMonitoring> page_;
};

// Before activation every row control exists but is hidden, and the labels still carry the
// template's placeholder text.
TEST_F(MonitoringPageTest, TheTemplateStartsWithOnlyTheThreeGroupsVisible) {
  UseBoard(0);
  CMonitoring page(profile_.get());
  ASSERT_TRUE(Testing::CreateModeless(page));
  // The "+ 1" ids are value controls; the list covers first and last rows of several tables.
  for (int id : {CMonitoring::VoltageLabel(0), CMonitoring::VoltageLabel(13) + 1, CMonitoring::BoardTemperatureLabel(4),
                 CMonitoring::CpuTemperatureLabel(18), CMonitoring::FanLabel(7) + 1, 1525, 1527}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(page.GetDlgItem(id));
    EXPECT_FALSE(page.GetDlgItem(id).IsWindowVisible());
  }
  EXPECT_EQ(page.GetDlgItemText(CMonitoring::VoltageLabel(13)), "Voltage 14");
  EXPECT_EQ(page.GetDlgItemText(CMonitoring::CpuTemperatureLabel(18)), "CPU core#19");
  EXPECT_EQ(page.GetDlgItemText(CMonitoring::FanLabel(0)), "Fan 1");
  // Values are blue, labels keep the default colour.
  EXPECT_EQ(page.GetDlgItem(CMonitoring::VoltageLabel(0) + 1).QueryCtlColor().text_color, Tamber_UI::RGB(0, 0, 255));
  EXPECT_EQ(page.GetDlgItem(CMonitoring::FanLabel(7) + 1).QueryCtlColor().text_color, Tamber_UI::RGB(0, 0, 255));
  // A false colour means the control sets no text colour of its own.
  EXPECT_FALSE(page.GetDlgItem(CMonitoring::VoltageLabel(0)).QueryCtlColor().text_color);
  EXPECT_FALSE(page.GetDlgItem(1525).QueryCtlColor().text_color);
}

TEST_F(MonitoringPageTest, EveryBoardShowsItsSensorsInTheirRowsWithTheirCorrections) {
  // TearDown and SetUp run between boards, so each board starts from a fresh fixture.
  for (int board : {0, 1, 3, 7, 8, 12, 13, 18, 25, 30, 32, 35, 36}) {
    SCOPED_TRACE(board);
    TearDown();
    SetUp();
    UseBoard(board);
    Show();
    EXPECT_EQ(Voltages(), Expected(SensorType::Voltage, "%.3f", CMonitoring::kVoltageRows));
    EXPECT_EQ(Fans(), Expected(SensorType::Fan, "%.0f", CMonitoring::kFanRows));
    auto temperatures = Expected(SensorType::Temperature, "%.1f", CMonitoring::kBoardTemperatureRows);
    // The first board-temperature row shows the processor package instead.
    ASSERT_FALSE(CpuTemperatures().empty());
    // A board with no temperature sensors still gets row 0, which then holds only the processor
    // package.
    if (temperatures.empty()) temperatures.push_back({});
    // The package reading is the last processor row, and it takes over row 0. On these boards the
    // first listed board temperature is therefore not shown.
    temperatures[0] = {"CPU Temperature", CpuTemperatures().back().value};
    EXPECT_EQ(BoardTemperatures(), temperatures);
    EXPECT_TRUE(prompts_.texts().empty());
  }
}

TEST_F(MonitoringPageTest, CorrectionsAreByNameAndBoard) {
  struct Case {
    const char* name;
    float value;
    int board;
    float shown;
  };
  // Only exact names on certain boards are corrected. For example, "CPU Vcore" on board 13 goes
  // from 1.2 to 1.215 and "DIMM Voltage" on board 13 from 1.35 to 1.36. "VSA" changes on boards 7,
  // 8 and 10 but not 9. A different case or an added suffix gets no correction.
  const Case cases[] = {
      {"CPU Vcore", 1.2f, 13, 1.215f},    {"CPU Vcore", 1.2f, 12, 1.2f},       {"DIMM Voltage", 1.35f, 13, 1.36f},
      {"DIMM Voltage", 1.35f, 12, 1.35f}, {"VSA", 1.0f, 8, 0.999975f},         {"VSA", 2.0f, 7, 1.9999f},
      {"VSA", 2.0f, 10, 1.9999f},         {"VSA", 2.0f, 9, 2.0f},              {"CPU VIN", 1.8f, 10, 1.8f},
      {"cpu vcore", 1.2f, 13, 1.2f},      {"DIMM Voltage AB", 1.35f, 13, 1.35f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(c.board));
    EXPECT_FLOAT_EQ(CMonitoring::CorrectedValue(c.name, c.value, c.board), c.shown);
  }
  // The board 8 VSA correction of 1.0 to 0.999975 still rounds to "1.000" at three decimals.
  EXPECT_EQ(Tamber::Text::Format("%.3f", double{CMonitoring::CorrectedValue("VSA", 1.0f, 8)}), "1.000");
}

TEST_F(MonitoringPageTest, BoardThirteenShowsItsCoreVoltageCorrected) {
  UseBoard(13);
  Show();
  ISensor* vcore = BoardSensor("CPU Vcore");
  ASSERT_NE(vcore, nullptr);
  bool found = false;
  for (const Row& row : Voltages()) {
    if (row.label != "CPU Vcore") continue;
    found = true;
    // The expected text is the raw reading plus 0.015, matching the board 13 "CPU Vcore" case
    // above.
    EXPECT_EQ(row.value, Tamber::Text::Format("%.3f", double{vcore->GetValue() + 0.015f}));
  }
  EXPECT_TRUE(found);
}

TEST_F(MonitoringPageTest, CpuVinOnBoardsNineAndTenIsFollowedByTheProcessorsCoreVoltage) {
  for (int board : {9, 10}) {
    SCOPED_TRACE(board);
    TearDown();
    SetUp();
    UseBoard(board);
    // Bits 32-47 of the performance status: 0x2666 / 8192 V.
    machine().processors().FindStoredMsr(0x198)->PokeAll(uint64_t{0x2666} << 32 | 0x2400);
    Show();
    auto expected = Expected(SensorType::Voltage, "%.3f", CMonitoring::kVoltageRows);
    size_t vin = 0;
    while (vin < expected.size() && expected[vin].label != "CPU VIN") ++vin;
    ASSERT_LT(vin, expected.size());
    // The extra row sits directly after "CPU VIN" and can push the last sensor out, so the
    // expected rows are cut back to the table size.
    expected.insert(expected.begin() + static_cast<long>(vin) + 1, Row{"CPU Vcore", "1.200"});
    if (expected.size() > CMonitoring::kVoltageRows) expected.resize(CMonitoring::kVoltageRows);
    EXPECT_EQ(Voltages(), expected);

    // A failed read leaves the value as it was; the label is written again.
    machine().faults().FailMsrRead(0x198);
    // The poked 0x3000 would give a different voltage if it were read, so an unchanged "1.200"
    // shows the failed read kept the old value.
    machine().processors().FindStoredMsr(0x198)->PokeAll(uint64_t{0x3000} << 32);
    // OnTimer is called directly to run a single refresh tick.
    page_->OnTimer(CMonitoring::kTimer);
    EXPECT_EQ(Voltages()[vin + 1], (Row{"CPU Vcore", "1.200"}));
  }
  // Elsewhere "CPU VIN" is an ordinary row.
  TearDown();
  SetUp();
  UseBoard(18);
  Show();
  EXPECT_EQ(Voltages(), Expected(SensorType::Voltage, "%.3f", CMonitoring::kVoltageRows));
}

TEST_F(MonitoringPageTest, BoardsTwoAndSixMoveTheBoardTemperaturesDownOneRow) {
  for (int board : {2, 6}) {
    SCOPED_TRACE(board);
    TearDown();
    SetUp();
    UseBoard(board);
    Show();
    // On these boards the package row is inserted rather than replacing a sensor, so only one
    // fewer board sensor fits.
    auto expected = Expected(SensorType::Temperature, "%.1f", CMonitoring::kBoardTemperatureRows - 1);
    ASSERT_FALSE(expected.empty());
    expected.insert(expected.begin(), Row{"CPU Temperature", CpuTemperatures().back().value});
    EXPECT_EQ(BoardTemperatures(), expected);
  }
}

TEST_F(MonitoringPageTest, ProcessorRowsHoldEachCoreAndThePackage) {
  auto board = Tamber_Sim::BoardFixture::Describe(7);
  // The description is copied and given 18 cores, so 18 core rows plus the package fill all 19
  // processor rows. The labels then come from the sensors, not from the "CPU core#N" placeholders.
  board.cpu_cores = 18;
  UseBoard(board);
  Show();
  const auto rows = CpuTemperatures();
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[0].label, "CPU Core #1");
  EXPECT_EQ(rows[17].label, "CPU Core #18");
  EXPECT_EQ(rows[18].label, "CPU Package");
  EXPECT_EQ(BoardTemperatures().at(0), (Row{"CPU Temperature", rows[18].value}));
}

TEST_F(MonitoringPageTest, TheBoardControllerChipGivesNoRow) {
  UseBoard(25);
  bool has_controller = false;
  // The assert makes sure the board really has the controller chip, so the checks below are not
  // empty.
  for (auto* chip : mainboard()->GetSubHardware()) has_controller |= chip->GetName().find("LPC1224") != std::string::npos;
  ASSERT_TRUE(has_controller);
  Show();
  for (ISensor* sensor : page_->GetMonitoringList())
    EXPECT_EQ(sensor->GetHardware()->GetName().find("LPC1224"), std::string::npos) << sensor->GetName();
  // No voltage row label may contain "IA core" either.
  for (const Row& row : Voltages()) EXPECT_EQ(row.label.find("IA core"), std::string::npos) << row.label;
}

TEST_F(MonitoringPageTest, ASecondMemoryBankVoltageFollowsTheFirst) {
  UseBoard(32);
  // The far monitor's rows come after the Super I/O's; named as the second
  // bank, they move up behind "DIMM 1-2", the later one first.
  ISensor* vsa = BoardSensor("VSA");
  ISensor* vpll = BoardSensor("CPU VPLL");
  ASSERT_NE(vsa, nullptr);
  ASSERT_NE(vpll, nullptr);
  // The two sensors are renamed to second-bank names before the page is made, so they take part in
  // the reordering.
  vsa->SetName("DIMM 3-4");
  vpll->SetName("DIMM 5-8");
  Show();
  const auto names = ListNames();
  auto at = std::find(names.begin(), names.end(), "DIMM 1-2");
  ASSERT_NE(at, names.end());
  // Both names after the anchor must exist before at[1] and at[2] are read.
  ASSERT_LT(at + 2, names.end());
  EXPECT_EQ(at[1], "DIMM 5-8");
  EXPECT_EQ(at[2], "DIMM 3-4");
  // Without the first bank there is no anchor: they stay where they were.
  TearDown();
  SetUp();
  UseBoard(32);
  // With the anchor renamed, "DIMM 3-4" keeps its place in the list instead of moving behind
  // "DIMM".
  BoardSensor("DIMM 1-2")->SetName("DIMM");
  BoardSensor("VSA")->SetName("DIMM 3-4");
  Show();
  const auto plain = ListNames();
  auto dimm = std::find(plain.begin(), plain.end(), "DIMM 3-4");
  ASSERT_NE(dimm, plain.end());
  EXPECT_NE(dimm[-1], "DIMM");
}

TEST_F(MonitoringPageTest, EachTickShowsWhatTheLastRefreshMeasured) {
  UseBoard(0);
  Show();
  const auto first_voltages = Voltages();
  const auto first_cpu = CpuTemperatures();
  // Core 0 warms by ten degrees: its thermal readout falls by ten.
  auto* thermal = machine().processors().FindStoredMsr(0x19C);
  // Takes bits 16 to 22 of core 0's value and writes them back lowered by ten into every
  // processor, leaving the other bits unchanged.
  const uint64_t readout = (thermal->Peek(machine().processors().topology().Processor(0)) >> 16) & 0x7F;
  thermal->PokeAll((thermal->Peek(machine().processors().topology().Processor(0)) & ~(uint64_t{0x7F} << 16)) |
                   (readout - 10) << 16);
  // Refresh updates the measurements, but the page only shows them on its next timer tick.
  // FireTimer also asserts that the timer is running.
  Refresh();
  ASSERT_TRUE(Testing::FireTimer(*page_, CMonitoring::kTimer));
  EXPECT_EQ(Voltages(), Expected(SensorType::Voltage, "%.3f", CMonitoring::kVoltageRows));
  // The refresh changes the simulated voltages, so matching Expected while differing from the
  // first fill shows the tick rewrote the rows.
  EXPECT_NE(Voltages(), first_voltages);
  const auto cpu_rows = CpuTemperatures();
  EXPECT_EQ(cpu_rows[0].value,
            Tamber::Text::Format("%.1f", Tamber::Text::ParseDouble(first_cpu[0].value) + 10.0));
}

TEST_F(MonitoringPageTest, LabelsFollowRenamedSensorsAndLoseTheirCorrection) {
  UseBoard(13);
  Show();
  ISensor* vcore = BoardSensor("CPU Vcore");
  ASSERT_NE(vcore, nullptr);
  vcore->SetName("Core");
  // After a rename the label follows the new name, and the value is the raw reading without the
  // board 13 +0.015, because corrections are keyed by exact name.
  page_->OnTimer(CMonitoring::kTimer);
  EXPECT_EQ(Voltages().at(0), (Row{"Core", Tamber::Text::Format("%.3f", double{vcore->GetValue()})}));
}

TEST_F(MonitoringPageTest, TheTimerRunsOnlyWhileThePageIsShown) {
  UseBoard(0);
  CMonitoring page(profile_.get());
  ASSERT_TRUE(Testing::CreateModeless(page));
  EXPECT_TRUE(Testing::RunningTimers(page).empty());
  EXPECT_FALSE(page.GetDlgItem(CMonitoring::VoltageLabel(0)).IsWindowVisible());
  // Messages go through posting and dispatch rather than direct OnActivate calls.
  page.PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_ACTIVE);
  Testing::ProcessPostedMessages();
  // Activation starts exactly the one timer compared here, and the rows become visible.
  EXPECT_EQ(Testing::RunningTimers(page), (std::map<unsigned, unsigned>{{1, 1000}}));
  EXPECT_TRUE(page.GetDlgItem(CMonitoring::VoltageLabel(0)).IsWindowVisible());
  page.PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_CLICKACTIVE);
  Testing::ProcessPostedMessages();
  // A second activation by click still leaves a single timer.
  EXPECT_EQ(Testing::RunningTimers(page).size(), 1u);
  page.PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_INACTIVE);
  Testing::ProcessPostedMessages();
  // Deactivation stops the timer.
  EXPECT_TRUE(Testing::RunningTimers(page).empty());
}

// A chip whose sensors the test lists: a name per voltage.
class ListedChip : public Tamber_Hardware::Hardware {
 public:
  // The hardware type is fixed to SuperIO, and Update does nothing, so values stay as the test set
  // them.
  ListedChip(const std::string& name, Tamber_Hardware::ISettings* settings) :
      Hardware(name, Tamber_Hardware::Identifier({name}), settings), settings_(settings) {}
  Tamber_Hardware::HardwareType GetHardwareType() const override { return Tamber_Hardware::HardwareType::SuperIO; }
  void Update() override {}
  void AddVoltage(const std::string& name, float value) { Add(SensorType::Voltage, name, value); }
  void Add(SensorType type, const std::string& name, float value) {
    // Each sensor's index is the count already owned, so indexes run 0, 1, 2 in the order added,
    // across all types. The chip keeps ownership in owned_ after activating the sensor.
    auto sensor = std::make_unique<Tamber_Hardware::Sensor>(name, static_cast<int32_t>(owned_.size()), type, this,
                                                            settings_);
    sensor->SetValue(value);
    ActivateSensor(sensor.get());
    owned_.push_back(std::move(sensor));
  }

 private:
  Tamber_Hardware::ISettings* settings_;
  std::vector<std::unique_ptr<Tamber_Hardware::Sensor>> owned_;
};

// Rows of a board whose chips list what the test says.
class MonitoringRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { Testing::EnsureApplication(); }
  // The page and profile go before the computer, since both were built from objects the computer
  // holds.
  void TearDown() override {
    page_.reset();
    profile_.reset();
    computer_.reset();
  }
  // The chip stays in chips_ until Show moves it into the group.
  ListedChip& AddChip(const std::string& name) {
    chips_.push_back(std::make_unique<ListedChip>(name, settings_));
    return *chips_.back();
  }
  void Show(int board) {
    auto group = std::make_unique<Tamber_App_Testing::HoldingGroup>();
    auto mainboard = std::make_unique<Tamber_App_Testing::LoggingHardware>(
        "mainboard", Tamber_Hardware::HardwareType::Mainboard, settings_, updates_);
    for (auto& chip : chips_) {
      // Each chip becomes a sub-hardware of the mainboard and is held by the group unlisted, so
      // only the mainboard is held as listed.
      mainboard->AddSub(chip.get());
      group->Hold(std::move(chip), /*listed=*/false);
    }
    group->Hold(std::move(mainboard));
    profile_ = std::make_unique<Orlo_Utility::CProfile>(computer_.get(), settings_,
                                                        [board](Tamber_Hardware::IHardware&) { return board; });
    computer_->Add(std::move(group));
    page_ = std::make_unique<CMonitoring>(profile_.get());
    ASSERT_TRUE(Testing::CreateModeless(*page_));
    page_->OnActivate(Tamber_UI::WA_ACTIVE);
  }
  std::vector<std::string> VoltageLabels() const {
    std::vector<std::string> labels;
    for (int r = 0; r < CMonitoring::kVoltageRows; ++r)
      if (page_->GetDlgItem(CMonitoring::VoltageLabel(r)).IsWindowVisible())
        labels.push_back(page_->GetDlgItemText(CMonitoring::VoltageLabel(r)));
    return labels;
  }

  // settings_ is declared before computer_ and so is set first. The computer then owns it through
  // the unique_ptr, while the chips, mainboard and profile keep the raw pointer.
  Tamber::PersistentSettings* settings_ = new Tamber::PersistentSettings();
  std::unique_ptr<Tamber_Hardware::Computer> computer_ =
      std::make_unique<Tamber_Hardware::Computer>(std::unique_ptr<Tamber::PersistentSettings>(settings_));
  std::vector<std::unique_ptr<ListedChip>> chips_;
  std::vector<std::string> updates_;
  std::unique_ptr<Orlo_Utility::CProfile> profile_;
  std::unique_ptr<CMonitoring> page_;
};

TEST_F(MonitoringRowsTest, AFifteenthVoltageIsNotShown) {
  ListedChip& chip = AddChip("chip");
  std::vector<std::string> names;
  // Fifteen voltages go into a table of 14 rows; the last name is dropped before comparing, so the
  // first 14 are expected in order.
  for (int v = 1; v <= 15; ++v) {
    names.push_back("V" + std::to_string(v));
    chip.AddVoltage(names.back(), 1.0f);
  }
  Show(12);
  names.pop_back();
  EXPECT_EQ(VoltageLabels(), names);
}

TEST_F(MonitoringRowsTest, ASixthBoardTemperatureLeavesTheProcessorRowsAlone) {
  ListedChip& chip = AddChip("chip");
  // Six board temperatures against five rows: the sixth must not spill into the processor table.
  // That table keeps its placeholder and stays hidden, since this chip has no processor sensors.
  for (int t = 1; t <= 6; ++t) chip.Add(SensorType::Temperature, "T" + std::to_string(t), 30.0f + t);
  Show(12);
  EXPECT_EQ(page_->GetDlgItemText(CMonitoring::BoardTemperatureLabel(4)), "T5");
  EXPECT_EQ(page_->GetDlgItemText(CMonitoring::CpuTemperatureLabel(0)), "CPU core#1");
  EXPECT_FALSE(page_->GetDlgItem(CMonitoring::CpuTemperatureLabel(0)).IsWindowVisible());
}

TEST_F(MonitoringRowsTest, TheExtraCoreVoltageRowStaysWithinTheTable) {
  ListedChip& chip = AddChip("chip");
  // "CPU VIN" is the 14th voltage. On board 10 the extra core voltage row would be 15th, so the
  // table stops at "CPU VIN" and neither the extra row nor "V15" is shown.
  for (int v = 1; v <= 13; ++v) chip.AddVoltage("V" + std::to_string(v), 1.0f);
  chip.AddVoltage("CPU VIN", 1.8f);
  chip.AddVoltage("V15", 1.0f);
  Show(10);
  const auto labels = VoltageLabels();
  ASSERT_EQ(labels.size(), 14u);
  EXPECT_EQ(labels.back(), "CPU VIN");
}

TEST_F(MonitoringRowsTest, MemoryBankVoltagesMoveBehindTheirAnchorAcrossChips) {
  ListedChip& first = AddChip("first");
  first.AddVoltage("A", 1.0f);
  first.AddVoltage("DIMM 3-4", 1.2f);  // before any anchor: stays
  first.AddVoltage("DIMM 1-2", 1.2f);
  first.AddVoltage("B", 1.0f);
  ListedChip& controller = AddChip("LPC1224");
  controller.AddVoltage("DIMM 5-8", 1.2f);  // skipped with its chip
  ListedChip& second = AddChip("second");
  second.AddVoltage("C", 1.0f);
  second.AddVoltage("DIMM 3-4", 1.21f);
  second.AddVoltage("DIMM 5-8", 1.22f);
  second.AddVoltage("DIMM 1-4", 1.2f);  // a new anchor
  second.AddVoltage("DIMM 3-4", 1.23f);
  Show(12);
  // The second chip's "DIMM 5-8" and "DIMM 3-4" move behind the first chip's "DIMM 1-2", the later
  // one first. The controller chip's sensor is absent, and the last "DIMM 3-4" already follows the
  // new anchor "DIMM 1-4".
  EXPECT_EQ(VoltageLabels(), (std::vector<std::string>{"A", "DIMM 3-4", "DIMM 1-2", "DIMM 5-8", "DIMM 3-4", "B", "C",
                                                       "DIMM 1-4", "DIMM 3-4"}));
  // The values 1.220 and 1.210 show which of the two sensors moved into rows 3 and 4.
  EXPECT_EQ(page_->GetDlgItemText(CMonitoring::VoltageLabel(3) + 1), "1.220");
  EXPECT_EQ(page_->GetDlgItemText(CMonitoring::VoltageLabel(4) + 1), "1.210");
}

}  // namespace

namespace {

TEST(MonitoringPageTemplate, RowsSitInTheirColumnsElevenUnitsApart) {
  const Tamber_Resources::DialogTemplate* t = Tamber_Resources::FindDialogTemplate(CMonitoring::IDD);
  ASSERT_NE(t, nullptr);
  // Voltage rows 0 to 6 run from y 12 to 78, that is 66 units over six steps, 11 each. Processor
  // rows 12 to 18 continue the left column below the board temperatures, at 147 + 11 = 158.
  EXPECT_EQ(t->cx, 265);
  EXPECT_EQ(t->cy, 346);
  struct Place {
    int label;
    int x, y;
  };
  // Label positions; the value sits 83 units right and one unit higher.
  const Place places[] = {
      {CMonitoring::VoltageLabel(0), 11, 12},          {CMonitoring::VoltageLabel(6), 11, 78},
      {CMonitoring::VoltageLabel(7), 136, 12},         {CMonitoring::VoltageLabel(13), 136, 78},
      {CMonitoring::BoardTemperatureLabel(0), 11, 103}, {CMonitoring::BoardTemperatureLabel(4), 11, 147},
      {CMonitoring::CpuTemperatureLabel(0), 136, 103},  {CMonitoring::CpuTemperatureLabel(11), 136, 224},
      {CMonitoring::CpuTemperatureLabel(12), 11, 158},  {CMonitoring::CpuTemperatureLabel(18), 11, 224},
      {CMonitoring::FanLabel(0), 11, 249},             {CMonitoring::FanLabel(3), 11, 282},
      {CMonitoring::FanLabel(4), 136, 249},            {CMonitoring::FanLabel(7), 136, 282},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.label);
    const auto* label = t->Find(p.label);
    const auto* value = t->Find(p.label + 1);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(value, nullptr);
    // Every label is 78 by 9 and every value 32 by 10.
    EXPECT_EQ((std::vector<int>{label->x, label->y, label->cx, label->cy}), (std::vector<int>{p.x, p.y, 78, 9}));
    EXPECT_EQ((std::vector<int>{value->x, value->y, value->cx, value->cy}),
              (std::vector<int>{p.x + 83, p.y - 1, 32, 10}));
    // Labels start hidden in the template and values have a sunken border.
    EXPECT_TRUE(label->flags & Tamber_Resources::kHidden);
    EXPECT_TRUE(value->flags & Tamber_Resources::kSunken);
  }
}

TEST(MonitoringPageEntry, TheTabTableMakesTheMonitoringPage) {
  // Only the first "Monitoring" entry is checked; the loop returns on it, and reaching the end
  // means no such entry exists.
  for (const Tamber_GUI::PageEntry& entry : Tamber_GUI::PageTable()) {
    if (entry.text != "Monitoring") continue;
    ASSERT_TRUE(entry.factory);
    EXPECT_NE(dynamic_cast<CMonitoring*>(entry.factory().get()), nullptr);
    EXPECT_EQ(entry.template_id, CMonitoring::IDD);
    return;
  }
  ADD_FAILURE() << "no Monitoring entry";
}

}  // namespace

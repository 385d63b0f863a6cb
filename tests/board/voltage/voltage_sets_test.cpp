// The board voltage sets on a simulated processor: what each set collects
// and how it sorts, which combo each processor gets, the mode a combo starts
// in, and Apply over mode, processor and board with failures injected per
// command, checked at the final mailbox word and at the board rows.
#include "board/voltage/voltage_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "hardware/driver/oc_mailbox.h"
#include "hardware/model/control.h"
#include "hardware/model/hardware.h"
#include "hardware/model/sensor.h"
#include "sim/cpu/oc_mailbox.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ControlMode;
using Tamber_Hardware::IControl;
using Tamber_Hardware::ISensor;
using Tamber_Hardware::SensorType;
using Tamber_Hardware::ValueSource;
using Tamber_Hardware::VoltageRegPair;
using Tamber_Sim::CpuPreset;
using Tamber_Sim::OcMailbox;
using namespace Tamber_Hardware_Voltage;

// A board row: records each mode set and each write as "name:mode=volts",
// and fails its writes on request.
class FakeControl final : public IControl {
 public:
  // The identifier extends the sensor's with "control"/"Fake", and the name is copied from the
  // sensor. `log` is borrowed, so the string must outlive the control.
  FakeControl(const ISensor& sensor, ControlMode mode, std::string* log)
      : identifier_(sensor.GetIdentifier(), {"control", "Fake"}), name_(sensor.GetName()), mode_(mode), log_(log) {}
  const Tamber_Hardware::Identifier& GetIdentifier() const override { return identifier_; }
  ControlMode GetControlMode() override { return mode_; }
  void SetControlMode(ControlMode mode) override { mode_ = mode; }
  float GetValue(ValueSource) override { return value_; }
  // Routing the default through SetSoftwareValue means a default write is logged as 0 V and
  // honours `fail`.
  bool SetDefault() override { return SetSoftwareValue(0.0f); }
  float GetMinValue() const override { return -0.5f; }
  float GetMaxValue() const override { return 2.0f; }
  bool SetSoftwareValue(float volts) override {
    // Entries are space-separated, with no leading space. A failed write still logs, marked with
    // "!", for example "Offset:10=0.050!". The mode printed is the one current at write time, so a
    // mode change before the write shows in the entry.
    Text::AppendFormat(*log_, "%s%s:%d=%.3f%s", log_->empty() ? "" : " ", name_.c_str(), mode_, volts,
                       fail ? "!" : "");
    // On failure the stored value is kept, so GetValue still returns the last successful write.
    if (fail) return false;
    value_ = volts;
    return true;
  }
  const std::vector<VoltageRegPair>& GetVoltageTable() const override { return table_; }
  // Public so a test can make a row refuse after Build has collected it.
  bool fail = false;

 private:
  Tamber_Hardware::Identifier identifier_;
  std::string name_;
  ControlMode mode_;
  float value_ = 0.0f;
  std::string* log_;
  // A single zero pair, so callers reading the table never see it empty.
  std::vector<VoltageRegPair> table_{{0, 0}};
};

// The board's sensor hardware: sensors of fake rows, each active.
class FakeBoardHardware final : public Tamber_Hardware::Hardware {
 public:
  explicit FakeBoardHardware(Tamber_Hardware::ISettings* settings)
      : Hardware("Board", Tamber_Hardware::Identifier({"lpc", "fake"}), settings) {}
  Tamber_Hardware::HardwareType GetHardwareType() const override { return Tamber_Hardware::HardwareType::SuperIO; }
  void Update() override {}
  // A sensor with a row of `mode` (none: no control); `active` false leaves it
  // hidden.
  FakeControl* Add(const std::string& name, SensorType type, std::optional<ControlMode> mode, std::string* log,
                   bool active = true) {
    // Each sensor's index is the count before the push, so indices run 0, 1, 2 in the order of
    // Add. The sensor is owned by sensors_.
    sensors_.push_back(std::make_unique<Tamber_Hardware::Sensor>(name, static_cast<int32_t>(sensors_.size()), type,
                                                                 this, GetSettings()));
    FakeControl* control = nullptr;
    if (mode) {
      // The control is owned by its sensor; the raw pointer returned stays valid as long as the
      // hardware lives.
      auto owned = std::make_unique<FakeControl>(*sensors_.back(), *mode, log);
      control = owned.get();
      sensors_.back()->SetControl(std::move(owned));
    }
    // An inactive sensor stays hidden, and the Hidden row in CollectsSortsAndPairsByCode is absent
    // from the collected sensors.
    if (active) ActivateSensor(sensors_.back().get());
    return control;
  }

 private:
  std::vector<std::unique_ptr<Tamber_Hardware::Sensor>> sensors_;
};

class FakeMainboard final : public Tamber_Hardware::Hardware {
 public:
  explicit FakeMainboard(Tamber_Hardware::ISettings* settings)
      : Hardware("Mainboard", Tamber_Hardware::Identifier({"mainboard"}), settings), board_(settings) {
    // board_ is a member, so the pointer registered as sub-hardware lives exactly as long as this
    // mainboard.
    SubHardwareList().push_back(&board_);
  }
  Tamber_Hardware::HardwareType GetHardwareType() const override { return Tamber_Hardware::HardwareType::Mainboard; }
  void Update() override {}
  FakeBoardHardware& board() { return board_; }

 private:
  FakeBoardHardware board_;
};

class VoltageSetTest : public CpuTest {
 protected:
  // Installs the simulated processor, then seeds plane 0's domain word (default 0) before anything
  // reads it, then builds the group and the mainboard. Board rows must be added after Start and
  // before Build.
  void Start(CpuPreset preset, Tamber_Hardware::BoardModel board, uint32_t plane0_word = 0) {
    mailbox_ = Install(preset);
    if (mailbox_ != nullptr) mailbox_->SetDomainConfig(0, plane0_word);
    MakeGroup(board);
    mainboard_ = std::make_unique<FakeMainboard>(&settings_);
  }
  // The set is released first because it refers to processor and board sensors; the mainboard goes
  // before the processor fixture. Looped tests call TearDown then SetUp for a fresh fixture per
  // case.
  void TearDown() override {
    set_.reset();
    mainboard_.reset();
    CpuTest::TearDown();
    settings_ = Tamber::PersistentSettings();  // every case starts with nothing saved
  }
  // The set is owned by set_; the returned reference is valid until the next TearDown.
  IVoltage& Build(Tamber_Hardware::BoardModel board) {
    set_ = MakeBoardVoltageSet(board, &settings_, &Cpu(), mainboard_.get());
    set_->Build();
    return *set_;
  }
  // Plane 0's word as "target mV / offset mV / A or O".
  std::string Word() const {
    // Codes are in 1/1024 V steps, so a target code of 1280 prints as lround(1280 × 1000 / 1024) =
    // 1250 mV.
    const auto config = Ring0::DecodeOcDomainConfig(mailbox_->DomainConfig(0, 0, 0));
    return Text::Format("%d/%d/%c", static_cast<int>(std::lround(config.target_code * 1000.0 / 1024.0)),
                        static_cast<int>(std::lround(config.offset_code * 1000.0 / 1024.0)),
                        config.override_mode ? 'O' : 'A');
  }
  // "-" is returned for an unset key, which is how the cases below express that nothing was saved.
  std::string Saved(const std::string& key) { return settings_.GetString(key, "-"); }

  OcMailbox* mailbox_ = nullptr;
  std::unique_ptr<FakeMainboard> mainboard_;
  std::unique_ptr<IVoltage> set_;
  std::string log_;
};

std::string Names(const std::vector<ISensor*>& sensors) {
  std::string text;
  for (const ISensor* s : sensors) text += (text.empty() ? "" : ",") + s->GetName();
  return text;
}

// Only the two concrete combo types yield a name; any other type prints "?".
std::string ComboName(IComboVoltage* combo) {
  if (auto* c = dynamic_cast<ComboVoltage*>(combo)) return c->GetIdentifier().ToString();
  if (auto* c = dynamic_cast<Zq12IAComboVoltage*>(combo)) return c->GetIdentifier().ToString();
  return "?";
}

std::string ComboNames(const std::vector<IComboVoltage*>& combos) {
  std::string text;
  for (IComboVoltage* c : combos) text += (text.empty() ? "" : ",") + ComboName(c);
  return text;
}

enum class Fail { kNone, kMailbox, kBoardOffset, kBoardTarget };

// One Apply on the IA combo: the processor (its own rows on plane 0: board
// 13 Skylake and board 7 Skylake-X codes 8, 10, 12; the others code 8), the
// board's Vcore rows if any (offset code 10, target code 11), what fails.
struct ApplyCase {
  const char* what;
  CpuPreset preset;
  int board;
  // True adds board rows named Offset at mode 10 and Target at mode 11 before Build.
  bool board_rows;
  // 0 is Adaptive and 1 is Override, per the case names.
  int mode;
  Fail fail;
  bool result;
  const char* word;       // plane 0's domain word at the end
  const char* board_log;  // the board rows' writes
  const char* saved;      // the combo's saved mode
};

TEST_F(VoltageSetTest, ApplyOverModeProcessorAndBoard) {
  const ApplyCase cases[] = {
      // Board 13's processor rows all write plane 0 of the mailbox: the
      // override row is left alone in Adaptive mode, so the target stays.
      {"board 13 Skylake, Adaptive", CpuPreset::kSkylake, 13, false, 0, Fail::kNone, true, "1250/50/A", "", "0"},
      {"board 13 Skylake, Override", CpuPreset::kSkylake, 13, false, 1, Fail::kNone, true, "1250/0/O", "", "1"},
      {"board 13 Skylake, mailbox refuses", CpuPreset::kSkylake, 13, false, 0, Fail::kMailbox, false, "0/0/A", "",
       "-"},
      {"board 3 Kaby Lake, Adaptive", CpuPreset::kKabyLake, 3, true, 0, Fail::kNone, true, "1250/0/A",
       "Offset:10=0.050 Target:11=0.000", "0"},
      {"board 3 Kaby Lake, Override", CpuPreset::kKabyLake, 3, true, 1, Fail::kNone, true, "0/0/O",
       "Offset:9=0.000 Target:12=1.250", "1"},
      // A failed mailbox target is not undone by the board's later 0 V
      // target write; the remaining writes still happen.
      {"board 3 Kaby Lake, mailbox refuses", CpuPreset::kKabyLake, 3, true, 0, Fail::kMailbox, false, "0/0/A",
       "Offset:10=0.050 Target:11=0.000", "-"},
      {"board 3 Kaby Lake, board offset refuses", CpuPreset::kKabyLake, 3, true, 0, Fail::kBoardOffset, false,
       "1250/0/A", "Offset:10=0.050! Target:11=0.000", "-"},
      {"board 3 Kaby Lake, board target refuses", CpuPreset::kKabyLake, 3, true, 1, Fail::kBoardTarget, false,
       "0/0/O", "Offset:9=0.000 Target:12=1.250!", "-"},
      {"board 7 Skylake-X, Adaptive", CpuPreset::kSkylakeX, 7, false, 0, Fail::kNone, true, "1250/50/A", "", "0"},
      {"board 7 Skylake-X, Override", CpuPreset::kSkylakeX, 7, false, 1, Fail::kNone, true, "1250/0/O", "", "1"},
      {"board 7 Kaby Lake-X, Adaptive", CpuPreset::kKabyLakeX, 7, true, 0, Fail::kNone, true, "1250/0/A",
       "Offset:10=0.050", "0"},
      {"board 7 Kaby Lake-X, Override", CpuPreset::kKabyLakeX, 7, true, 1, Fail::kNone, true, "0/0/O",
       "Target:12=1.250", "1"},
      // The adaptive row's release is not counted.
      {"board 7 Kaby Lake-X, Override, mailbox refuses", CpuPreset::kKabyLakeX, 7, true, 1, Fail::kMailbox, true,
       "0/0/A", "Target:12=1.250", "1"},
      {"board 7 Kaby Lake-X, Adaptive, mailbox refuses", CpuPreset::kKabyLakeX, 7, true, 0, Fail::kMailbox, false,
       "0/0/A", "Offset:10=0.050", "-"},
      {"board 7 Kaby Lake-X, Adaptive, board offset refuses", CpuPreset::kKabyLakeX, 7, true, 0, Fail::kBoardOffset,
       false, "1250/0/A", "Offset:10=0.050!", "-"},
      // Neither Skylake-X nor Kaby Lake-X: the rows pair as on the other boards.
      {"board 7 Coffee Lake, Adaptive", CpuPreset::kCoffeeLake, 7, true, 0, Fail::kNone, true, "1250/0/A",
       "Offset:10=0.050 Target:11=0.000", "0"},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    log_.clear();
    Start(c.preset, c.board);
    FakeControl* offset = nullptr;
    FakeControl* target = nullptr;
    if (c.board_rows) {
      // After Apply the logged modes show the rows switched per mode: Adaptive writes Offset at 10
      // and Target at 11, while Override writes Offset at 9 and Target at 12.
      offset = mainboard_->board().Add("Offset", SensorType::Control, 10, &log_);
      target = mainboard_->board().Add("Target", SensorType::Control, 11, &log_);
    }
    IVoltage& set = Build(c.board);
    ASSERT_FALSE(set.GetComboVoltages().empty());
    IComboVoltage* ia = set.GetComboVoltages().front();
    // Only the domain-config write command is forced to report unsupported; reads still work, so
    // Word shows what remained.
    if (c.fail == Fail::kMailbox) mailbox_->ForceStatus(Ring0::kOcWriteDomainConfig, OcMailbox::kStatusUnsupported, -1);
    // Cases that fail a board row all set board_rows, so offset and target are non-null here.
    if (c.fail == Fail::kBoardOffset) offset->fail = true;
    if (c.fail == Fail::kBoardTarget) target->fail = true;
    EXPECT_EQ(ia->Apply(1.25f, 0.05f, c.mode), c.result);
    EXPECT_EQ(Word(), c.word);
    EXPECT_EQ(log_, c.board_log);
    // The key is the combo's identifier plus "/TargetMode". A failed Apply saves nothing, so the
    // saved value reads "-".
    EXPECT_EQ(Saved(ComboName(ia) + "/TargetMode"), c.saved);
    // The cached mode follows the request only when Apply succeeded; otherwise it stays 0.
    EXPECT_EQ(ia->GetTargetMode(ValueSource::Cached), c.result ? c.mode : 0);
  }
}

TEST_F(VoltageSetTest, ApplyInOverrideWritesTheTargetGivenAndRefusesOtherModes) {
  Start(CpuPreset::kSkylake, 13);
  IComboVoltage* ia = Build(13).GetComboVoltages().front();
  ASSERT_TRUE(ia->Apply(1.30f, 0.0f, 1));
  EXPECT_EQ(Word(), "1300/0/O");
  // Mode 2 is neither Adaptive nor Override and is refused.
  EXPECT_FALSE(ia->Apply(1.30f, 0.0f, 2));
}

TEST_F(VoltageSetTest, CollectsSortsAndPairsByCode) {
  Start(CpuPreset::kKabyLake, 3);
  FakeBoardHardware& board = mainboard_->board();
  for (const char* name : {"VSA", "VCCIO", "vccx", "VCCIN", "VCCST", "\xEF\xBC\xA1", "\xF0\x9F\x98\x80"})
    board.Add(name, SensorType::Voltage, 0, &log_);
  // Both VSA rows share a name, so their relative order in the sorted output shows whether the
  // sort keeps collection order.
  board.Add("VSA", SensorType::Control, 0, &log_);  // a second VSA, after the first
  board.Add("No control", SensorType::Voltage, std::nullopt, &log_);
  board.Add("Hidden", SensorType::Voltage, 0, &log_, false);
  // The GT offset row at code 17 is taken by the second combo and is missing from the other
  // sensors. The temperature, control-less and hidden rows are not collected at all.
  board.Add("Ring row", SensorType::Control, 25, &log_);  // no ring combo on these boards
  board.Add("GT offset", SensorType::Control, 17, &log_);
  board.Add("Temperature", SensorType::Temperature, 0, &log_);
  IVoltage& set = Build(3);
  // IA from the processor's row, GT from its rows: in the order made.
  EXPECT_EQ(ComboNames(set.GetComboVoltages()), "/Zq06Voltage/ComboVoltage0,/Zq06Voltage/ComboVoltage1");
  // UTF-16 order: the supplementary character (a surrogate pair, 0xD83D...)
  // before U+FF21; upper case before lower case; equal names as collected.
  EXPECT_EQ(Names(set.GetOtherSensors()),
            "Ring row,VCCIN,VCCIO,VCCST,VSA,VSA,vccx,\xF0\x9F\x98\x80,\xEF\xBC\xA1");
  const auto& others = set.GetOtherSensors();
  // Positions 4 and 5 are the two VSA rows: Voltage first, as added, then Control.
  EXPECT_EQ(others[4]->GetSensorType(), SensorType::Voltage);
  EXPECT_EQ(others[5]->GetSensorType(), SensorType::Control);
}

TEST_F(VoltageSetTest, EachSetTakesItsOwnPlanes) {
  struct Case {
    CpuPreset preset;
    int board;
    const char* combos;
    const char* others;
  };
  const Case cases[] = {
      {CpuPreset::kSkylakeX, 9, "/Zq10Voltage/ComboVoltage0,/Zq10Voltage/ComboVoltage2", "GT row"},
      {CpuPreset::kSkylakeX, 7, "/Zq12Voltage/ComboVoltage0,/Zq12Voltage/ComboVoltage2", "GT row"},
      {CpuPreset::kKabyLakeX, 7, "/Zq12Voltage/Zq12IAComboVoltage0,/Zq12Voltage/ComboVoltage2", "GT row"},
      {CpuPreset::kCoffeeLake, 8, "/Zq12Voltage/ComboVoltage0,/Zq12Voltage/ComboVoltage2", "GT row"},
      {CpuPreset::kKabyLake, 13, "/Zq06Voltage/ComboVoltage0", "Ring row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combos);
    TearDown();
    SetUp();
    Start(c.preset, c.board);
    // Board 13 uses codes 8 for GT and 25 for ring; the other boards use 17 and 27. In each case
    // one of the two rows is taken by a combo and the other stays among the other sensors.
    mainboard_->board().Add("GT row", SensorType::Control, c.board == 13 ? 8 : 17, &log_);
    mainboard_->board().Add("Ring row", SensorType::Control, c.board == 13 ? 25 : 27, &log_);
    IVoltage& set = Build(c.board);
    EXPECT_EQ(ComboNames(set.GetComboVoltages()), c.combos);
    EXPECT_EQ(Names(set.GetOtherSensors()), c.others);
  }
}

TEST_F(VoltageSetTest, NoPlaneControlsNoCombos) {
  Start(CpuPreset::kSandyBridge, 28);  // a processor without voltage rows
  mainboard_->board().Add("VSA", SensorType::Voltage, 0, &log_);
  // For board 28 with this processor the factory returns no set. Building for board 5 instead
  // still produces a set, with no combos and the board's sensor listed.
  EXPECT_EQ(MakeBoardVoltageSet(28, &settings_, &Cpu(), mainboard_.get()), nullptr);
  IVoltage& set = Build(5);
  EXPECT_TRUE(set.GetComboVoltages().empty());
  EXPECT_EQ(Names(set.GetOtherSensors()), "VSA");
}

TEST_F(VoltageSetTest, ASavedModeBeatsTheMailbox) {
  struct Case {
    uint32_t word;
    const char* saved;  // null: none
    int mode;
  };
  const Case cases[] = {
      {1u << 20, nullptr, 1}, {0, nullptr, 0}, {0, "1", 1}, {1u << 20, "0", 0}, {1u << 20, "7", 1}, {0, "x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text::Format("word %08X saved %s", c.word, c.saved ? c.saved : "none"));
    TearDown();
    SetUp();
    Start(CpuPreset::kSkylake, 13, c.word);
    if (c.saved) settings_.SetString("/Zq06Voltage/ComboVoltage0/TargetMode", c.saved);
    IComboVoltage* ia = Build(13).GetComboVoltages().front();
    EXPECT_EQ(ia->GetTargetMode(ValueSource::Cached), c.mode);
    // The hardware source always reports bit 20 of the seeded word, whatever is saved.
    EXPECT_EQ(ia->GetTargetMode(ValueSource::Hardware), (c.word >> 20) & 1);
  }
}

TEST_F(VoltageSetTest, AMailboxThatCannotBeReadLeavesTheCachedMode) {
  Start(CpuPreset::kSkylake, 13, 1u << 20);
  // With domain-config reads refused, the cached mode cannot come from the word and stays 0. After
  // SetTargetMode(1), the hardware source reports 1.
  mailbox_->ForceStatus(Ring0::kOcReadDomainConfig, OcMailbox::kStatusUnsupported, -1);
  IComboVoltage* ia = Build(13).GetComboVoltages().front();
  EXPECT_EQ(ia->GetTargetMode(ValueSource::Cached), 0);
  ia->SetTargetMode(1);
  EXPECT_EQ(ia->GetTargetMode(ValueSource::Hardware), 1);
}

TEST_F(VoltageSetTest, ComboRowsByModeAndNoSensorTwice) {
  Start(CpuPreset::kSkylake, 13);
  // Plane IA cores on the processor's own control rows, of which exactly three must exist.
  ComboVoltage combo(Tamber_Hardware::Identifier({"Zq06Voltage"}), &settings_, Tamber_Hardware_CPU::kPlaneIaCores,
                     &Cpu());
  std::vector<ISensor*> rows;
  for (ISensor* s : Cpu().GetSensors())
    if (s->GetSensorType() == SensorType::Control && s->GetControl()) rows.push_back(s);
  ASSERT_EQ(rows.size(), 3u);
  for (ISensor* s : rows) combo.AddSensor(s);
  // Adding the first row again does not grow the combo, which still holds three sensors.
  combo.AddSensor(rows[0]);
  EXPECT_EQ(combo.GetSensors().size(), 3u);
  // Rows pair by mode in the order added: mode 0 gets rows 0 and 1, mode 1 gets only row 2 as
  // target, and mode 2 gets nothing.
  EXPECT_EQ(combo.GetTargetSensor(0), rows[0]);
  EXPECT_EQ(combo.GetOffsetSensor(0), rows[1]);
  EXPECT_EQ(combo.GetTargetSensor(1), rows[2]);
  EXPECT_EQ(combo.GetOffsetSensor(1), nullptr);
  EXPECT_EQ(combo.GetTargetSensor(2), nullptr);
}

TEST_F(VoltageSetTest, AThreeRowComboWithoutItsOffsetRefusesEveryApply) {
  Start(CpuPreset::kKabyLakeX, 7);
  // Only the Target row is added, so the three-row combo lacks its offset sensor.
  mainboard_->board().Add("Target", SensorType::Control, 11, &log_);
  IComboVoltage* ia = Build(7).GetComboVoltages().front();
  ASSERT_EQ(ComboName(ia), "/Zq12Voltage/Zq12IAComboVoltage0");
  EXPECT_EQ(ia->GetOffsetSensor(0), nullptr);
  // Both modes are refused before any write: the log stays empty and the word stays at its seeded
  // "0/0/A".
  EXPECT_FALSE(ia->Apply(1.25f, 0.0f, 0));
  EXPECT_FALSE(ia->Apply(1.25f, 0.0f, 1));
  EXPECT_EQ(log_, "");
  EXPECT_EQ(Word(), "0/0/A");
}

}  // namespace
}  // namespace Tamber::Testing

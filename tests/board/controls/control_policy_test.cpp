// What every voltage control class shares and where they differ, checked
// over all of them from one table: mode saving, the default, the mode after
// a write, the read-back fallback, a saved mode outside the control's pair;
// and, for any requested value, where the rail ends and what the call says.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "board/controls/chl_controls.h"
#include "board/controls/ir356x_controls.h"
#include "board/controls/ir_controls.h"
#include "board/controls/isl_controls.h"
#include "board/controls/offset_dac_controls.h"
#include "board/controls/siogpio_control.h"
#include "hardware/cpu/haswell_voltage.h"
#include "hardware/driver/oc_mailbox.h"
#include "sim/cpu/presets.h"
#include "sim/regulators/chl_regulator.h"
#include "sim/regulators/ir35204_regulator.h"
#include "sim/regulators/ir_vid_regulator.h"
#include "sim/regulators/f72262_dac.h"
#include "sim/regulators/isl_regulator.h"
#include "sim/regulators/pmbus_regulator.h"
#include "sim/regulators/up1816p_dac.h"
#include "sim/superio/gpio_dimm_rail.h"
#include "sim/superio/superio_chip.h"
#include "tests/board/controls/control_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::IControl;
using Tamber_Hardware::ValueSource;
using namespace Tamber_Hardware_LPC;
using namespace Tamber_Sim;

// Set on each chip that takes it, so a rail handed back to the processor reads 1111 mV.
constexpr double kProcessorVid = 1.111;

// One control class on its simulated chip.
struct Rig {
  // rail and fail_all capture the attached chip, the mailbox or the SuperIO chip by reference.
  std::unique_ptr<IControl> control;
  std::function<double()> rail;    // what the control sets, in volts (an offset row: the offset)
  std::function<void()> fail_all;  // every later access to the chip fails
  // The mode the control starts in; 0 unless Make sets 8, 10 or 11.
  int32_t default_mode = 0;
  bool releases_at_zero = false;  // 0 V hands the rail back to the processor
  bool accepts_zero = false;      // 0 V is accepted although outside the range
  // Also widens the table's ends in the sweep test; 15 unless Make sets 25 or 100.
  int step_mv = 15;               // how far below a request the rail may end
};

// The classes, and how each is expected to behave.
struct ClassRow {
  // The identifier's last part, so two rows can share it.
  const char* chip_name;
  // saves_mode_always: setting the mode already held still writes the mode key.
  // default_resets_mode: SetDefault leaves mode 1, and a failed one mode 0. write_sets_mode_one: a
  // software write leaves mode 1. falls_back_to_default: a failed hardware read gives the default
  // rather than the last value.
  bool saves_mode_always;
  bool default_resets_mode;
  bool write_sets_mode_one;
  bool falls_back_to_default;
};

// Row i describes the control Make(i) builds, so the rows and the switch cases 0 to 16 must stay
// in the same order.
const ClassRow kRows[] = {
    {"HaswellVoltage", true, false, false, false},  // target row
    {"HaswellVoltage", true, false, false, false},  // offset row
    {"CHL8325A", true, true, true, false},
    {"CHL8325A_Zq23", false, true, true, false},
    {"CHL8325A_Zq24", false, true, true, false},
    {"CHL8328", false, true, true, false},
    {"IR35201", true, false, false, false},  // ordinary row
    {"IR35204", true, false, false, false},  // target row, mode 11
    {"IR35201", true, false, false, false},  // offset row, mode 10
    {"IR3570B", false, true, true, false},
    {"IR3563A", false, true, true, false},
    {"IR3567A", false, true, true, false},
    {"ISL95138", true, false, false, true},  // ISL95138 trim row, mode 10
    {"ISL95138", true, false, false, true},  // ISL69138 target row, mode 11
    {"F72262", false, true, true, false},
    {"UP1816P", false, true, true, false},
    {"SIOGPIO", false, true, true, false},
};
// 17 rows, each run through both tests.
constexpr size_t kRigCount = sizeof(kRows) / sizeof(kRows[0]);

class ControlPolicyTest : public ControlTest {
 protected:
  // Runs inside ControlTest::SetUp before the driver opens; it installs the Skylake processor
  // preset and keeps its mailbox for the Haswell rows and for the no-traffic check.
  void PrepareMachine() override { mailbox_ = InstallCpuPreset(machine(), CpuPreset::kSkylake); }
  void SetUp() override {
    ControlTest::SetUp();
    // The IR3563A range state is class-wide, so it is reset on both sides of each test, and an
    // earlier IR3563A cannot affect a later one.
    IR3563A::ResetRangeState();
  }
  void TearDown() override {
    IR3563A::ResetRangeState();
    ControlTest::TearDown();
  }
  // Gives a new machine, host and sensor for the next rig; settings_ is not reassigned by it.
  void Restart() {
    TearDown();
    SetUp();
  }

  // Attaches with recording on and the processor VID set, so any rail not yet written sits at
  // 1.111 V.
  template <class Chip, class... Args>
  Chip& Attach(uint8_t address, Args&&... args) {
    Chip& chip = host().AttachSlave<Chip>(address, std::forward<Args>(args)...);
    chip.SetRecording(true);
    chip.SetProcessorVid(kProcessorVid);
    return chip;
  }
  template <class Chip>
  static std::function<void()> FailAll(Chip& chip) {
    // No count is given, so every later transaction with the chip, at any register, goes
    // unanswered.
    return [&chip] { chip.FailNoAck(RegisterMapSlave::kAnyCommand); };
  }

  // Builds the control for row index on a freshly attached chip, with the rail reader and failure
  // switch that match it.
  Rig Make(size_t index) {
    Rig rig;
    auto* settings = &settings_;
    switch (index) {
      case 0:
      case 1: {
        // Index 0 is the target control, 800 to 2000 mV in mode 8; index 1 is the offset control,
        // -500 to 500 mV in mode 10, on the same plane.
        const bool target = index == 0;
        rig.default_mode = target ? 8 : 10;
        rig.control = target ? std::make_unique<Tamber_Hardware_CPU::HaswellVoltage>(
                                   sensor(), settings, Tamber_Hardware_CPU::kPlaneIaCores, 800, 2000, 1, 1200, 8)
                             : std::make_unique<Tamber_Hardware_CPU::HaswellVoltage>(
                                   sensor(), settings, Tamber_Hardware_CPU::kPlaneIaCores, -500, 500, 1, 0, 10);
        // Seeds domain 0's config. The rail decodes the target or offset code and divides it by
        // 1.024 to get millivolts, so code 1229 reads as about 1.2002 V.
        mailbox_->SetDomainConfig(0, 0x002A0000u | 0x1234u << 21);
        rig.rail = [this, target] {
          const auto config = Ring0::DecodeOcDomainConfig(mailbox_->DomainConfig(0, 0, 0));
          return (target ? config.target_code : config.offset_code) / 1.024 / 1000.0;
        };
        // From then on, mailbox command 0x10 answers unsupported.
        rig.fail_all = [this] { mailbox_->ForceStatus(0x10, OcMailbox::kStatusUnsupported, -1); };
        // Both rows accept 0 V, but only the target row hands the rail back to the processor
        // there.
        rig.releases_at_zero = target;
        rig.accepts_zero = true;
        break;
      }
      case 2: {
        auto& chip = Attach<ChlRegulator>(0x64);
        rig.control = std::make_unique<CHL8325A>(sensor(), settings);
        rig.rail = [&chip] { return chip.RailVolts(1); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 3: {
        auto& chip = Attach<ChlRegulator>(0x68, 265);
        rig.control = std::make_unique<CHL8325A_Zq23>(sensor(), settings, 0x68, 1990, 1550, 265);
        rig.rail = [&chip] { return chip.RailVolts(1); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 4: {
        auto& chip = Attach<PmbusRegulator>(0x60, 1.7);
        rig.control = std::make_unique<CHL8325A_Zq24>(sensor(), settings, 1500, 3050, 1700, 0);
        rig.rail = [&chip] { return chip.RailVolts(0); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 5: {
        auto& chip = Attach<ChlRegulator>(0x6C);
        rig.control = std::make_unique<CHL8328>(sensor(), settings, 0x6C, 1552, 1050, 1);
        rig.rail = [&chip] { return chip.RailVolts(1); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 6: {
        auto& chip = Attach<Ir35204Regulator>(0x74);
        rig.control = std::make_unique<IR35201>(sensor(), settings, 0x74, 700, 1600, 5, 1050, 0, 2, 0);
        rig.rail = [&chip] { return chip.RailVolts(2); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 7: {
        // The IR35204 target rig runs in mode 11 with loop 1 preset to code 0x100; it accepts 0 V
        // and releases the rail there.
        auto& chip = Attach<Ir35204Regulator>(0x78, Ir35204Regulator::VidScale{-15, 5}, Ir35204Regulator::VidScale{});
        rig.default_mode = 11;
        rig.control = std::make_unique<IR35204>(sensor(), settings, 0x78, 1000, 2000, 1, 1200, 11, 25, 1, 0);
        chip.SetCode(1, 0x100);
        rig.rail = [&chip] { return chip.RailVolts(1); };
        rig.fail_all = FailAll(chip);
        rig.releases_at_zero = rig.accepts_zero = true;
        break;
      }
      case 8: {
        auto& chip = Attach<Ir35204Regulator>(0x7A);
        rig.default_mode = 10;
        rig.control = std::make_unique<IR35201>(sensor(), settings, 0x7A, -500, 500, 10, 0, 10, 1, 1);
        // The offset row's rail is the rail minus the processor VID, so an unwritten rail reads 0
        // V.
        rig.rail = [&chip] { return chip.RailVolts(1) - chip.processor_vid(); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 9: {
        auto& chip = Attach<IrVidRegulator>(0x64, Ir3570bLoop1(25), kIr3570bLoop2);
        rig.control = std::make_unique<IR3570B>(sensor(), settings, 0x64, 800, 2000, 1200, 25, 1);
        rig.rail = [&chip] { return chip.RailVolts(1); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 10: {
        SuperIOChip& superio = AttachSuperIOChip(machine(), 0x2E, 0x10, 0x05);
        auto& chip = Attach<IrVidRegulator>(0x50, kIr3563aLoop, kIr3563aLoop, false);
        // The IR3563A output is multiplied by 1.25 when SuperIO GPIO 0xB0 has bit 0x20 set and
        // 0xB1 has it clear, and by 1.0 otherwise.
        chip.SetOutputMultiplier([&superio] {
          const auto& gpio = superio.state().gpio;
          return (gpio[0xB0] & 0x20) && !(gpio[0xB1] & 0x20) ? 1.25 : 1.0;
        });
        rig.control = std::make_unique<IR3563A>(sensor(), settings, 0x50, 1800, 45,
                                                SuperIOConfig(SuperIOPorts{0x2E, 0x2F}));
        rig.rail = [&chip] { return chip.RailVolts(1); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 11: {
        auto& chip = Attach<IrVidRegulator>(IR3567A::kAddress, Ir3567aLoop(285), Ir3567aLoop(285));
        rig.control = std::make_unique<IR3567A>(sensor(), settings, 1050, 285, 2);
        rig.rail = [&chip] { return chip.RailVolts(2); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 12: {
        auto& chip = Attach<IslRegulator>(0xC6);
        // Page 1 register 0xF0 is preset before the trim control is built.
        chip.SetWord(1, 0xF0, 0x0015);
        rig.default_mode = 10;
        rig.control = std::make_unique<ISL95138>(sensor(), settings, 0xC6, -500, 300, 10, 0, 10, 1,
                                                 ISL95138::kVoutTrimChoice);
        // The trim rail is page 1 register 0x23 read as signed millivolts, so a word of 0xFFCE
        // reads as -0.05 V.
        rig.rail = [&chip] { return static_cast<int16_t>(chip.Word(1, 0x23)) / 1000.0; };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 13: {
        auto& chip = Attach<IslRegulator>(0xC2);
        chip.SetWord(0, 0xF0, 0x0000);  // regulating VOUT_COMMAND
        chip.SetWord(0, 0x21, 1500);
        rig.default_mode = 11;
        rig.control = std::make_unique<ISL69138>(sensor(), settings, 0xC2, 800, 2000, 1200, 11, 0);
        rig.rail = [&chip] { return chip.RailVolts(0); };
        rig.fail_all = FailAll(chip);
        rig.accepts_zero = true;  // the first entry's code, the mode bits as found
        break;
      }
      case 14: {
        auto& chip = host().AttachSlave<F72262Dac>(0x6A);
        chip.SetRecording(true);
        chip.Wire(2, {1050.0, 1050.0});
        rig.control = std::make_unique<F72262>(sensor(), settings, 0x6A, 2, 1050, 1600, 1050, 1050);
        rig.rail = [&chip] { return chip.RailVolts(2); };
        rig.fail_all = FailAll(chip);
        break;
      }
      case 15: {
        auto& chip = host().AttachSlave<Up1816pDac>(0x22);
        chip.SetRecording(true);
        chip.Wire(1, {1050.0, true});
        rig.control = std::make_unique<UP1816P>(sensor(), settings, 0x22, 1, 900, 1400, 1050, 0);
        rig.rail = [&chip] { return chip.RailVolts(1); };
        rig.fail_all = FailAll(chip);
        // The UP1816P and SIOGPIO rails move in coarser steps, so their bands are wider.
        rig.step_mv = 25;
        break;
      }
      case 16: {
        SuperIOChip& superio = AttachSuperIOChip(machine(), 0x2E, 0x10, 0x05);
        rig.control = std::make_unique<SIOGPIO>(sensor(), settings, SuperIOConfig(SuperIOPorts{0x2E, 0x2F}));
        rig.rail = [&superio] { return GpioDimmRailVolts(superio); };
        // The SIOGPIO control fails by finding the ISA bus mutex held by another program rather
        // than through a NAK.
        rig.fail_all = [this] { machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName); };
        rig.step_mv = 100;
        break;
      }
    }
    return rig;
  }

  std::string Key(const IControl& control, const char* part) {
    // The control's identifier with one part appended, the form of its settings keys.
    return Tamber_Hardware::Identifier(control.GetIdentifier(), {part}).ToString();
  }

  // Set by PrepareMachine on every SetUp.
  OcMailbox* mailbox_ = nullptr;
};

// A value inside the control's range other than its default.
float OtherValue(const IControl& control) {
  // An entry a third of the way into the table, index 53 of 159 for example, converted from
  // millivolts to volts.
  const auto& table = control.GetVoltageTable();
  return static_cast<float>(table[table.size() / 3].millivolts) / 1000.0f;
}

TEST_F(ControlPolicyTest, EveryClassKeepsItsModeValueAndFallbackRules) {
  for (size_t i = 0; i < kRigCount; ++i) {
    const ClassRow& row = kRows[i];
    SCOPED_TRACE(Text::Format("rig %zu %s", i, row.chip_name));
    // Each rig starts on a fresh machine.
    Restart();
    Rig rig = Make(i);
    IControl& control = *rig.control;
    EXPECT_EQ(control.GetIdentifier().ToString(), "/lpc/board/voltage/0/control/" + std::string(row.chip_name));
    // A fresh control starts in its rig's default mode.
    EXPECT_EQ(control.GetControlMode(), rig.default_mode);

    // Setting the mode it holds saves it only on the always-saving classes.
    control.SetControlMode(control.GetControlMode());
    EXPECT_EQ(settings_.Contains(Key(control, "mode")), row.saves_mode_always);

    // A write: the mode after it, and both keys.
    const float other = OtherValue(control);
    ASSERT_TRUE(control.SetSoftwareValue(other));
    // A successful write leaves mode 1 on the classes that switch, and the rig's default on the
    // rest.
    const int32_t after_write = row.write_sets_mode_one ? 1 : rig.default_mode;
    EXPECT_EQ(control.GetControlMode(), after_write);
    EXPECT_EQ(settings_.GetString(Key(control, "mode"), "-"), Text::Format("%d", after_write));
    // Both keys are written: the mode as an integer and the value as the request with three
    // decimals.
    EXPECT_EQ(settings_.GetString(Key(control, "value"), "-"), Text::Format("%.3f", other));
    EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), other);

    // The default.
    ASSERT_TRUE(control.SetDefault());
    // The value is written again after SetDefault, so the fallback below has a known cache.
    EXPECT_EQ(control.GetControlMode(), row.default_resets_mode ? 1 : rig.default_mode);
    ASSERT_TRUE(control.SetSoftwareValue(other));

    // With the chip gone: the fallback, and a failing default leaves mode 0
    // saved on the resetting classes.
    rig.fail_all();
    const auto& shared = dynamic_cast<const Tamber_Hardware::VoltageControl&>(control);
    // With the chip unreachable, the ISL rows read back their default and every other class the
    // cached last write.
    EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware),
                    row.falls_back_to_default ? shared.GetDefaultValue() : other);
    EXPECT_FALSE(control.SetDefault());
    // A failed SetDefault leaves, and saves, mode 0 on the resetting classes, while the others
    // keep their default; the cache still holds the last write.
    const int32_t after_failed_default = row.default_resets_mode ? 0 : rig.default_mode;
    EXPECT_EQ(control.GetControlMode(), after_failed_default);
    EXPECT_EQ(settings_.GetString(Key(control, "mode"), "-"), Text::Format("%d", after_failed_default));
    EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Cached), other);

    // A saved mode outside the control's pair is as good as none.
    Restart();
    const std::string mode_key = "/lpc/board/voltage/0/control/" + std::string(row.chip_name) + "/mode";
    // Mode 10 is saved for rigs defaulting to 8 or 11 and 12 for the rest, so the saved mode is
    // never the rig's default.
    settings_.SetString(mode_key, rig.default_mode == 8 || rig.default_mode == 11 ? "10" : "12");
    const std::string value_key = "/lpc/board/voltage/0/control/" + std::string(row.chip_name) + "/value";
    settings_.SetString(value_key, Text::Format("%.3f", other));
    Rig reloaded = Make(i);
    // The saved value is loaded, and nothing reaches the hardware until it is
    // applied; without a saved value the settings source gives the cache.
    EXPECT_TRUE(host().transactions().empty());
    EXPECT_EQ(mailbox_->Runs(0x11), 0u);
    EXPECT_FLOAT_EQ(reloaded.control->GetValue(ValueSource::Cached), other);
    EXPECT_EQ(reloaded.control->GetControlMode(), reloaded.default_mode);
    settings_.Remove(value_key);
    // With the value key removed, the Settings source still gives the cache loaded at
    // construction.
    EXPECT_FLOAT_EQ(reloaded.control->GetValue(ValueSource::Settings), other);
    // Setting that outside mode directly is ignored as well.
    reloaded.control->SetControlMode(rig.default_mode == 8 || rig.default_mode == 11 ? 10 : 12);
    EXPECT_EQ(reloaded.control->GetControlMode(), reloaded.default_mode);

    // A saved value the control cannot hold (a file edited by hand) is as
    // good as none: the cache starts at the default.
    const float above = control.GetMaxValue() + 1.0f;
    // The maximum plus 1 V, NaN, infinity, text, a value with a unit suffix and an empty string
    // must each leave the cache at the default after loading.
    for (const std::string& text : {Text::Format("%.3f", above), std::string("nan"), std::string("inf"),
                                    std::string("abc"), Text::Format("%.3fV", other), std::string("")}) {
      SCOPED_TRACE("saved \"" + text + "\"");
      // Restart before each text, so each control loads fresh from settings.
      Restart();
      settings_.SetString(value_key, text);
      Rig edited = Make(i);
      EXPECT_FLOAT_EQ(edited.control->GetValue(ValueSource::Cached),
                      dynamic_cast<const Tamber_Hardware::VoltageControl&>(*edited.control).GetDefaultValue());
    }
  }
}

// floor(v × 1000 + 0.5), the product in single precision; none when it is
// not a number or leaves 32 bits.
std::optional<int64_t> RequestedMillivolts(float volts) {
  // The product is rounded in float before widening: 1.2004f gives 1200.4 and then 1200, 0.0004f
  // gives 0, and -0.0006f gives floor(-0.1) = -1, not zero.
  const double rounded = std::floor(static_cast<double>(volts * 1000.0f) + 0.5);
  // The negated comparison also catches NaN, which fails every comparison; 3e9f gives 3e12 and is
  // dropped, while 2.1e6f gives 2.1e9 and stays.
  if (!(std::fabs(rounded) < 2147483647.0)) return std::nullopt;
  return static_cast<int64_t>(rounded);
}

TEST_F(ControlPolicyTest, AnyRequestLeavesTheRailInTheTableReleasedOrWhereItWas) {
  // Edge requests: NaN, the infinities, the float limits, the smallest denormal, values beyond and
  // just inside 32-bit millivolts, signed zeros, and values either side of zero after rounding.
  std::vector<float> requests = {std::nanf(""),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::denorm_min(),
                                 3e9f,
                                 -3e9f,
                                 2.1e6f,
                                 -2.1e6f,
                                 0.0f,
                                 -0.0f,
                                 0.0004f,
                                 -0.0006f,
                                 1.2004f,
                                 1.9906f,
                                 4294968.5f};  // 1204 mV once wrapped to 32 bits
  // A sweep from -1.2 V to just under 3.2 V in 17.3 mV steps, about 255 requests, around and
  // beyond the ranges set in Make.
  for (float v = -1.2f; v < 3.2f; v += 0.0173f) requests.push_back(v);
  for (size_t i = 0; i < kRigCount; ++i) {
    SCOPED_TRACE(Text::Format("rig %zu %s", i, kRows[i].chip_name));
    Restart();
    Rig rig = Make(i);
    const auto& table = rig.control->GetVoltageTable();
    // The rail may end up to one step beyond the table's ends.
    const int lowest = table.front().millivolts - rig.step_mv, highest = table.back().millivolts + rig.step_mv;
    const auto* limits = dynamic_cast<const Tamber_Hardware::VoltageControl*>(rig.control.get());
    ASSERT_NE(limits, nullptr);
    for (float request : requests) {
      SCOPED_TRACE(request);
      const int before = Millivolts(rig.rail());
      const bool result = rig.control->SetSoftwareValue(request);
      const int after = Millivolts(rig.rail());
      const std::optional<int64_t> mv = RequestedMillivolts(request);
      // The range comes from the control's minimum and maximum millivolts, not from the table.
      const bool in_range =
          mv && *mv >= limits->GetMinimumMillivolts() && *mv <= limits->GetMaximumMillivolts();
      const bool zero = mv && *mv == 0;
      // A request is accepted exactly when it rounds into the range, or rounds to 0 mV on a rig
      // that accepts zero; -0.0006 rounds to -1 mV, so it does not count as zero.
      EXPECT_EQ(result, in_range || (zero && rig.accepts_zero));
      if (!result) {
        // A refused request leaves the rail where it was.
        EXPECT_EQ(after, before);
      } else if (zero && rig.releases_at_zero) {
        // Back with the processor: its VID (a processor control: field 0).
        EXPECT_TRUE(after == Millivolts(kProcessorVid) || after == 0) << after;
      } else {
        // Any other accepted request leaves the rail inside the widened table bounds and, when it
        // is non-zero, within one step of the requested millivolts.
        EXPECT_GE(after, lowest);
        EXPECT_LE(after, highest);
        if (!zero) {
          EXPECT_LE(std::abs(after - static_cast<int>(*mv)), rig.step_mv) << "asked " << *mv;
        }
      }
    }
  }
}

}  // namespace
}  // namespace Tamber::Testing

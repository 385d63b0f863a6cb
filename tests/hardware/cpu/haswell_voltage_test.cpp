// The processor voltage controls: the sensors each processor and board get,
// the domain-word encodings per mode code, the read-back with its in-memory
// mode switch, and the refusals that must not reach the mailbox.
#include "hardware/cpu/haswell_voltage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/text.h"
#include "hardware/model/control.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::IControl;
using Tamber_Hardware::ValueSource;
using Tamber_Sim::CpuPreset;
using namespace Tamber_Hardware_CPU;

// Mailbox command codes for reads and writes. The simulated mailbox counts runs of each and can
// force a status for them.
constexpr uint8_t kRead = 0x10;
constexpr uint8_t kWrite = 0x11;

// Sensors as "index name" plus, with a control, " [min..max/step default mode]".
std::string Describe(const IntelCPU& cpu) {
  std::string text;
  for (const auto& sensor : cpu.GetVoltageControls()) {
    Text::AppendFormat(text, "%d %s", sensor->GetIndex(), sensor->GetName().c_str());
    if (const IControl* control = sensor->GetControl()) {
      const auto& table = control->GetVoltageTable();
      const auto* hv = dynamic_cast<const HaswellVoltage*>(control);
      // The step is the millivolt gap between the first two table entries, or 0 for a one-entry
      // table. The value shown is the default in volts, and p is the plane.
      Text::AppendFormat(text, " [%d..%d/%d %.3f p%d]", hv->GetMinimumMillivolts(), hv->GetMaximumMillivolts(),
                         table.size() > 1 ? table[1].millivolts - table[0].millivolts : 0, hv->GetDefaultValue(),
                         hv->GetPlane());
    }
    text += "; ";
  }
  return text;
}

// One row holds the preset, the fake SMBIOS board model and OEM flag, and the core count. It also
// holds whether integrated graphics is present and the expected Describe text.
struct RowsCase {
  CpuPreset preset;
  Tamber_Hardware::BoardModel board;
  uint32_t oem;
  unsigned cores;  // 0: as the processor has
  bool graphics;
  const char* sensors;
};

class ProcessorVoltageSensorsTest : public CpuTest {};

TEST_F(ProcessorVoltageSensorsTest, EachProcessorAndBoardGetsItsSensorsAndRanges) {
  // On the Haswell family each plane gets an override and offset pair in 5 mV steps, 1 mV on
  // Haswell-E, and Broadwell without graphics has no GT pair. Skylake and later get target and
  // offset sensors whose ranges depend on board and OEM flag. An empty string means no sensors at
  // all.
  const RowsCase cases[] = {
      {CpuPreset::kHaswell, 36, 0, 0, true,
       "0 CPU Override [800..2000/5 1.000 p0]; 1 CPU Offset [-1000..998/5 0.000 p0]; 2 GT Override [800..2000/5 "
       "1.000 p1]; 3 GT Offset [-1000..998/5 0.000 p1]; 4 RING Override [800..2000/5 1.000 p2]; 5 RING Offset "
       "[-1000..998/5 0.000 p2]; 7 VSA Offset [-1000..998/5 0.000 p3]; 9 IOA Offset [-1000..998/5 0.000 p4]; 11 IOD "
       "Offset [-1000..998/5 0.000 p5]; "},
      {CpuPreset::kBroadwell, 36, 0, 0, false,
       "0 CPU Override [800..2000/5 1.000 p0]; 1 CPU Offset [-1000..998/5 0.000 p0]; 4 RING Override [800..2000/5 "
       "1.000 p2]; 5 RING Offset [-1000..998/5 0.000 p2]; 7 VSA Offset [-1000..998/5 0.000 p3]; 9 IOA Offset "
       "[-1000..998/5 0.000 p4]; 11 IOD Offset [-1000..998/5 0.000 p5]; "},
      {CpuPreset::kHaswellE, 36, 0, 0, true,
       "0 CPU Override [800..2000/1 1.000 p0]; 1 CPU Offset [-1000..998/1 0.000 p0]; 4 RING Override [800..2000/1 "
       "1.000 p2]; 5 RING Offset [-1000..998/1 0.000 p2]; 7 VSA Offset [-1000..998/1 0.000 p3]; "},
      {CpuPreset::kSkylake, 13, 0, 0, false,
       "0 Vcore Target Voltage [800..1500/1 1.200 p0]; 1 Vcore Offset Voltage [-500..500/1 0.000 p0]; 2 Vcore Target "
       "Voltage [800..2000/1 1.200 p0]; "},
      {CpuPreset::kKabyLake, 3, 0, 0, true,
       "0 Vcore Target Voltage [800..2000/1 1.200 p0]; 4 VGT Target Voltage [800..1500/1 1.000 p1]; 5 VGT Offset "
       "Voltage [-500..500/1 0.000 p1]; 6 VGT Target Voltage [800..1500/1 1.000 p1]; "},
      {CpuPreset::kSkylakeX, 7, 0, 0, false,
       "0 Vcore Target Voltage [1200..1500/1 1.200 p0]; 1 Vcore Offset Voltage [-500..300/1 0.000 p0]; 2 Vcore Target "
       "Voltage [1000..1500/1 1.000 p0]; 8 Vmesh Target Voltage [900..1400/1 1.200 p2]; 9 Vmesh Offset Voltage "
       "[-500..300/1 0.000 p2]; 10 Vmesh Target Voltage [900..1400/1 1.000 p2]; "},
      {CpuPreset::kSkylakeX, 9, 1, 0, false,
       "0 Vcore Target Voltage [1200..2000/1 1.200 p0]; 1 Vcore Offset Voltage [-500..500/1 0.000 p0]; 2 Vcore Target "
       "Voltage [1000..2000/1 1.000 p0]; 8 Vmesh Target Voltage [900..2000/1 1.200 p2]; 9 Vmesh Offset Voltage "
       "[-500..500/1 0.000 p2]; 10 Vmesh Target Voltage [900..2000/1 1.000 p2]; "},
      {CpuPreset::kSkylakeX, 8, 0, 0, false,
       "0 Vcore Target Voltage [1200..2000/1 1.200 p0]; 1 Vcore Offset Voltage [-500..500/1 0.000 p0]; 2 Vcore Target "
       "Voltage [1000..2000/1 1.000 p0]; 8 Vmesh Target Voltage [1200..2000/1 1.200 p2]; 9 Vmesh Offset Voltage "
       "[-500..500/1 0.000 p2]; 10 Vmesh Target Voltage [1000..2000/1 1.000 p2]; "},
      {CpuPreset::kKabyLakeX, 10, 0, 0, false,
       "0 Vcore Target Voltage [1200..1500/1 1.200 p0]; 1 Vcore Offset Voltage [-500..500/1 0.000 p0]; "},
      {CpuPreset::kKabyLakeX, 3, 0, 0, false, "0 Vcore Target Voltage [1200..1500/1 1.200 p0]; "},
      {CpuPreset::kCoffeeLake, 3, 0, 0, true,
       "0 Vcore Target Voltage [1200..1500/1 1.200 p0]; 1 Vcore Offset Voltage; 4 VGT Target Voltage [1200..1500/1 "
       "1.200 p1]; 5 VGT Offset Voltage [-500..300/1 0.000 p1]; 6 VGT Target Voltage [1000..1400/1 1.000 p1]; "},
      {CpuPreset::kCoffeeLake, 0, 1, 8, false,
       "0 Vcore Target Voltage [800..1720/1 1.200 p0]; 1 Vcore Offset Voltage [-500..500/1 0.000 p0]; "},
      {CpuPreset::kCoffeeLake, 1, 1, 6, false,
       "0 Vcore Target Voltage [800..1520/1 1.200 p0]; 1 Vcore Offset Voltage [-500..500/1 0.000 p0]; "},
      {CpuPreset::kCoffeeLake, 1, 0, 6, false,
       "0 Vcore Target Voltage [800..1500/1 1.200 p0]; 1 Vcore Offset Voltage [-500..300/1 0.000 p0]; "},
      {CpuPreset::kCoffeeLake, 6, 1, 0, true, ""},
      {CpuPreset::kSandyBridge, 36, 0, 0, true, ""},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(Text::Format("%s board %d oem %u", Tamber_Sim::CpuPresetName(c.preset), c.board, c.oem));
    // Each row starts from a fresh machine and fresh settings.
    TearDown();
    SetUp();
    Install(c.preset, Tamber_Sim::CpuPresetOptions().WithCores(c.cores));
    // Adds a device with the Intel PCI vendor id at bus 0, device 2, function 0 as the integrated
    // graphics.
    if (c.graphics) machine().pci().Add(0, 2, 0).SetVendorDevice(0x8086, 0x0412);
    // The fake SMBIOS supplies the board model and OEM flag that several ranges depend on.
    smbios_ = std::make_unique<FakeSmbios>(c.board, c.oem);
    group_ = std::make_unique<CPUGroup>(smbios_.get(), &settings_);
    IntelCPU& cpu = Intel();
    EXPECT_EQ(Describe(cpu), c.sensors);
    // Every control sensor is listed, with or without a control.
    for (const auto& sensor : cpu.GetVoltageControls()) {
      bool listed = false;
      for (auto* s : cpu.GetSensors()) listed = listed || s == sensor.get();
      EXPECT_TRUE(listed) << sensor->GetName();
    }
  }
}

TEST_F(ProcessorVoltageSensorsTest, ControlIdentifierAndTables) {
  Install(CpuPreset::kHaswell);
  MakeGroup();
  const auto& sensors = Intel().GetVoltageControls();
  const IControl& override_control = *sensors.at(0)->GetControl();
  // The control's identifier extends its sensor's with control/HaswellVoltage. Its saved mode and
  // value live under it.
  EXPECT_EQ(override_control.GetIdentifier().ToString(), "/intelcpu/0/control/0/control/HaswellVoltage");
  const auto& target = override_control.GetVoltageTable();
  // Codes are millivolts times 1.024, truncated. The 800 to 2000 mV target table in 5 mV steps has
  // 241 entries, with 800 mV giving 819 and 2000 mV giving 2048.
  ASSERT_EQ(target.size(), 241u);
  EXPECT_EQ(target.front().code, 819);
  EXPECT_EQ(target.back().millivolts, 2000);
  EXPECT_EQ(target.back().code, 2048);
  const auto& offset = sensors.at(1)->GetControl()->GetVoltageTable();
  // The offset table runs from -1000 to 995 mV, 400 entries, because 998 is not a multiple of 5.
  // -1000 mV is -1024, which is 0xFC00 in sixteen bits.
  ASSERT_EQ(offset.size(), 400u);
  EXPECT_EQ(offset.front().code, 0xFC00);
  EXPECT_EQ(offset.back().millivolts, 995);
}

// One HaswellVoltage on the IA-core plane of a simulated Skylake.
class HaswellVoltageTest : public CpuTest {
 protected:
  // Every test starts with a simulated Skylake whose mailbox is kept, and a built group.
  void SetUp() override {
    CpuTest::SetUp();
    mailbox_ = Install(CpuPreset::kSkylake);
    MakeGroup(3);
  }
  // Builds a control on the first voltage sensor with a 1 mV step. min, max and def are
  // millivolts, and mode is the mode code.
  std::unique_ptr<HaswellVoltage> Make(int32_t min, int32_t max, int32_t def, int32_t mode,
                                       bool fresh = true, VoltagePlane plane = kPlaneIaCores) {
    // Each control starts from nothing saved, unless the test saved something.
    for (const char* part : {"mode", "value"})
      if (fresh)
      settings_.Remove("/intelcpu/0/control/0/control/HaswellVoltage/" + std::string(part));
    return std::make_unique<HaswellVoltage>(*Intel().GetVoltageControls().at(0), &settings_, plane, min, max, 1, def,
                                            mode);
  }
  // The domain word the mailbox holds for a plane, where 0 is the IA cores.
  uint32_t Word(uint8_t plane = 0) { return mailbox_->DomainConfig(0, 0, plane); }
  std::string Saved(const IControl& c, const char* part) {
    // Reads a setting saved under the control's identifier, or "(none)" when it is absent.
    return settings_.GetString(Tamber_Hardware::Identifier(c.GetIdentifier(), {part}).ToString(), "(none)");
  }
  Tamber_Sim::OcMailbox* mailbox_ = nullptr;
};

struct EncodingCase {
  int32_t mode;
  float volts;
  uint32_t before;
  uint32_t after;
};

TEST_F(HaswellVoltageTest, WritesTheModesFieldAndOverrideBitKeepingTheRest) {
  // From these rows: bits 31:21 hold the 11-bit offset code, bit 20 is the override bit, bits 19:8
  // hold the 12-bit target code, and bits 7:0 are kept. Modes 3, 7, 9 and 12 set bit 20, while the
  // others leave it clear. For mode 5 at 0.998 V, 998 × 1.024 = 1021.95 truncates to 0x3FD, which
  // at bits 31:21 gives 0x7FA00000.
  const EncodingCase cases[] = {
      // Target 1.25 V = 1280 (0x500) in bits 19:8, bit 20 clear; ratio and
      // offset kept.
      {2, 1.25f, 0xFFF0002Bu, 0xFFE5002Bu},
      {3, 1.25f, 0x0000002Bu, 0x0015002Bu},
      {7, 1.0f, 0x00000000u, 0x00140000u},
      {8, 1.0f, 0x00100000u, 0x00040000u},
      // Offset -50 mV = -51 (0x7CD) in bits 31:21, bit 20 clear; target kept.
      {10, -0.05f, 0x0014CD2Bu, 0xF9A4CD2Bu},
      {9, -0.05f, 0x0004CD2Bu, 0xF9B4CD2Bu},
      {5, 0.998f, 0x00000000u, 0x7FA00000u},
      {6, -1.0f, 0x00100000u, 0x80000000u},
      {12, 1.2004f, 0x00000000u, 0x0014CC00u},  // 1200 mV = 1228
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(Text::Format("mode %d %.4f", c.mode, c.volts));
    // Whether the mode writes the target field decides which range the control is built with.
    const bool target = ProcessorModeFieldOf(c.mode)->target;
    auto control = target ? Make(800, 2000, 1200, c.mode) : Make(-1000, 998, 0, c.mode);
    mailbox_->SetDomainConfig(0, c.before);
    EXPECT_TRUE(control->SetSoftwareValue(c.volts));
    EXPECT_EQ(Word(), c.after) << std::hex << Word();
    EXPECT_EQ(control->GetControlMode(), c.mode);
    // A successful write also saves the mode.
    EXPECT_EQ(Saved(*control, "mode"), Text::Format("%d", c.mode));
  }
}

TEST_F(HaswellVoltageTest, RefusalsNeverReachTheMailbox) {
  auto control = Make(800, 2000, 1200, 8);
  mailbox_->SetDomainConfig(0, 0x00040000u);
  // The processor's own start-up may have used the mailbox already.
  const unsigned reads = mailbox_->Runs(kRead);
  const unsigned writes = mailbox_->Runs(kWrite);
  // The refused values: above 2000 mV, below 800 mV, and -0.1 V, which is below 800 mV and not the
  // zero that releases a target. Also just past 2000 mV, NaN, both infinities, and magnitudes no
  // code can hold.
  const float refused[] = {2.5f, 0.799f, -0.1f, 2.0006f, std::nanf(""), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 3e9f, -3e9f};
  for (float volts : refused) {
    SCOPED_TRACE(volts);
    EXPECT_FALSE(control->SetSoftwareValue(volts));
  }
  // Each refusal happens before any mailbox command, saved value or change to the word.
  EXPECT_EQ(mailbox_->Runs(kRead), reads);
  EXPECT_EQ(mailbox_->Runs(kWrite), writes);
  EXPECT_EQ(Saved(*control, "value"), "(none)");
  EXPECT_EQ(Word(), 0x00040000u);
}

TEST_F(HaswellVoltageTest, MailboxFailuresFailTheWriteAndRecordNothing) {
  auto control = Make(800, 2000, 1200, 8);
  mailbox_->SetDomainConfig(0, 0x00040000u);
  // Read commands answer unsupported, so no write command is ever run.
  mailbox_->ForceStatus(kRead, Tamber_Sim::OcMailbox::kStatusUnsupported, 2);
  EXPECT_FALSE(control->SetSoftwareValue(1.3f));
  EXPECT_EQ(mailbox_->Runs(kWrite), 0u);
  // A locked mailbox also fails the write.
  mailbox_->SetLocked(true);
  EXPECT_FALSE(control->SetSoftwareValue(1.3f));
  EXPECT_EQ(Word(), 0x00040000u);
  EXPECT_EQ(Saved(*control, "value"), "(none)");
  // The cached value stays at the 1200 mV default.
  EXPECT_FLOAT_EQ(control->GetValue(ValueSource::Cached), 1.2f);
}

TEST_F(HaswellVoltageTest, ZeroReleasesATargetAndCachesTheDefault) {
  auto control = Make(800, 2000, 1200, 8);
  // A mode-8 target with code 0x520 and bit 20 set.
  mailbox_->SetDomainConfig(0, 0x00152000u);
  EXPECT_TRUE(control->SetSoftwareValue(0.0f));
  // Writing 0 clears both the target field and bit 20. The saved value is 0.000, while the cached
  // value falls back to the default.
  EXPECT_EQ(Word(), 0x00000000u);
  EXPECT_EQ(Saved(*control, "value"), "0.000");
  EXPECT_FLOAT_EQ(control->GetValue(ValueSource::Cached), 1.2f);
}

TEST_F(HaswellVoltageTest, ReadBackSwitchesTheModeWithinItsPairInMemoryOnly) {
  auto control = Make(800, 2000, 1200, 8);
  // Saves mode 8 to settings.
  control->SetControlMode(8);  // saved
  mailbox_->SetDomainConfig(0, 0x00150000u);  // 1.25 V target, override set
  EXPECT_FLOAT_EQ(control->GetValue(ValueSource::Hardware), 1.25f);
  // Bit 20 set in hardware moves the mode to 7, its pair. This happens only in memory, so settings
  // still hold 8.
  EXPECT_EQ(control->GetControlMode(), 7);
  EXPECT_EQ(Saved(*control, "mode"), "8");
  control->GetValue(ValueSource::Settings);  // reloads the stored mode
  EXPECT_EQ(control->GetControlMode(), 8);

  // A code between table steps, or a failed read: the cached value.
  auto coarse = std::make_unique<HaswellVoltage>(*Intel().GetVoltageControls().at(0), &settings_, kPlaneGt, 800,
                                                 2000, 5, 1000, 16);
  mailbox_->SetDomainConfig(1, 0x00040100u);  // 1025 is 1001 mV: no 5 mV step
  // No table entry matches, so the cached default of 1000 mV comes back.
  EXPECT_FLOAT_EQ(coarse->GetValue(ValueSource::Hardware), 1.0f);
  mailbox_->ForceStatus(kRead, Tamber_Sim::OcMailbox::kStatusUnsupported, 1);
  // A forced unsupported read returns the cached 1.2 V.
  EXPECT_FLOAT_EQ(control->GetValue(ValueSource::Hardware), 1.2f);

  // An offset reads back sign-extended.
  auto offset = Make(-500, 500, 0, 10);
  // 0xF9A00000 holds 0x7CD at bits 31:21. Sign-extended from 11 bits that is -51, or -50 mV, and
  // bit 20 clear keeps mode 10.
  mailbox_->SetDomainConfig(0, 0xF9A00000u);
  EXPECT_FLOAT_EQ(offset->GetValue(ValueSource::Hardware), -0.05f);
  EXPECT_EQ(offset->GetControlMode(), 10);
}

TEST_F(HaswellVoltageTest, ASavedModeOutsideThePairIsAbsent) {
  const std::string key = "/intelcpu/0/control/0/control/HaswellVoltage/mode";
  // 12, 31 and 1 are outside this control's 7 and 8 pair, and x is not a number. Each falls back
  // to the default mode 8.
  for (const char* saved : {"12", "31", "1", "x"}) {
    settings_.SetString(key, saved);
    auto control = Make(800, 2000, 1200, 8, false);
    EXPECT_EQ(control->GetControlMode(), 8) << saved;
  }
  settings_.SetString(key, "7");
  auto control = Make(800, 2000, 1200, 8, false);
  // A saved 7 is inside the pair and is taken.
  EXPECT_EQ(control->GetControlMode(), 7);
  control->SetControlMode(12);  // not this control's pair
  EXPECT_EQ(control->GetControlMode(), 7);
  mailbox_->SetDomainConfig(0, 0);
  EXPECT_TRUE(control->SetSoftwareValue(1.0f));
  EXPECT_EQ(Word(), 0x00140000u);  // target with override, as mode 7 says
}

}  // namespace
}  // namespace Tamber::Testing

// The Intel processor's current limit and package power limits on the
// simulated presets: the register paths per microarchitecture, the Haswell-E
// copies, locks, and values that do not fit their fields.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hardware/cpu/intel_ratios_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware_CPU::IntelCPU;
using Tamber_Sim::AccessKind;
using Tamber_Sim::CpuPreset;

class IntelLimitsTest : public IntelRatiosTest {};

// Each case sets both places a current limit can come from, MSR 0x601 and the mailbox's
// current-limit word, to different values, so the expected result shows which one the preset
// reads.
TEST_F(IntelLimitsTest, CurrentLimitReadings) {
  struct Case {
    const char* name;
    CpuPreset preset;
    uint32_t msr_0x601;
    uint32_t mailbox_0x16;
    uint32_t milliamperes, locked;
  };
  // For MSR 0x601 the limit is in eighths of an ampere with bit 15 as the lock: Haswell's 0x8640
  // gives 0x640 = 1600 eighths = 200000 mA, locked, and Kaby Lake-X's 0x1FFF gives 8191 × 125 =
  // 1023875 mA. The mailbox word holds whole amperes with bit 15 as the lock: Skylake's 0x80C8
  // gives 200 A = 200000 mA, locked.
  const Case cases[] = {
      {"Skylake: the mailbox's whole amperes", CpuPreset::kSkylake, 0x0, 0x80C8, 200000, 1},
      {"Kaby Lake: the mailbox", CpuPreset::kKabyLake, 0x8640, 0x03FF, 1023000, 0},
      {"Haswell: eighths of an ampere in MSR 0x601", CpuPreset::kHaswell, 0x8640, 0x0, 200000, 1},
      {"Kaby Lake-X reads MSR 0x601", CpuPreset::kKabyLakeX, 0x1FFF, 0x80C8, 1023875, 0},
      {"Coffee Lake reads MSR 0x601", CpuPreset::kCoffeeLake, 0x0320, 0x80C8, 100000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntelCPU& cpu = Build(c.preset);
    Poke(0x601, c.msr_0x601);
    mailbox_->SetCurrentLimitWord(c.mailbox_0x16);
    // locked starts at 7, a value no read produces, so a reading that leaves it unwritten cannot
    // pass for 0 or 1.
    uint32_t milliamperes = 0, locked = 7;
    EXPECT_TRUE(cpu.GetCurrentLimit(&milliamperes, &locked));
    EXPECT_EQ(milliamperes, c.milliamperes);
    EXPECT_EQ(locked, c.locked);
    // MSR 0x601 is read first, on every processor.
    const auto reads = machine().log().Entries({AccessKind::kMsrRead});
    // Asserted rather than expected so that front() below is never taken from an empty list.
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front().target, 0x601u);
    // Resets group_ so the next case's Build starts from a fresh group.
    group_.reset();
  }
}

TEST_F(IntelLimitsTest, AFailedReadLeavesTheOutputsAlone) {
  IntelCPU& cpu = Build(CpuPreset::kSkylake);
  // kAlways makes the mailbox refuse command 0x16 on every call, not only the first.
  mailbox_->ForceStatus(0x16, Tamber_Sim::OcMailbox::kStatusUnsupported, Tamber_Sim::kAlways);
  // The outputs start at 11 to 14, values none of these reads would return here, so any write to
  // them on a failed read would show in the final comparison.
  uint32_t milliamperes = 11, locked = 12, watts = 13, enabled = 14;
  EXPECT_FALSE(cpu.GetCurrentLimit(&milliamperes, &locked));
  // With MSR 0x610 unreadable, both power-limit reads are expected to fail, since both limits come
  // from that one register.
  machine().faults().FailMsrRead(0x610);
  EXPECT_FALSE(cpu.GetPowerLimit1(&watts, &enabled));
  EXPECT_FALSE(cpu.GetPowerLimit2(&watts, &enabled));
  EXPECT_EQ((std::vector<uint32_t>{milliamperes, locked, watts, enabled}), (std::vector<uint32_t>{11, 12, 13, 14}));
}

TEST_F(IntelLimitsTest, PowerLimitReadings) {
  // Recorded on a real Core i7-8700K: 0x001E82F8005A82F8, power unit 3.
  IntelCPU& cpu = Build(CpuPreset::kCoffeeLake);
  uint32_t watts = 0, enabled = 0;
  // Power limit 1 is bits 14:0 of the low word, 0x2F8 = 760 units; at power unit 3 a unit is 1/8
  // W, so 760 / 8 = 95 W. Bit 15 is set, so enabled is 1.
  EXPECT_TRUE(cpu.GetPowerLimit1(&watts, &enabled));
  EXPECT_EQ(watts, 95u);
  EXPECT_EQ(enabled, 1u);
  // Power limit 2 comes from the high word. Its bits 46:32 are 0x1450, and 0x1450 >> 3 is 648 W.
  // Bit 47 is clear, so enabled reads 0. The low word 0x00FF8000 does not enter this reading.
  Poke(0x610, 0x0000145000FF8000ull);
  EXPECT_TRUE(cpu.GetPowerLimit2(&watts, &enabled));
  EXPECT_EQ(watts, 0x1450u >> 3);
  EXPECT_EQ(enabled, 0u);
}

// setup runs after Build and before the log is cleared, so its pokes never appear among the
// compared writes. writes lists every expected access, in order, in the text form Writes()
// returns.
struct SetCase {
  const char* name;
  CpuPreset preset;
  std::function<void(IntelRatiosTest&)> setup;
  std::function<bool(IntelCPU&)> operation;
  bool result;
  std::vector<std::string> writes;
};

TEST_F(IntelLimitsTest, SettingLimitsByMicroarchitecture) {
  // Each maker returns a setup that presets the register, so a case can check that the write keeps
  // the bits outside its field.
  auto msr601 = [](uint64_t value) { return [value](IntelRatiosTest& t) { t.Poke(0x601, value); }; };
  auto msr610 = [](uint64_t value) { return [value](IntelRatiosTest& t) { t.Poke(0x610, value); }; };
  auto none = [](IntelRatiosTest&) {};
  // Haswell's 1023875 mA is 8191 = 0x1FFF eighths, which fills bits 12:0 and keeps the upper
  // 0x10141400 word. 1024000 mA would need 8192 and is refused with nothing written. At unit 3,
  // 4095 W is 32760 = 0x7FF8; the enable bit 15 makes this 0xFFF8, and bits 23:16 (0x5A) stay.
  // Disabling power limit 2 at 100 W writes 800 = 0x320 with bit 47 clear. The locked Skylake
  // mailbox case still writes 100 A but returns false.
  const SetCase cases[] = {
      {"Haswell: the largest current fills bits 12:0", CpuPreset::kHaswell, msr601(0x0010141400000000),
       [](IntelCPU& c) { return c.SetCurrentLimit(1023875); }, true, {"msr 601=10141400001FFF"}},
      {"Haswell: 1024000 mA does not fit", CpuPreset::kHaswell, none,
       [](IntelCPU& c) { return c.SetCurrentLimit(1024000); }, false, {}},
      {"Haswell: a huge request does not wrap", CpuPreset::kHaswell, none,
       [](IntelCPU& c) { return c.SetCurrentLimit(0x20000000); }, false, {}},
      {"Haswell: a locked current limit", CpuPreset::kHaswell, msr601(0x8640),
       [](IntelCPU& c) { return c.SetCurrentLimit(100000); }, false, {}},
      {"Haswell-E: the current limit and its copy at 0xF8", CpuPreset::kHaswellE, msr601(0x1F40),
       [](IntelCPU& c) { return c.SetCurrentLimit(200000); }, true, {"msr 601=640", "pci FFF0:F8=640"}},
      {"Kaby Lake-X writes its current limit through the mailbox", CpuPreset::kKabyLakeX, none,
       [](IntelCPU& c) { return c.SetCurrentLimit(1023875); }, true, {"mb 17/0 r=255 cpu0"}},
      {"Skylake: 1024000 mA does not fit the mailbox", CpuPreset::kSkylake, none,
       [](IntelCPU& c) { return c.SetCurrentLimit(1024000); }, false, {}},
      {"Skylake: a locked mailbox current limit", CpuPreset::kSkylake,
       [](IntelRatiosTest& t) { t.mailbox_->SetCurrentLimitWord(0x80C8); },
       [](IntelCPU& c) { return c.SetCurrentLimit(100000); }, false, {"mb 17/0 r=100 cpu0"}},
      {"power limit 1 at its largest, unit 3", CpuPreset::kCoffeeLake, msr610(0x001E82F8005A82F8),
       [](IntelCPU& c) { return c.SetPowerLimit1(4095, 1); }, true, {"msr 610=1E82F8005AFFF8"}},
      {"power limit 2 disabled", CpuPreset::kCoffeeLake, msr610(0x001E82F8005A82F8),
       [](IntelCPU& c) { return c.SetPowerLimit2(100, 0); }, true, {"msr 610=1E0320005A82F8"}},
      {"4096 W does not fit", CpuPreset::kCoffeeLake, none, [](IntelCPU& c) { return c.SetPowerLimit1(4096, 1); },
       false, {}},
      {"a huge power limit does not wrap", CpuPreset::kCoffeeLake, none,
       [](IntelCPU& c) { return c.SetPowerLimit2(0x20000000, 1); }, false, {}},
      {"a locked power limit", CpuPreset::kCoffeeLake, msr610(0x801E82F8005A82F8),
       [](IntelCPU& c) { return c.SetPowerLimit1(100, 1); }, false, {}},
      {"Haswell-E: power limit 2 and its copy at 0xEC", CpuPreset::kHaswellE, none,
       [](IntelCPU& c) { return c.SetPowerLimit2(200, 1); }, true,
       {"msr 610=786400014EA82", "pci FFF0:EC=78640"}},
      {"Haswell-E: a refused copy fails the operation", CpuPreset::kHaswellE,
       [](IntelRatiosTest& t) { t.machine().faults().FailPciWrite(0xFFF0, 0xE8); },
       [](IntelCPU& c) { return c.SetPowerLimit1(100, 1); }, false,
       {"msr 610=7FFD000148320", "pci FFF0:E8=148320 failed"}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    IntelCPU& cpu = Build(c.preset);
    c.setup(*this);
    // Clearing here leaves only the operation's own accesses in Writes().
    machine().log().Clear();
    EXPECT_EQ(c.operation(cpu), c.result);
    EXPECT_EQ(Writes(), c.writes);
    group_.reset();
    // Clears the faults so that a refused Haswell-E PCI copy does not carry over into the next
    // case.
    machine().faults().Clear();
  }
}

}  // namespace
}  // namespace Tamber::Testing

// The GPIO voltage control against a simulated Super I/O: the level bit of
// logical device 6, the other bits kept, the level the table shows written,
// the requested value stored, and nothing done without the ISA-bus mutex.
#include "board/controls/siogpio_control.h"

#include <gtest/gtest.h>

#include "sim/superio/gpio_dimm_rail.h"
#include "sim/superio/superio_chip.h"
#include "tests/board/controls/control_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ValueSource;
using Tamber_Hardware_LPC::SIOGPIO;
using Tamber_Hardware_LPC::SuperIOConfig;
using Tamber_Hardware_LPC::SuperIOPorts;

class SiogpioTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    chip_ = &Tamber_Sim::AttachSuperIOChip(machine(), 0x2E, 0x10, 0x05);
    chip_->SetRecording(true);
    // The other bits of 0xF1 start as 0x25 so that every write can be checked to keep them. Bit 7
    // carries the level: 0xA5 is 1.25 V and 0x25 is 1.35 V.
    chip_->state().gpio[0xF1] = 0x25;  // other pins of the register
  }
  // The default config points at ports 0x2E/0x2F. A default-constructed SuperIOConfig, used below,
  // names no chip.
  SIOGPIO Make(SuperIOConfig config = SuperIOConfig(SuperIOPorts{0x2E, 0x2F})) {
    return SIOGPIO(sensor(), &settings_, config);
  }
  int Rail() const { return Millivolts(Tamber_Sim::GpioDimmRailVolts(*chip_)); }
  uint8_t F1() const { return chip_->state().gpio[0xF1]; }
  Tamber_Sim::SuperIOChip* chip_ = nullptr;
};

TEST_F(SiogpioTest, WritesTheLevelTheTableShowsAndStoresWhatWasAsked) {
  SIOGPIO control = Make();
  struct Case {
    float volts;
    bool result;
    uint8_t f1;
    int rail_mv;
    const char* saved;
    float cached;
  };
  // The rows run in order on one control, so each refusal leaves what the row before wrote. 1.30 V
  // is written as the 1.25 V level but stored as asked. 1.2496 V rounds to 1250 mV before it is
  // stored.
  const Case cases[] = {
      {1.35f, true, 0x25, 1350, "1.350", 1.35f},
      {1.25f, true, 0xA5, 1250, "1.250", 1.25f},
      {1.30f, true, 0xA5, 1250, "1.300", 1.30f},  // below 1.35: the 1.25 V entry
      {1.349f, true, 0xA5, 1250, "1.349", 1.349f},
      {1.35f, true, 0x25, 1350, "1.350", 1.35f},
      {1.2496f, true, 0xA5, 1250, "1.250", 1.25f},  // 1250 mV after rounding; the cache holds 1.25
      {1.20f, false, 0xA5, 1250, "1.250", 1.25f},
      {1.40f, false, 0xA5, 1250, "1.250", 1.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volts);
    EXPECT_EQ(control.SetSoftwareValue(c.volts), c.result);
    EXPECT_EQ(F1(), c.f1);
    EXPECT_EQ(Rail(), c.rail_mv);
    EXPECT_EQ(Saved(control, "value"), c.saved);
    EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Cached), c.cached);
    EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), c.rail_mv / 1000.0f);
    // After every row, accepted or refused, the chip must be out of configuration mode.
    EXPECT_FALSE(chip_->in_config_mode());
  }
  EXPECT_EQ(control.GetControlMode(), 1);
  // Each entry into configuration mode must be matched by an exit.
  EXPECT_EQ(chip_->entries(), chip_->exits());
}

TEST_F(SiogpioTest, DefaultSetsTheLowLevel) {
  SIOGPIO control = Make();
  ASSERT_TRUE(control.SetSoftwareValue(1.35f));
  ASSERT_TRUE(control.SetDefault());
  EXPECT_EQ(F1(), 0xA5);
  EXPECT_EQ(control.GetControlMode(), 1);
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Cached), 1.25f);
}

TEST_F(SiogpioTest, WithoutTheMutexOrAChipNothingIsWrittenOrStored) {
  SIOGPIO none = Make(SuperIOConfig());
  EXPECT_FALSE(none.SetSoftwareValue(1.35f));
  // With the ISA-bus mutex held elsewhere, the chip must see no GPIO write and no entry into
  // configuration mode, and nothing may be stored.
  machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName);
  SIOGPIO control = Make();
  EXPECT_FALSE(control.SetSoftwareValue(1.35f));
  EXPECT_EQ(chip_->gpio_writes().size(), 0u);
  EXPECT_EQ(chip_->entries(), 0u);
  EXPECT_EQ(Saved(control, "value"), "(none)");
  // The read-back falls back to the stored value.
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.25f);
}

TEST_F(SiogpioTest, AFailedRegisterWriteStillLeavesConfigurationMode) {
  SIOGPIO control = Make();
  // Failing the write to data port 0x2F still requires the exit sequence to run. 0xF1 keeps its
  // original 0x25.
  machine().faults().FailPortWrite(0x2F);
  EXPECT_FALSE(control.SetSoftwareValue(1.35f));
  EXPECT_FALSE(chip_->in_config_mode());
  EXPECT_EQ(F1(), 0x25 | 0x00);
  EXPECT_EQ(Saved(control, "value"), "(none)");
}

}  // namespace
}  // namespace Tamber::Testing

// The IR3563A with its range pin on the simulated Super I/O, and the
// IR3567A: register writes, the rail, the order of the range switch, the
// failures undone and the read-backs.
#include "board/controls/ir356x_controls.h"

#include <vector>

#include <gtest/gtest.h>

#include "hardware/driver/ring0.h"
#include "sim/regulators/ir_vid_regulator.h"
#include "sim/superio/superio_chip.h"
#include "tests/board/controls/control_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ValueSource;
using namespace Tamber_Hardware_LPC;
using Tamber_Sim::IrVidRegulator;
using Tamber_Sim::SuperIOChip;

constexpr uint8_t kAddress = 0x50;
constexpr uint8_t kPinBit = 0x04;  // selector 42

class Ir3563aTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    IR3563A::ResetRangeState();
    superio_ = &Tamber_Sim::AttachSuperIOChip(machine(), 0x2E, 0x10, 0x05);
    chip_ = &host().AttachSlave<IrVidRegulator>(kAddress, Tamber_Sim::kIr3563aLoop, Tamber_Sim::kIr3563aLoop, false);
    chip_->SetRecording(true);
    chip_->SetProcessorVid(1.6);
    // The board multiplies the output by 1.25 while the pin is driven low.
    chip_->SetOutputMultiplier([this] {
      const auto& gpio = superio_->state().gpio;
      return (gpio[0xB0] & kPinBit) && !(gpio[0xB1] & kPinBit) ? 1.25 : 1.0;
    });
    machine().log().Clear();
  }
  void TearDown() override {
    IR3563A::ResetRangeState();
    ControlTest::TearDown();
  }

  IR3563A Make(SuperIOConfig config = SuperIOConfig(SuperIOPorts{0x2E, 0x2F})) {
    return IR3563A(sensor(), &settings_, kAddress, 1700, 42, config);
  }

  // The order of the VID writes and pin-level writes since the log was
  // cleared: "VID" for an SMBus write of 0x6A, "PIN" for a write of 0xB1.
  std::string Order() {
    std::string order;
    const uint16_t base = Tamber_Sim::kDefaultSmbusBase;
    bool smbus_write = false, pin_selected = false;
    for (const auto& a : machine().log().Entries({Tamber_Sim::AccessKind::kPortWrite})) {
      if (a.target == base + 4u) smbus_write = a.value == kAddress;
      if (a.target == base + 3u && smbus_write && a.value == 0x6A) order += order.empty() ? "VID" : " VID";
      if (a.target == 0x2E) pin_selected = a.value == 0xB1;
      if (a.target == 0x2F && pin_selected) order += order.empty() ? "PIN" : " PIN";
    }
    machine().log().Clear();
    return order;
  }
  int Rail() { return Millivolts(chip_->RailVolts(1)); }

  SuperIOChip* superio_ = nullptr;
  IrVidRegulator* chip_ = nullptr;
};

TEST_F(Ir3563aTest, SwitchesTheRangePinOnlyWhenTheRangeChangesAndInTheSafeOrder) {
  IR3563A control = Make();
  struct Step {
    float volts;
    const char* writes;
    const char* order;
    int rail_mv;
  };
  const Step steps[] = {
      {1.8f, "E4=00 6A=83", "PIN VID", 1800},  // the first write drives the pin
      {1.7f, "E4=00 6A=79", "VID", 1700},
      {2.5f, "E4=00 6A=97", "VID PIN", 2500},  // up: VID first
      {3.05f, "E4=00 6A=C3", "VID", 3050},
      {2.3f, "E4=00 6A=B5", "PIN VID", 2300},  // down: pin first
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.volts);
    chip_->ClearWrites();
    EXPECT_TRUE(control.SetSoftwareValue(s.volts));
    EXPECT_EQ(Writes(*chip_), s.writes);
    EXPECT_EQ(Order(), s.order);
    EXPECT_EQ(Rail(), s.rail_mv);
    EXPECT_EQ(IR3563A::HighRangeRecorded(), s.volts > 2.3f);
    EXPECT_FALSE(superio_->in_config_mode());
  }
  EXPECT_EQ(superio_->state().gpio[0xB0] & kPinBit, kPinBit);
  EXPECT_EQ(superio_->entries(), 3u);
  EXPECT_EQ(superio_->exits(), 3u);

  chip_->ClearWrites();
  EXPECT_FALSE(control.SetSoftwareValue(3.1f));
  EXPECT_EQ(Writes(*chip_), "");
  EXPECT_EQ(Rail(), 2300);
}

TEST_F(Ir3563aTest, ReadBackTellsTheRangesApartByThePin) {
  IR3563A control = Make();
  EXPECT_EQ(control.GetVoltageTable().size(), 142u);
  chip_->SetByte(0x6A, 0x87);
  superio_->state().gpio[0xB1] = 0x00;
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 2.301f);
  superio_->state().gpio[0xB1] = kPinBit;
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.84f);
  EXPECT_FALSE(superio_->in_config_mode());
  // Without the pin: the cached value.
  IR3563A without = Make(SuperIOConfig());
  EXPECT_FLOAT_EQ(without.GetValue(ValueSource::Hardware), 1.7f);
}

TEST_F(Ir3563aTest, ARangeSwitchThatCannotHaveTheSuperIOWritesNothing) {
  IR3563A without = Make(SuperIOConfig());
  EXPECT_FALSE(without.SetSoftwareValue(2.5f));
  machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName);
  IR3563A control = Make();
  EXPECT_FALSE(control.SetSoftwareValue(2.5f));
  EXPECT_EQ(Writes(*chip_), "");
  EXPECT_EQ(Rail(), 1600);
  EXPECT_FALSE(IR3563A::HighRangeRecorded());
}

TEST_F(Ir3563aTest, AFailedPinWriteUndoesTheVid) {
  IR3563A control = Make();
  ASSERT_TRUE(control.SetSoftwareValue(1.8f));
  chip_->ClearWrites();
  // Going up: the VID is written, the pin refuses, the VID goes back.
  machine().faults().FailPortWrite(0x2F);
  EXPECT_FALSE(control.SetSoftwareValue(2.5f));
  EXPECT_EQ(Writes(*chip_), "E4=00 6A=97 6A=83");
  EXPECT_EQ(Rail(), 1800);
  EXPECT_FALSE(IR3563A::HighRangeRecorded());
  EXPECT_EQ(Saved(control, "value"), "1.800");
}

TEST_F(Ir3563aTest, AFailedVidWriteAfterThePinPutsThePinBack) {
  IR3563A control = Make();
  ASSERT_TRUE(control.SetSoftwareValue(2.5f));
  chip_->ClearWrites();
  chip_->FailNoAck(0x6A, 1);  // the old code's read
  EXPECT_FALSE(control.SetSoftwareValue(1.8f));
  EXPECT_EQ(Rail(), 2500);
  chip_->FailNthTransaction(4);  // E4 read, E4 write, 0x6A read, 0x6A write
  EXPECT_FALSE(control.SetSoftwareValue(1.8f));
  EXPECT_EQ(Rail(), 2500);
  EXPECT_TRUE(IR3563A::HighRangeRecorded());
}

// Every way a write can fail once bit 0 of 0xE4 has been cleared: the bit
// goes back, so the rail follows the processor's VID (1.6 V) again,
// whatever became of the pin and whether or not the write was the first.
TEST_F(Ir3563aTest, EveryFailedWriteHandsTheRailBackToTheProcessor) {
  enum Fault { kVidRefused, kOldCodeUnread, kPinRefused, kVidRefusedAndPinStuck };
  struct Case {
    const char* name;
    std::vector<float> before;  // successful writes first
    float volts;
    Fault fault;
    bool high_range;  // recorded afterwards
  };
  const Case cases[] = {
      {"same range, VID refused", {1.8f}, 1.7f, kVidRefused, false},
      {"first, low, old code unread", {}, 1.8f, kOldCodeUnread, false},
      {"first, low, pin refused", {}, 1.8f, kPinRefused, false},
      {"first, low, VID refused after the pin", {}, 1.8f, kVidRefused, false},
      {"first, high, old code unread", {}, 2.5f, kOldCodeUnread, false},
      {"first, high, VID refused", {}, 2.5f, kVidRefused, false},
      {"first, high, pin refused", {}, 2.5f, kPinRefused, false},
      {"up, old code unread", {1.8f}, 2.5f, kOldCodeUnread, false},
      {"up, VID refused", {1.8f}, 2.5f, kVidRefused, false},
      {"up, pin refused", {1.8f}, 2.5f, kPinRefused, false},
      {"down, old code unread", {2.5f}, 1.8f, kOldCodeUnread, true},
      {"down, pin refused", {2.5f}, 1.8f, kPinRefused, true},
      {"down, VID refused, pin put back", {2.5f}, 1.8f, kVidRefused, true},
      {"down, VID refused, pin not put back", {2.5f}, 1.8f, kVidRefusedAndPinStuck, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    IR3563A control = Make();
    for (float volts : c.before) ASSERT_TRUE(control.SetSoftwareValue(volts));
    chip_->SetByte(0xE4, 0x01);  // the processor has the rail again
    const bool pin_moves = IR3563A::HighRangeRecorded() != (c.volts > 2.3f) || c.before.empty();
    switch (c.fault) {
      case kOldCodeUnread:
        ASSERT_TRUE(pin_moves);
        chip_->FailNoAck(0x6A, 1);
        break;
      case kVidRefused:
        // 0xE4 read and written, then (when the pin moves) the old code read.
        chip_->FailNthTransaction(pin_moves ? 4 : 3);
        break;
      case kPinRefused:
        machine().faults().FailPortWrite(0x2F);
        break;
      case kVidRefusedAndPinStuck:
        chip_->FailNthTransaction(4);
        // The pin goes to the low range (three data writes: the device, 0xB0,
        // 0xB1); every later write is refused.
        machine().faults().FailPortWrite(0x2F, Tamber_Sim::kAlways, 3);
        break;
    }
    EXPECT_FALSE(control.SetSoftwareValue(c.volts));
    machine().faults().Clear();
    EXPECT_EQ(chip_->GetByte(0xE4), 0x01);
    EXPECT_EQ(Rail(), 1600);
    EXPECT_EQ(IR3563A::HighRangeRecorded(), c.high_range);
    EXPECT_FALSE(superio_->in_config_mode());
  }
}

TEST_F(ControlTest, IR3567ALowAndHighRegisters) {
  auto& chip = host().AttachSlave<IrVidRegulator>(IR3567A::kAddress, Tamber_Sim::Ir3567aLoop(255),
                                                  Tamber_Sim::Ir3567aLoop(285));
  chip.SetRecording(true);
  chip.SetProcessorVid(1.0);
  IR3567A control(sensor(), &settings_, 1200, 255, 1);
  ASSERT_EQ(control.GetVoltageTable().size(), 219u);
  EXPECT_EQ(control.GetVoltageTable().front().code, 0x0081);
  EXPECT_EQ(control.GetVoltageTable().back().code, 0x5CFF);
  const auto rail = [&] { return chip.RailVolts(1); };
  RunWriteCases(control, chip, rail,
                {
                    {0.85f, "", -1, false},
                    {1.2f, "E4=00 6A=BD 8D=00", 1200, true},
                    {1.535f, "E4=00 6A=FF 8D=01", 1535, true},
                    {1.991f, "", -1, false},
                });
  chip.SetByte(0x6A, 0xFF);
  chip.SetByte(0x8D, 0x5C);
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.99f);

  // Loop 2 from its own base; a refused high register undoes the low one.
  IR3567A loop2(sensor(), &settings_, 1050, 285, 2);
  chip.SetByte(0x6C, 0x80);  // 925 mV
  chip.ClearWrites();
  chip.FailNoAck(0x8E, 1);
  EXPECT_FALSE(loop2.SetSoftwareValue(1.1f));
  EXPECT_EQ(Writes(chip), "E4=00 6C=A3 6C=80");
  EXPECT_EQ(Millivolts(chip.RailVolts(2)), 925);
  EXPECT_TRUE(loop2.SetSoftwareValue(1.1f));
  EXPECT_EQ(Millivolts(chip.RailVolts(2)), 1100);
}

}  // namespace
}  // namespace Tamber::Testing

/*
 * Tests the simulated Super I/O chip through its index port (offset 0) and data port (offset 1):
 * configuration registers answer only after the entry key has been written twice and read 0xFF
 * otherwise, logical devices are chosen through register 0x07, and an embedded-controller window
 * reachable outside configuration mode exposes its RAM. The same file checks how two sensor
 * monitor models turn physical voltages and fan speeds into register values.
 */
#include "sim/superio/superio_chip.h"

#include <gtest/gtest.h>

#include "sim/smbus/sensor_monitors.h"

namespace Tamber_Sim {
namespace {

TEST(SuperIOChip, AnswersOnlyInConfigurationMode) {
  SuperIOChip chip;
  chip.state().chip_id = 0x10;
  chip.state().revision = 0x05;

  chip.Write(0, 0x20);
  // Outside configuration mode reads float to 0xFF.
  EXPECT_EQ(chip.Read(1), 0xFF);
  chip.Write(0, 0x87);  // one key is not enough
  chip.Write(0, 0x20);
  EXPECT_EQ(chip.Read(1), 0xFF);

  chip.Write(0, 0x87);
  chip.Write(0, 0x87);
  EXPECT_TRUE(chip.in_config_mode());
  chip.Write(0, 0x20);
  EXPECT_EQ(chip.Read(1), 0x10);
  chip.Write(0, 0x24);
  EXPECT_EQ(chip.Read(1), 0x34);

  chip.Write(0, 0xAA);
  EXPECT_FALSE(chip.in_config_mode());
  chip.Write(0, 0x21);
  EXPECT_EQ(chip.Read(1), 0xFF);
  // The lone key byte earlier did not count as an entry.
  EXPECT_EQ(chip.entries(), 1u);
  EXPECT_EQ(chip.exits(), 1u);
}

TEST(SuperIOChip, LogicalDevicesAndTheGpioWriteLog) {
  SuperIOChip chip;
  chip.SetRecording(true);
  chip.state().base = 0x0295;
  chip.ChangeBaseAfterFirstRead(0x0A00);
  chip.Write(0, 0x87);
  chip.Write(0, 0x87);
  const auto read = [&](uint8_t reg) {
    chip.Write(0, reg);
    return chip.Read(1);
  };

  chip.Write(0, 0x07);
  // Register 0x07 selects logical device 4; 0x60 and 0x61 then give its base's high and low byte,
  // 0x02 and 0x95 for 0x0295.
  chip.Write(1, 0x04);
  EXPECT_EQ(read(0x60), 0x02);
  EXPECT_EQ(read(0x61), 0x95);
  EXPECT_EQ(read(0x60), 0x0A);  // changed once the low register was read
  EXPECT_EQ(read(0x61), 0x00);
  EXPECT_EQ(read(0xA2), 0xFF);  // not a register of device 4

  chip.Write(0, 0x07);
  chip.Write(1, 0x06);
  chip.Write(0, 0xB2);
  chip.Write(1, 0x08);
  chip.Write(0, 0x30);  // not a GPIO register: not stored, not logged
  chip.Write(1, 0x01);
  EXPECT_EQ(read(0xB2), 0x08);
  // Only the GPIO register write is logged.
  EXPECT_EQ(chip.gpio_writes(), (std::vector<SuperIOChip::GpioWrite>{{0xB2, 0x08}}));
}

TEST(SuperIOChip, EmbeddedControllerWindowWorksOutsideConfigurationMode) {
  SuperIOChip chip;
  chip.EnableEmbeddedController();
  chip.SetEcVoltage(0, 1.2);
  // Writes value to window register reg, using chip registers 0x2E and 0x2F as the window's index
  // and data.
  const auto select = [&](uint8_t reg, uint8_t value) {
    chip.Write(0, 0x2E);
    chip.Write(1, reg);
    chip.Write(0, 0x2F);
    chip.Write(1, value);
  };
  const auto ram = [&](uint8_t offset) {
    // Two selects set the RAM address from 0xC4 and the offset, then window register 0x12 reads
    // the byte there.
    select(0x11, 0xC4);
    select(0x10, offset);
    chip.Write(0, 0x2E);
    chip.Write(1, 0x12);
    chip.Write(0, 0x2F);
    return chip.Read(1);
  };
  EXPECT_EQ(ram(0x00), 0x42);
  EXPECT_EQ(ram(0x01), 0x38);
  // 1200 is 0x04B0, stored low byte first at 0x50.
  EXPECT_EQ(ram(0x50), 0xB0);  // 1200 mV
  EXPECT_EQ(ram(0x51), 0x04);
  EXPECT_FALSE(chip.in_config_mode());
}

TEST(FintekMonitor, EncodesPhysicalInputs) {
  FintekMonitor monitor;
  monitor.SetVoltage(0, 1.2);
  monitor.SetVoltage(1, 5.0);
  monitor.SetFanRpm(0, 1000.0);
  monitor.SetFanRpm(1, 0.0);
  monitor.SetFanRpm(2, 100.0);  // slower than the counter reaches
  // At 8 mV a count 1.2 V is 150; 5.0 V would be 625 and stops at 255.
  EXPECT_EQ(monitor.Register(0x20), 150);
  EXPECT_EQ(monitor.Register(0x21), 255);
  // 1000 rpm gives 1500 counts, read as high byte then low byte.
  EXPECT_EQ(monitor.Register(0xA0) << 8 | monitor.Register(0xA1), 1500);
  // A stopped fan and one slower than the counter reaches both read the 12-bit limit 0xFFF.
  EXPECT_EQ(monitor.Register(0xB0) << 8 | monitor.Register(0xB1), 0xFFF);
  EXPECT_EQ(monitor.Register(0xC0) << 8 | monitor.Register(0xC1), 0xFFF);
}

TEST(Nct7802yChip, HighReadsLatchTheLowBitsAndBank1AnswersZero) {
  Nct7802yChip chip;
  chip.SetVoltage(1, 1.202);  // 601 counts of 2 mV
  uint8_t value = 0;
  ASSERT_EQ(chip.ReadByte(0x0A, value), SmbusResponse::kAck);
  // The high register holds the top 8 bits of 601, and the low register keeps the remaining 2 in
  // bits 7..6: 150 and 0x40.
  EXPECT_EQ(value, 601 >> 2);
  ASSERT_EQ(chip.ReadByte(0x0F, value), SmbusResponse::kAck);
  EXPECT_EQ(value, (601 & 3) << 6);

  chip.SetFanRpm(0, 1005.0);  // 1343 counts
  ASSERT_EQ(chip.ReadByte(0x10, value), SmbusResponse::kAck);
  // For 1343 the high register gives 41, and the low register its 5 low bits in bits 7..3.
  EXPECT_EQ(value, 1343 >> 5);
  ASSERT_EQ(chip.ReadByte(0x13, value), SmbusResponse::kAck);
  EXPECT_EQ(value, (1343 & 0x1F) << 3);

  // Register 0x00 selects bank 1, where register 0x0A reads 0.
  ASSERT_EQ(chip.WriteByte(0x00, 0x01), SmbusResponse::kAck);
  ASSERT_EQ(chip.ReadByte(0x0A, value), SmbusResponse::kAck);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(chip.ReadByte(0xFE, value), SmbusResponse::kAck);
  EXPECT_EQ(value, 0xC3);
}

}  // namespace
}  // namespace Tamber_Sim

// The chips' conversions against the worked values the chips are specified
// with: each row is the raw register content and the reading it must give.
#include <cstdint>

#include <gtest/gtest.h>

#include "board/lpc/f718xx.h"
#include "board/lpc/smbus_monitors.h"

namespace Tamber_Hardware_LPC {
namespace {

TEST(FintekConversion, Voltages) {
  struct Case { uint8_t count; float volts; };
  for (const Case& c : {Case{0, 0.008f}, Case{1, 0.008f}, Case{150, 1.2f}, Case{255, 2.04f}})
    EXPECT_FLOAT_EQ(FintekVoltage(c.count), c.volts) << "count " << int{c.count};
}

TEST(FintekConversion, Temperatures) {
  struct Case { uint8_t value; float degrees; };
  for (const Case& c : {Case{0, 0.0f}, Case{1, 1.0f}, Case{45, 45.0f}, Case{126, 126.0f}, Case{127, 0.0f},
                        Case{255, 0.0f}})
    EXPECT_EQ(FintekTemperature(c.value), c.degrees) << "value " << int{c.value};
}

TEST(FintekConversion, F71858TemperatureModes) {
  struct Case { uint8_t mode; uint8_t high; uint8_t low; float degrees; };
  const Case cases[] = {
      {2, 0xFF, 0x00, -1.0f},    // mode 2: bit 7 of the high byte is the sign
      {0, 0xFF, 0x00, 255.0f},   // modes 0 and 1 have no sign
      {1, 0x2D, 0x80, 45.5f},    // low bits 7:5 are eighths of a degree
      {1, 0x40, 0xE0, 64.875f},
      {3, 0xFF, 0x01, -1.0f},    // mode 3: bit 0 of the low byte is the sign
      {3, 0x7F, 0x00, 127.0f},
      {2, 0xBB, 0x00, 0.0f},     // high bytes 0xBB and 0xCC are no reading
      {0, 0xCC, 0xE0, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(F71858Temperature(c.mode, c.high, c.low), c.degrees)
        << "mode " << int{c.mode} << " high " << int{c.high} << " low " << int{c.low};
}

TEST(FintekConversion, FanCounts) {
  struct Case { uint32_t count; float rpm; };
  for (const Case& c : {Case{0, 0.0f}, Case{1, 1500000.0f}, Case{1500, 1000.0f}, Case{4094, 1500000.0f / 4094.0f},
                        Case{0xFFF, 0.0f}, Case{0xFFFF, 0.0f}})
    EXPECT_EQ(FintekFanRpm(c.count), c.rpm) << "count " << c.count;
}

TEST(SmbusMonitorConversion, BoardMonitorWholeMillivoltsFirst) {
  struct Case { uint16_t counts; float volts; };
  // 1023 counts are 3296 whole millivolts (not 3.2968 V).
  for (const Case& c : {Case{0, 0.0f}, Case{1, 0.003f}, Case{512, 1.65f}, Case{1023, 3.296f}})
    EXPECT_EQ(BoardMonitorVoltage(c.counts), c.volts) << "counts " << c.counts;
}

TEST(SmbusMonitorConversion, Lpc1224Millivolts) {
  EXPECT_EQ(MillivoltVoltage(0x03E8), 1.0f);
  EXPECT_EQ(MillivoltVoltage(1200), 1.2f);
}

TEST(SmbusMonitorConversion, Nct7802yVoltages) {
  struct Case { size_t input; uint8_t high; uint8_t low; float volts; };
  const Case cases[] = {
      {0, 0xFF, 0xC0, 1023 * 0.004f},  // 4.092 V
      {1, 0xFF, 0xC0, 1023 * 0.002f},  // 2.046 V
      {4, 0xFF, 0xC0, 1023 * 0.002f},
      {2, 0x96, 0x3F, 600 * 0.002f},   // the low six bits are not part of it
      {0, 0x00, 0x40, 0.004f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Nct7802yVoltage(c.input, c.high, c.low), c.volts) << "input " << c.input;
  EXPECT_FLOAT_EQ(Nct7802yVoltage(0, 0xFF, 0xC0), 4.092f);
  EXPECT_FLOAT_EQ(Nct7802yVoltage(1, 0xFF, 0xC0), 2.046f);
}

TEST(SmbusMonitorConversion, Nct7802yFans) {
  struct Case { uint8_t count_high; float rpm; };
  // Whole RPM: 1350000 / 31 = 43548, 1350000 / 1343 = 1005.
  for (const Case& c : {Case{0xFF, 0.0f}, Case{0x00, 43548.0f}, Case{0x29, 1005.0f}, Case{0xFE, 165.0f}})
    EXPECT_EQ(Nct7802yFanRpm(c.count_high), c.rpm) << "byte " << int{c.count_high};
}

}  // namespace
}  // namespace Tamber_Hardware_LPC

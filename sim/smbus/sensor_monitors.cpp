/*
 * Encodes volts and fan speeds into each monitor chip's register format through RegisterMapSlave's
 * byte map, and gives the NCT7802Y its bank switch and read latches. The NCT7802Y keeps full-width
 * readings beside the map and copies their low bits into the latch register only when a high byte
 * is read, so a reader must read the high byte before the low one.
 */
#include "sim/smbus/sensor_monitors.h"

#include <cmath>

namespace Tamber_Sim {

namespace {

// Rounds to the nearest count and clamps to 0..max; a negative or NaN value fails the first test
// and gives 0.
uint32_t Clamp(double value, uint32_t max) {
  if (!(value > 0.0)) return 0;
  const double rounded = std::round(value);
  return rounded >= max ? max : static_cast<uint32_t>(rounded);
}

void SetLowHigh(RegisterMapSlave& chip, uint8_t low_command, uint16_t value) {
  chip.SetByte(low_command, static_cast<uint8_t>(value));
  chip.SetByte(static_cast<uint8_t>(low_command + 1), static_cast<uint8_t>(value >> 8));
}

constexpr uint8_t kFanLatch = 0x13;
constexpr uint8_t kVoltageLow = 0x0F;

}  // namespace

BoardMonitorChip::BoardMonitorChip(uint16_t id) { SetId(id); }

void BoardMonitorChip::SetId(uint16_t id) { SetLowHigh(*this, 0x06, id); }

// Example: 1.65 V gives 1.65 * 1024 / 3.3 = 512 counts (0x200), so 0x00 goes low at 0x46 + 8i and
// 0x02 high.
void BoardMonitorChip::SetVoltage(unsigned input, double volts) {
  SetLowHigh(*this, static_cast<uint8_t>(0x46 + 8 * input),
             static_cast<uint16_t>(Clamp(volts * 1024.0 / kFullScaleVolts, 1023)));
}

Lpc1224MonitorChip::Lpc1224MonitorChip(uint8_t identity) { SetByte(0x02, identity); }

void Lpc1224MonitorChip::SetVoltage(unsigned input, double volts) {
  SetLowHigh(*this, static_cast<uint8_t>(0x22 + 2 * input), static_cast<uint16_t>(Clamp(volts * 1000.0, 0xFFFF)));
}

Nct7802yChip::Nct7802yChip() {
  SetByte(0xFD, 0x50);
  SetByte(0xFE, 0xC3);
  SetByte(0xFF, 0x21);
  for (unsigned fan = 0; fan < 3; ++fan) SetFanRpm(fan, 0.0);
}

void Nct7802yChip::SetVoltage(unsigned input, double volts) {
  const double step = input == 0 ? 0.004 : 0.002;
  // Example: input 1 at 1.2 V gives 1.2 / 0.002 = 600 counts; the high register gets 600 >> 2 =
  // 150, and the low two bits wait for the latch.
  voltage_[input] = static_cast<uint16_t>(Clamp(volts / step, 1023));
  SetByte(kVoltageHigh[input], static_cast<uint8_t>(voltage_[input] >> 2));
}

void Nct7802yChip::SetFanRpm(unsigned input, double rpm) {
  // Example: 1350 RPM gives 1350000 / 1350 = 1000 counts, high byte 1000 >> 5 = 31.
  fan_[input] = static_cast<uint16_t>(rpm > 0.0 ? Clamp(1350000.0 / rpm, 0x1FFF) : 0x1FFF);
  SetByte(static_cast<uint8_t>(0x10 + input), static_cast<uint8_t>(fan_[input] >> 5));
}

SmbusResponse Nct7802yChip::OnReadByte(uint8_t command, uint8_t& value) {
  ++reads_;
  if (garbage_) {
    value = 0xFF;
    return SmbusResponse::kAck;
  }
  if (command != 0x00 && command < 0xFD && bank() == 1) {
    value = 0;
    return SmbusResponse::kAck;
  }
  for (unsigned input = 0; input < 5; ++input) {
    if (command == kVoltageHigh[input]) SetByte(kVoltageLow, static_cast<uint8_t>((voltage_[input] & 3) << 6));
  }
  if (command >= 0x10 && command <= 0x12)
    SetByte(kFanLatch, static_cast<uint8_t>((fan_[command - 0x10] & 0x1F) << 3));
  value = GetByte(command);
  return SmbusResponse::kAck;
}

SmbusResponse Nct7802yChip::OnWriteByte(uint8_t command, uint8_t value) {
  if (command == 0x00 || bank() == 0) SetByte(command, value);
  return SmbusResponse::kAck;
}

}  // namespace Tamber_Sim

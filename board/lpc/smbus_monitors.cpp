/*
 * Reads and converts the three SMBus monitors. ReadMonitorByte is the single register path, and
 * the detector's probes share it. Each Update walks its voltage inputs (and, for the NCT7802Y, its
 * fans), reads through that path and converts with the free functions. An array element is written
 * only after its reads succeed.
 */
#include "board/lpc/smbus_monitors.h"

#include "board/lpc/chip_ids.h"
#include "hardware/smbus/smbus.h"

namespace Tamber_Hardware_LPC {

// Returns false when PresentInstance gives no bus or the byte read fails; value is written only
// through the bus read.
bool ReadMonitorByte(uint8_t address, uint8_t command, uint8_t& value) {
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance();
  return bus != nullptr && bus->ReadByte(address, command, &value);
}

float BoardMonitorVoltage(uint16_t counts) {
  // Millivolts are computed as integers first: 512 counts give 512 × 3300 / 1024 = 1650 mV, or
  // 1.65 V. Any uint16_t count keeps the product within 32 bits.
  const uint32_t millivolts = static_cast<uint32_t>(counts) * 3300 / 1024;
  return static_cast<float>(millivolts) / 1000.0f;
}

float MillivoltVoltage(uint16_t millivolts) { return static_cast<float>(millivolts) / 1000.0f; }

float Nct7802yVoltage(size_t input, uint8_t high, uint8_t low) {
  // Example: high 0x80 and low 0xC0 give 512 + 3 = 515 counts, which is 2.06 V on input 0 and 1.03
  // V on the others.
  const uint32_t counts = static_cast<uint32_t>(high) * 4 + (low >> 6);
  return static_cast<float>(counts) * (input == 0 ? 0.004f : 0.002f);
}

float Nct7802yFanRpm(uint8_t count_high) {
  const uint32_t count = static_cast<uint32_t>(count_high) * 32 + 31;
  // b = 0x20 gives n = 1055, and 1350000 / 1055 = 1279 RPM after integer division. b = 0 gives n =
  // 31 and 43548 RPM.
  if (count == 0x1FFF) return 0.0f;
  return static_cast<float>(1350000 / count);
}

namespace {

// Low byte, then high byte; both must be read.
bool ReadWordLowFirst(uint8_t address, uint8_t command, uint16_t& value) {
  // Command 0x46 reads the low byte at 0x46 and the high byte at 0x47. If either read fails, value
  // is left as it was.
  uint8_t low = 0, high = 0;
  if (!ReadMonitorByte(address, command, low)) return false;
  if (!ReadMonitorByte(address, static_cast<uint8_t>(command + 1), high)) return false;
  value = static_cast<uint16_t>(high << 8 | low);
  return true;
}

}  // namespace

Zq16::Zq16() : ISuperIO(kChipBoardMonitor, 3, 0, 0) { Tamber_Hardware::SMBus::GetInstance(); }

void Zq16::Update() {
  for (size_t i = 0; i < voltages_.size(); ++i) {
    uint16_t counts = 0;
    // Inputs 0 to 2 start at registers 0x46, 0x4E and 0x56.
    if (ReadWordLowFirst(kAddress, static_cast<uint8_t>(kVoltageLow + kVoltageStride * i), counts))
      voltages_[i] = BoardMonitorVoltage(counts);
  }
}

LPC122x::LPC122x() : ISuperIO(kChipLpc1224, 8, 0, 0) { Tamber_Hardware::SMBus::GetInstance(); }

void LPC122x::Update() {
  for (size_t i = 0; i < voltages_.size(); ++i) {
    uint16_t millivolts = 0;
    // Inputs 0 to 7 are read from 0x22, 0x24 and so on up to 0x30.
    if (ReadWordLowFirst(kAddress, static_cast<uint8_t>(kVoltageLow + 2 * i), millivolts))
      voltages_[i] = MillivoltVoltage(millivolts);
  }
}

NCT7802Y::NCT7802Y(uint8_t address) : ISuperIO(kChipNct7802y, 5, 0, 3), address_(address) {
  Tamber_Hardware::SMBus::GetInstance();
}

void NCT7802Y::Update() {
  for (size_t i = 0; i < voltages_.size(); ++i) {
    uint8_t high = 0, low = 0;
    // Each input's high byte is read just before the shared low register, so the pairs stay in
    // step. A failure here leaves this input, every later one and all fans unchanged.
    if (!ReadMonitorByte(address_, kVoltageHigh[i], high)) return;
    if (!ReadMonitorByte(address_, kVoltageLow, low)) return;
    voltages_[i] = Nct7802yVoltage(i, high, low);
  }
  uint8_t latch = 0;
  // The read at kFanLatch must succeed before any fan count is read.
  if (!ReadMonitorByte(address_, kFanLatch, latch)) return;
  for (size_t i = 0; i < fans_.size(); ++i) {
    uint8_t count = 0;
    if (!ReadMonitorByte(address_, static_cast<uint8_t>(kFanBase + i), count)) return;
    fans_[i] = Nct7802yFanRpm(count);
  }
}

}  // namespace Tamber_Hardware_LPC

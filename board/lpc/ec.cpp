#include "board/lpc/ec.h"

#include "board/lpc/chip_ids.h"
#include "hardware/driver/ring0.h"
#include "hardware/smbus/smbus.h"

namespace Tamber_Hardware_LPC {

namespace {

// The window's registers, selected through the index port.
constexpr uint8_t kWindowSelect = 0x2E;  // selects one of the registers below
constexpr uint8_t kWindowData = 0x2F;    // reads or writes the selected one
constexpr uint8_t kAddressHighRegister = 0x11;
constexpr uint8_t kAddressLowRegister = 0x10;
constexpr uint8_t kDataRegister = 0x12;

void WriteWindow(uint8_t reg, uint8_t value) {
  Ring0::WriteIoPortByte(EC::kIndexPort, kWindowSelect);
  Ring0::WriteIoPortByte(EC::kDataPort, reg);
  Ring0::WriteIoPortByte(EC::kIndexPort, kWindowData);
  Ring0::WriteIoPortByte(EC::kDataPort, value);
}

}  // namespace

EC::EC() : ISuperIO(kChipEmbeddedController, 22, 3, 8) {
  // The SMBus object exists from here on, as for the SMBus chips.
  Tamber_Hardware::SMBus::GetInstance();
}

uint8_t EC::ReadRegister(uint8_t r) {
  WriteWindow(kAddressHighRegister, kAddressHigh);
  WriteWindow(kAddressLowRegister, r);
  Ring0::WriteIoPortByte(kIndexPort, kWindowSelect);
  Ring0::WriteIoPortByte(kDataPort, kDataRegister);
  Ring0::WriteIoPortByte(kIndexPort, kWindowData);
  return Ring0::ReadIoPortByte(kDataPort);
}

void EC::Update() {
  Ring0::IsaBusGuard guard(kUpdateWaitMs);
  if (!guard.ok()) return;

  for (size_t i = 0; i < voltages_.size(); ++i) {
    const uint32_t high = ReadRegister(static_cast<uint8_t>(kVoltageBase + 2 * i + 1));
    const uint32_t low = ReadRegister(static_cast<uint8_t>(kVoltageBase + 2 * i));
    voltages_[i] = static_cast<float>(high * 256 + low) / 1000.0f;
  }
  for (size_t i = 0; i < temperatures_.size(); ++i)
    temperatures_[i] = static_cast<float>(ReadRegister(static_cast<uint8_t>(kTemperatureBase + i)));
  for (size_t i = 0; i < fans_.size(); ++i) {
    const uint32_t high = ReadRegister(static_cast<uint8_t>(kFanBase + 2 * i + 1));
    const uint32_t low = ReadRegister(static_cast<uint8_t>(kFanBase + 2 * i));
    fans_[i] = static_cast<float>(high * 256 + low);
  }
}

}  // namespace Tamber_Hardware_LPC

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

// Points the index port at one of the window's registers.
bool SelectWindow(uint8_t reg) {
  return Ring0::WriteIoPortByte(EC::kIndexPort, kWindowSelect) && Ring0::WriteIoPortByte(EC::kDataPort, reg) &&
         Ring0::WriteIoPortByte(EC::kIndexPort, kWindowData);
}

bool WriteWindow(uint8_t reg, uint8_t value) {
  return SelectWindow(reg) && Ring0::WriteIoPortByte(EC::kDataPort, value);
}

}  // namespace

EC::EC() : ISuperIO(kChipEmbeddedController, 22, 3, 8) {
  // The SMBus object exists from here on, as for the SMBus chips.
  Tamber_Hardware::SMBus::GetInstance();
}

std::optional<uint8_t> EC::ReadRegister(uint8_t r) {
  if (!WriteWindow(kAddressHighRegister, kAddressHigh) || !WriteWindow(kAddressLowRegister, r) ||
      !SelectWindow(kDataRegister))
    return std::nullopt;
  return Ring0::ReadIoPortByteChecked(kDataPort);
}

void EC::Update() {
  Ring0::IsaBusGuard guard(kUpdateWaitMs);
  if (!guard.ok()) return;
  // High byte first, then low.
  const auto word = [](uint8_t low) -> std::optional<uint32_t> {
    const auto bytes = ReadAll<2>({static_cast<uint8_t>(low + 1), low}, ReadRegister);
    if (!bytes) return std::nullopt;
    return uint32_t{(*bytes)[0]} * 256 + (*bytes)[1];
  };

  for (size_t i = 0; i < voltages_.size(); ++i)
    if (const auto mv = word(static_cast<uint8_t>(kVoltageBase + 2 * i)))
      voltages_[i] = static_cast<float>(*mv) / 1000.0f;
  for (size_t i = 0; i < temperatures_.size(); ++i)
    if (const auto degrees = ReadRegister(static_cast<uint8_t>(kTemperatureBase + i)))
      temperatures_[i] = static_cast<float>(*degrees);
  for (size_t i = 0; i < fans_.size(); ++i)
    if (const auto rpm = word(static_cast<uint8_t>(kFanBase + 2 * i))) fans_[i] = static_cast<float>(*rpm);
}

}  // namespace Tamber_Hardware_LPC

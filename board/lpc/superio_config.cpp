/*
 * Carries out the Super I/O configuration-port writes and reads on the stored port pair. Each
 * operation first checks that a pair is set; without one it returns false or none and touches no
 * port. A failed driver write or read makes the whole operation fail.
 */
#include "board/lpc/superio_config.h"

#include "hardware/driver/ring0.h"

namespace Tamber_Hardware_LPC {

namespace {
constexpr uint8_t kEnterKey = 0x87;
constexpr uint8_t kExitKey = 0xAA;
constexpr uint8_t kLogicalDeviceSelect = 0x07;
constexpr uint8_t kGpioLogicalDevice = 0x06;
}  // namespace

bool SuperIOConfig::Enter() const {
  if (!ports_) return false;
  const bool first = Ring0::WriteIoPortByte(ports_->index, kEnterKey);
  // The second key is sent only after the first write has succeeded.
  return first && Ring0::WriteIoPortByte(ports_->index, kEnterKey);
}

bool SuperIOConfig::Exit() const {
  if (!ports_) return false;
  return Ring0::WriteIoPortByte(ports_->index, kExitKey);
}

bool SuperIOConfig::SelectGpioDevice() const {
  if (!ports_) return false;
  return Ring0::WriteIoPortByte(ports_->index, kLogicalDeviceSelect) &&
         Ring0::WriteIoPortByte(ports_->data, kGpioLogicalDevice);
}

std::optional<uint8_t> SuperIOConfig::ReadRegister(uint8_t reg) const {
  if (!ports_) return std::nullopt;
  if (!Ring0::WriteIoPortByte(ports_->index, reg)) return std::nullopt;
  return Ring0::ReadIoPortByteChecked(ports_->data);
}

bool SuperIOConfig::UpdateRegister(uint8_t reg, uint8_t mask, uint8_t value) const {
  const std::optional<uint8_t> old = ReadRegister(reg);
  if (!old) return false;
  // The index is written again before the data write. E.g. old 0x35, mask 0x7F and value 0x80
  // write back 0xB5. A failed read writes nothing.
  return Ring0::WriteIoPortByte(ports_->index, reg) &&
         Ring0::WriteIoPortByte(ports_->data, static_cast<uint8_t>((*old & mask) | value));
}

}  // namespace Tamber_Hardware_LPC

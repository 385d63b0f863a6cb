/*
 * Wraps byte and word transactions to one SMBus address for regulator-chip controls, fetching the
 * process-wide bus on every call. Derived controls combine them: ClearE4Bit0 before a VID write
 * and RestoreE4 when a later step fails. WriteLowHigh writes a 16-bit code as two bytes and undoes
 * the low byte when the high write fails. ReadLowHigh reads such a code back.
 */
#include "board/controls/smbus_chip_control.h"

#include "hardware/smbus/smbus.h"

namespace Tamber_Hardware_LPC {

using Tamber_Hardware::SMBus;

SmbusChipControl::SmbusChipControl(const Tamber_Hardware::ISensor& sensor, std::string_view name,
                                   Tamber_Hardware::ISettings* settings, const Tamber_Hardware::ControlPolicy& policy,
                                   const Range& range, std::vector<Tamber_Hardware::VoltageRegPair> table,
                                   uint8_t address)
    : VoltageControl(sensor, name, settings, policy, range, std::move(table)), address_(address) {}

bool SmbusChipControl::BusPresent() const {
  SMBus* bus = SMBus::GetInstance();
  return bus != nullptr && bus->IsPresent();
}

std::optional<uint8_t> SmbusChipControl::ReadByte(uint8_t command) const {
  SMBus* bus = SMBus::GetInstance();
  uint8_t value = 0;
  // A null bus or a failed transaction gives no value; value is only returned after a successful
  // read.
  if (bus == nullptr || !bus->ReadByte(address_, command, &value)) return std::nullopt;
  return value;
}

bool SmbusChipControl::WriteByte(uint8_t command, uint8_t value) const {
  SMBus* bus = SMBus::GetInstance();
  return bus != nullptr && bus->WriteByte(address_, command, value);
}

std::optional<uint16_t> SmbusChipControl::ReadWord(uint8_t command) const {
  SMBus* bus = SMBus::GetInstance();
  uint16_t value = 0;
  if (bus == nullptr || !bus->ReadWord(address_, command, &value)) return std::nullopt;
  return value;
}

bool SmbusChipControl::WriteWord(uint8_t command, uint16_t value) const {
  SMBus* bus = SMBus::GetInstance();
  return bus != nullptr && bus->WriteWord(address_, command, value);
}

namespace {
constexpr uint8_t kControlRegister = 0xE4;
}

bool SmbusChipControl::ClearE4Bit0(std::optional<uint8_t>* found) const {
  // Reset first, so a caller that restores after a skipped or failed step writes nothing.
  found->reset();
  if (!BusPresent()) return true;
  const std::optional<uint8_t> value = ReadByte(kControlRegister);
  // Example: reading 0x05 writes 0x04 and found becomes 0x05; reading 0x04 still writes 0x04 but
  // found stays empty, so RestoreE4 later does nothing.
  if (!value || !WriteByte(kControlRegister, static_cast<uint8_t>(*value & 0xFE))) return false;
  if (*value & 0x01) *found = value;
  return true;
}

void SmbusChipControl::RestoreE4(const std::optional<uint8_t>& found) const {
  // The restore write's result is dropped.
  if (found) WriteByte(kControlRegister, *found);
}

bool SmbusChipControl::WriteLowHigh(uint8_t low_register, uint8_t high_register, uint16_t code) const {
  // The old low byte is read before any write so a failed high write can be undone.
  const std::optional<uint8_t> old_low = ReadByte(low_register);
  if (!old_low) return false;
  if (!WriteByte(low_register, static_cast<uint8_t>(code))) return false;
  // Example: code 0x1234 writes 0x34 to the low register, then 0x12 to the high one.
  if (WriteByte(high_register, static_cast<uint8_t>(code >> 8))) return true;
  // The rollback's own result is ignored; false is returned either way.
  WriteByte(low_register, *old_low);
  return false;
}

std::optional<uint16_t> SmbusChipControl::ReadLowHigh(uint8_t low_register, uint8_t high_register) const {
  if (!BusPresent()) return std::nullopt;
  const std::optional<uint8_t> low = ReadByte(low_register);
  if (!low) return std::nullopt;
  const std::optional<uint8_t> high = ReadByte(high_register);
  if (!high) return std::nullopt;
  // Example: low 0x34 and high 0x12 give 0x1234.
  return static_cast<uint16_t>(*high << 8 | *low);
}

}  // namespace Tamber_Hardware_LPC

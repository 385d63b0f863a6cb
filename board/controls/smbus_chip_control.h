#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hardware/control/voltage_control.h"

namespace Tamber_Hardware {
class SMBus;
}

namespace Tamber_Hardware_LPC {

// A voltage control on a regulator chip at one SMBus address. The bus is the
// process-wide instance, taken at each use (never kept: the computer's Close
// deletes it). Every transaction's result reaches the caller.
class SmbusChipControl : public Tamber_Hardware::VoltageControl {
 public:
  uint8_t GetAddress() const { return address_; }

 protected:
  SmbusChipControl(const Tamber_Hardware::ISensor& sensor, std::string_view name, Tamber_Hardware::ISettings* settings,
                   const Tamber_Hardware::ControlPolicy& policy, const Range& range,
                   std::vector<Tamber_Hardware::VoltageRegPair> table, uint8_t address);

  // True when the host controller was found.
  bool BusPresent() const;
  std::optional<uint8_t> ReadByte(uint8_t command) const;
  bool WriteByte(uint8_t command, uint8_t value) const;
  std::optional<uint16_t> ReadWord(uint8_t command) const;
  bool WriteWord(uint8_t command, uint16_t value) const;

  // Reads register 0xE4 and writes it back with bit 0 cleared, handing the
  // output to the VID registers; `found` receives the value read when the
  // write changed it. Without a value read nothing is written; false when
  // the read or the write fails. Skipped (true) without a host controller,
  // as the transactions after it then fail on their own.
  bool ClearE4Bit0(std::optional<uint8_t>* found) const;
  // Puts back what ClearE4Bit0 changed, after a later step failed.
  void RestoreE4(const std::optional<uint8_t>& found) const;

  // Writes the low register, then the high register; when the high write
  // fails the low register gets its old value back. The old value is read
  // first; without it nothing is written.
  bool WriteLowHigh(uint8_t low_register, uint8_t high_register, uint16_t code) const;
  // (high << 8) | low, read low first.
  std::optional<uint16_t> ReadLowHigh(uint8_t low_register, uint8_t high_register) const;

 private:
  uint8_t address_;
};

}  // namespace Tamber_Hardware_LPC

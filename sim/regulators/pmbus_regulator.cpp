/*
 * Keeps byte registers per page and a separate VOUT_COMMAND word per page, and serves SMBus byte
 * and word accesses against the page PAGE selects. The output is VOUT_COMMAND scaled by 2 to the
 * VOUT_MODE exponent while OPERATION bit 7 is set. Unset bytes and words read 0.
 */
#include "sim/regulators/pmbus_regulator.h"

#include <cmath>

namespace Tamber_Sim {

PmbusRegulator::PmbusRegulator(double volts) {
  for (uint8_t page = 0; page < kPages; ++page) {
    bytes_[{page, kOperation}] = 0x80;
    bytes_[{page, kVoutMode}] = 0x19;
    // 1.2 × 128 = 153.6 rounds to 154.
    vout_[page] = static_cast<uint16_t>(std::lround(volts * 128.0));
  }
}

uint8_t PmbusRegulator::Paged(uint8_t page, uint8_t command) const {
  const auto it = bytes_.find({page, command});
  return it == bytes_.end() ? 0 : it->second;
}

uint16_t PmbusRegulator::VoutCommand(uint8_t page) const {
  const auto it = vout_.find(page);
  return it == vout_.end() ? 0 : it->second;
}

int PmbusRegulator::Exponent(uint8_t page) const {
  const int exponent = Paged(page, kVoutMode) & 0x1F;
  // The five exponent bits are two's complement: 0x19 is 25 with bit 4 set, so 25 - 32 = -7.
  return (exponent & 0x10) != 0 ? exponent - 0x20 : exponent;
}

double PmbusRegulator::RailVolts(uint8_t page) const {
  if ((Paged(page, kOperation) & 0x80) == 0) return 0.0;
  // 154 with exponent -7 reads back as 154 / 128 = 1.203125 V.
  return std::ldexp(static_cast<double>(VoutCommand(page)), Exponent(page));
}

void PmbusRegulator::SetOutput(uint8_t page, double volts) {
  // This uses the page's current exponent, so a VOUT_MODE written later changes what the stored
  // word reads as.
  vout_[page] = static_cast<uint16_t>(std::lround(std::ldexp(volts, -Exponent(page))));
}

SmbusResponse PmbusRegulator::HandleReadByte(uint8_t command, uint8_t& value) {
  if (command == kPage) value = page_;
  else if (command == kVoutCommand) value = static_cast<uint8_t>(VoutCommand(page_));
  else value = Paged(page_, command);
  return SmbusResponse::kAck;
}

SmbusResponse PmbusRegulator::HandleWriteByte(uint8_t command, uint8_t value) {
  if (command == kPage) {
    // Only pages 0 and 1 exist; a larger value is refused and the page stays.
    if (value >= kPages) return SmbusResponse::kNoAck;
    page_ = value;
  } else {
    // A byte write to VOUT_COMMAND lands in bytes_, not vout_, so it leaves the output unchanged.
    bytes_[{page_, command}] = value;
  }
  return SmbusResponse::kAck;
}

SmbusResponse PmbusRegulator::HandleReadWord(uint8_t command, uint16_t& value) {
  // Word commands other than VOUT_COMMAND fall through to the base class.
  if (command != kVoutCommand) return RegulatorSlave::HandleReadWord(command, value);
  value = VoutCommand(page_);
  return SmbusResponse::kAck;
}

SmbusResponse PmbusRegulator::HandleWriteWord(uint8_t command, uint16_t value) {
  if (command != kVoutCommand) return RegulatorSlave::HandleWriteWord(command, value);
  vout_[page_] = value;
  return SmbusResponse::kAck;
}

}  // namespace Tamber_Sim

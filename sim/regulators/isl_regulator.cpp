/*
 * Stores 16-bit words per page and command and serves SMBus accesses against the page last
 * selected through PAGE; unset words read 0.
 */
#include "sim/regulators/isl_regulator.h"

namespace Tamber_Sim {

uint16_t IslRegulator::Word(uint8_t page, uint8_t command) const {
  const auto it = words_.find({page, command});
  return it == words_.end() ? 0 : it->second;
}

double IslRegulator::RailVolts(uint8_t page) const {
  // The trim is signed: 0xFFF6 reads as -10, so -0.010 V.
  const double trim = static_cast<int16_t>(Word(page, kVoutTrim)) / 1000.0;
  const bool adaptive = (Word(page, kMode) & 0x30) == 0x10;
  return (adaptive ? processor_vid() : Word(page, kVoutCommand) / 1000.0) + trim;
}

SmbusResponse IslRegulator::HandleReadByte(uint8_t command, uint8_t& value) {
  // A byte read answers the word's low byte, except for PAGE, which reports the selected page.
  value = command == kPage ? page_ : static_cast<uint8_t>(Word(page_, command));
  return SmbusResponse::kAck;
}

SmbusResponse IslRegulator::HandleWriteByte(uint8_t command, uint8_t value) {
  // Other byte writes go to the base class. PAGE accepts only 0 and 1, and a refused value keeps
  // the current page.
  if (command != kPage) return RegulatorSlave::HandleWriteByte(command, value);
  if (value >= kPages) return SmbusResponse::kNoAck;
  page_ = value;
  return SmbusResponse::kAck;
}

SmbusResponse IslRegulator::HandleReadWord(uint8_t command, uint16_t& value) {
  value = Word(page_, command);
  return SmbusResponse::kAck;
}

SmbusResponse IslRegulator::HandleWriteWord(uint8_t command, uint16_t value) {
  // A word write is stored under any command on the current page, PAGE included, without changing
  // page_.
  words_[{page_, command}] = value;
  return SmbusResponse::kAck;
}

}  // namespace Tamber_Sim

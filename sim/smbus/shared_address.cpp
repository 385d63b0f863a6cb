/*
 * Forwards each of the six ISmbusSlave operations to one of two owned slaves, chosen per command
 * by the ownership predicate, so faults, write logs and state live in whichever slave gets the
 * call.
 */
#include "sim/smbus/shared_address.h"

#include <stdexcept>

namespace Tamber_Sim {

SharedAddressSlave::SharedAddressSlave(std::unique_ptr<ISmbusSlave> first, std::unique_ptr<ISmbusSlave> second,
                                       std::function<bool(uint8_t command)> second_owns)
    : first_(std::move(first)), second_(std::move(second)), second_owns_(std::move(second_owns)) {
  // For dereferences both slaves and calls the predicate without checks, so all three are required
  // here.
  if (!first_ || !second_ || !second_owns_) throw std::invalid_argument("SharedAddressSlave: missing part");
}

SmbusResponse SharedAddressSlave::ReadByte(uint8_t command, uint8_t& value) { return For(command).ReadByte(command, value); }
SmbusResponse SharedAddressSlave::WriteByte(uint8_t command, uint8_t value) {
  return For(command).WriteByte(command, value);
}
SmbusResponse SharedAddressSlave::ReadWord(uint8_t command, uint16_t& value) { return For(command).ReadWord(command, value); }
SmbusResponse SharedAddressSlave::WriteWord(uint8_t command, uint16_t value) {
  return For(command).WriteWord(command, value);
}
SmbusResponse SharedAddressSlave::BlockRead(uint8_t command, std::vector<uint8_t>& bytes) {
  return For(command).BlockRead(command, bytes);
}
SmbusResponse SharedAddressSlave::BlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) {
  return For(command).BlockWrite(command, bytes);
}

}  // namespace Tamber_Sim

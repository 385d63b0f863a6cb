#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

// Two register sets behind one SMBus address, as one microcontroller that
// serves both (the board monitor and the lighting controller at 0x50 on some
// boards). Each transaction goes to the second device when it owns the
// command, otherwise to the first. Both devices stay owned here.
class SharedAddressSlave final : public ISmbusSlave {
 public:
  SharedAddressSlave(std::unique_ptr<ISmbusSlave> first, std::unique_ptr<ISmbusSlave> second,
                     std::function<bool(uint8_t command)> second_owns);

  SmbusResponse ReadByte(uint8_t command, uint8_t& value) override;
  SmbusResponse WriteByte(uint8_t command, uint8_t value) override;
  SmbusResponse ReadWord(uint8_t command, uint16_t& value) override;
  SmbusResponse WriteWord(uint8_t command, uint16_t value) override;
  SmbusResponse BlockRead(uint8_t command, std::vector<uint8_t>& bytes) override;
  SmbusResponse BlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) override;

 private:
  ISmbusSlave& For(uint8_t command) { return second_owns_(command) ? *second_ : *first_; }

  std::unique_ptr<ISmbusSlave> first_;
  std::unique_ptr<ISmbusSlave> second_;
  std::function<bool(uint8_t)> second_owns_;
};

}  // namespace Tamber_Sim

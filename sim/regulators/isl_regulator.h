#pragma once

#include <cstdint>
#include <map>

#include "sim/regulators/regulator_slave.h"

namespace Tamber_Sim {

// An ISL-family controller with PMBus output pages: PAGE (0x00) selects the
// page that VOUT_COMMAND (0x21, millivolts), VOUT_TRIM (0x23, signed
// millivolts) and the vendor register 0xF0 address. Bits 5-4 of 0xF0 = 01
// put the output in adaptive mode: the processor's VID plus the trim; any
// other value regulates VOUT_COMMAND plus the trim.
class IslRegulator final : public RegulatorSlave {
 public:
  static constexpr uint8_t kPage = 0x00, kVoutCommand = 0x21, kVoutTrim = 0x23, kMode = 0xF0;

  double RailVolts(uint8_t page) const;
  uint16_t Word(uint8_t page, uint8_t command) const;
  void SetWord(uint8_t page, uint8_t command, uint16_t value) { words_[{page, command}] = value; }

 protected:
  SmbusResponse HandleReadByte(uint8_t command, uint8_t& value) override;
  SmbusResponse HandleWriteByte(uint8_t command, uint8_t value) override;
  SmbusResponse HandleReadWord(uint8_t command, uint16_t& value) override;
  SmbusResponse HandleWriteWord(uint8_t command, uint16_t value) override;

 private:
  static constexpr uint8_t kPages = 2;
  uint8_t page_ = 0;
  std::map<std::pair<uint8_t, uint8_t>, uint16_t> words_;
};

}  // namespace Tamber_Sim

#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "sim/regulators/regulator_slave.h"

namespace Tamber_Sim {

// A PMBus controller with output pages (the CHL8325A as some boards drive
// it): PAGE (0x00) selects the page that OPERATION (0x01), VOUT_MODE (0x20)
// and VOUT_COMMAND (0x21) address. The output is VOUT_COMMAND in the linear
// format of VOUT_MODE (exponent in bits 4:0) while OPERATION bit 7 is set,
// 0 V otherwise. A byte read of VOUT_COMMAND answers its low byte.
class PmbusRegulator final : public RegulatorSlave {
 public:
  static constexpr uint8_t kPage = 0x00, kOperation = 0x01, kVoutMode = 0x20, kVoutCommand = 0x21;

  // Every page on, in linear mode with exponent −7, at `volts`.
  explicit PmbusRegulator(double volts = 1.2);

  double RailVolts(uint8_t page) const;
  // Sets page `page`'s VOUT_COMMAND to `volts` in the page's VOUT_MODE (as
  // firmware would).
  void SetOutput(uint8_t page, double volts);
  uint8_t Paged(uint8_t page, uint8_t command) const;
  uint16_t VoutCommand(uint8_t page) const;

 protected:
  SmbusResponse HandleReadByte(uint8_t command, uint8_t& value) override;
  SmbusResponse HandleWriteByte(uint8_t command, uint8_t value) override;
  SmbusResponse HandleReadWord(uint8_t command, uint16_t& value) override;
  SmbusResponse HandleWriteWord(uint8_t command, uint16_t value) override;

 private:
  static constexpr uint8_t kPages = 2;
  int Exponent(uint8_t page) const;  // VOUT_MODE's, signed
  uint8_t page_ = 0;
  std::map<std::pair<uint8_t, uint8_t>, uint8_t> bytes_;
  std::map<uint8_t, uint16_t> vout_;
};

}  // namespace Tamber_Sim

#pragma once

#include <cstdint>

#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

// The common part of the simulated voltage regulators: a register-map slave
// that counts its transactions (so a test can make the N-th one go
// unacknowledged) and knows the voltage the processor requests (its VID),
// which a regulator's output follows while the processor drives it.
//
// A chip model overrides the Handle* operations; they default to the
// register maps.
class RegulatorSlave : public RegisterMapSlave {
 public:
  // The processor's requested voltage, in volts.
  void SetProcessorVid(double volts) { processor_vid_ = volts; }
  double processor_vid() const { return processor_vid_; }

  // The `n`-th transaction from now (1: the next one) is not acknowledged.
  void FailNthTransaction(unsigned n) { fail_at_ = transactions_ + n; }
  unsigned transaction_count() const { return transactions_; }

 protected:
  virtual SmbusResponse HandleReadByte(uint8_t command, uint8_t& value) {
    return RegisterMapSlave::OnReadByte(command, value);
  }
  virtual SmbusResponse HandleWriteByte(uint8_t command, uint8_t value) {
    return RegisterMapSlave::OnWriteByte(command, value);
  }
  virtual SmbusResponse HandleReadWord(uint8_t command, uint16_t& value) {
    return RegisterMapSlave::OnReadWord(command, value);
  }
  virtual SmbusResponse HandleWriteWord(uint8_t command, uint16_t value) {
    return RegisterMapSlave::OnWriteWord(command, value);
  }

 private:
  SmbusResponse OnReadByte(uint8_t command, uint8_t& value) final {
    return Count() ? HandleReadByte(command, value) : SmbusResponse::kNoAck;
  }
  SmbusResponse OnWriteByte(uint8_t command, uint8_t value) final {
    return Count() ? HandleWriteByte(command, value) : SmbusResponse::kNoAck;
  }
  SmbusResponse OnReadWord(uint8_t command, uint16_t& value) final {
    return Count() ? HandleReadWord(command, value) : SmbusResponse::kNoAck;
  }
  SmbusResponse OnWriteWord(uint8_t command, uint16_t value) final {
    return Count() ? HandleWriteWord(command, value) : SmbusResponse::kNoAck;
  }
  // Counts one transaction; false when it is the one that must fail.
  bool Count() { return ++transactions_ != fail_at_; }

  double processor_vid_ = 1.0;
  unsigned transactions_ = 0;
  unsigned fail_at_ = 0;
};

}  // namespace Tamber_Sim

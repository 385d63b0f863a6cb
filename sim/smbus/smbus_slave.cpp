/*
 * Implements RegisterMapSlave's public operations as a fault check followed by an overridable
 * handler. Run asks Fault first and calls the handler only when no fault answers. RunWrite records
 * a write only when the final response is kAck, so faulted or refused writes leave no record. The
 * default handlers read and write the byte array and the word and block maps.
 */
#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

uint16_t RegisterMapSlave::GetWord(uint8_t command) const {
  const auto it = words_.find(command);
  return it == words_.end() ? 0 : it->second;
}

const std::vector<uint8_t>& RegisterMapSlave::GetBlock(uint8_t command) const {
  // A static empty list lets an unset block be returned by reference without inserting it into the
  // map.
  static const std::vector<uint8_t> kNone;
  const auto it = blocks_.find(command);
  return it == blocks_.end() ? kNone : it->second;
}

void RegisterMapSlave::ClearFaults() {
  no_ack_.Clear();
  bus_error_.Clear();
  stuck_busy_.Clear();
}

SmbusResponse RegisterMapSlave::Fault(uint8_t command) {
  // Because || short-circuits, a table's kAnyCommand entry is consulted only when the command's
  // own entry does not hit, and later tables are not consulted once one hits.
  const auto hit = [command](FaultTable<int>& table) { return table.Hit(command) || table.Hit(kAnyCommand); };
  if (hit(stuck_busy_)) return SmbusResponse::kStuckBusy;
  if (hit(bus_error_)) return SmbusResponse::kBusError;
  if (hit(no_ack_)) return SmbusResponse::kNoAck;
  return SmbusResponse::kAck;
}

template <class Handler>
SmbusResponse RegisterMapSlave::Run(uint8_t command, Handler handler) {
  const SmbusResponse fault = Fault(command);
  return fault != SmbusResponse::kAck ? fault : handler();
}

template <class Handler>
SmbusResponse RegisterMapSlave::RunWrite(SmbusProtocol protocol, uint8_t command, std::span<const uint8_t> data,
                                         Handler handler) {
  const SmbusResponse response = Run(command, handler);
  // The data span points at the caller's local array or vector, so the record copies it into its
  // own vector.
  if (response == SmbusResponse::kAck)
    writes_.AddMade([&] { return WriteRecord{protocol, command, {data.begin(), data.end()}}; });
  return response;
}

SmbusResponse RegisterMapSlave::ReadByte(uint8_t command, uint8_t& value) {
  return Run(command, [&] { return OnReadByte(command, value); });
}

SmbusResponse RegisterMapSlave::WriteByte(uint8_t command, uint8_t value) {
  const uint8_t data[] = {value};
  return RunWrite(SmbusProtocol::kByteData, command, data, [&] { return OnWriteByte(command, value); });
}

SmbusResponse RegisterMapSlave::ReadWord(uint8_t command, uint16_t& value) {
  return Run(command, [&] { return OnReadWord(command, value); });
}

SmbusResponse RegisterMapSlave::WriteWord(uint8_t command, uint16_t value) {
  // Word data is recorded low byte first: 0x1234 becomes {0x34, 0x12}.
  const uint8_t data[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return RunWrite(SmbusProtocol::kWordData, command, data, [&] { return OnWriteWord(command, value); });
}

SmbusResponse RegisterMapSlave::BlockRead(uint8_t command, std::vector<uint8_t>& bytes) {
  return Run(command, [&] { return OnBlockRead(command, bytes); });
}

SmbusResponse RegisterMapSlave::BlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) {
  return RunWrite(SmbusProtocol::kBlock, command, bytes, [&] { return OnBlockWrite(command, bytes); });
}

SmbusResponse RegisterMapSlave::OnReadByte(uint8_t command, uint8_t& value) {
  value = bytes_[command];
  return SmbusResponse::kAck;
}

SmbusResponse RegisterMapSlave::OnWriteByte(uint8_t command, uint8_t value) {
  bytes_[command] = value;
  return SmbusResponse::kAck;
}

SmbusResponse RegisterMapSlave::OnReadWord(uint8_t command, uint16_t& value) {
  value = GetWord(command);
  return SmbusResponse::kAck;
}

SmbusResponse RegisterMapSlave::OnWriteWord(uint8_t command, uint16_t value) {
  words_[command] = value;
  return SmbusResponse::kAck;
}

SmbusResponse RegisterMapSlave::OnBlockRead(uint8_t command, std::vector<uint8_t>& bytes) {
  // Copy-assigns into the caller's vector, so a block never set leaves it empty.
  bytes = GetBlock(command);  // into the caller's list, whose storage is reused
  return SmbusResponse::kAck;
}

SmbusResponse RegisterMapSlave::OnBlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) {
  blocks_[command] = bytes;
  return SmbusResponse::kAck;
}

}  // namespace Tamber_Sim

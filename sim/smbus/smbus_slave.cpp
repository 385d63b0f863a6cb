#include "sim/smbus/smbus_slave.h"

namespace Tamber_Sim {

uint16_t RegisterMapSlave::GetWord(uint8_t command) const {
  const auto it = words_.find(command);
  return it == words_.end() ? 0 : it->second;
}

std::vector<uint8_t> RegisterMapSlave::GetBlock(uint8_t command) const {
  const auto it = blocks_.find(command);
  return it == blocks_.end() ? std::vector<uint8_t>() : it->second;
}

void RegisterMapSlave::ClearFaults() {
  no_ack_.Clear();
  bus_error_.Clear();
  stuck_busy_.Clear();
}

SmbusResponse RegisterMapSlave::Fault(uint8_t command) {
  const auto hit = [command](FaultTable<int>& table) { return table.Hit(command) || table.Hit(kAnyCommand); };
  if (hit(stuck_busy_)) return SmbusResponse::kStuckBusy;
  if (hit(bus_error_)) return SmbusResponse::kBusError;
  if (hit(no_ack_)) return SmbusResponse::kNoAck;
  return SmbusResponse::kAck;
}

void RegisterMapSlave::Log(SmbusProtocol protocol, uint8_t command, std::vector<uint8_t> data) {
  writes_.push_back({protocol, command, std::move(data)});
}

SmbusResponse RegisterMapSlave::ReadByte(uint8_t command, uint8_t& value) {
  const SmbusResponse fault = Fault(command);
  return fault != SmbusResponse::kAck ? fault : OnReadByte(command, value);
}

SmbusResponse RegisterMapSlave::WriteByte(uint8_t command, uint8_t value) {
  SmbusResponse response = Fault(command);
  if (response == SmbusResponse::kAck) response = OnWriteByte(command, value);
  if (response == SmbusResponse::kAck) Log(SmbusProtocol::kByteData, command, {value});
  return response;
}

SmbusResponse RegisterMapSlave::ReadWord(uint8_t command, uint16_t& value) {
  const SmbusResponse fault = Fault(command);
  return fault != SmbusResponse::kAck ? fault : OnReadWord(command, value);
}

SmbusResponse RegisterMapSlave::WriteWord(uint8_t command, uint16_t value) {
  SmbusResponse response = Fault(command);
  if (response == SmbusResponse::kAck) response = OnWriteWord(command, value);
  if (response == SmbusResponse::kAck)
    Log(SmbusProtocol::kWordData, command, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
  return response;
}

SmbusResponse RegisterMapSlave::BlockRead(uint8_t command, std::vector<uint8_t>& bytes) {
  const SmbusResponse fault = Fault(command);
  return fault != SmbusResponse::kAck ? fault : OnBlockRead(command, bytes);
}

SmbusResponse RegisterMapSlave::BlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) {
  SmbusResponse response = Fault(command);
  if (response == SmbusResponse::kAck) response = OnBlockWrite(command, bytes);
  if (response == SmbusResponse::kAck) Log(SmbusProtocol::kBlock, command, bytes);
  return response;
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
  bytes = GetBlock(command);
  return SmbusResponse::kAck;
}

SmbusResponse RegisterMapSlave::OnBlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) {
  blocks_[command] = bytes;
  return SmbusResponse::kAck;
}

}  // namespace Tamber_Sim

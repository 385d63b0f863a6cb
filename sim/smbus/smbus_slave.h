#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "sim/call_record.h"
#include "sim/faults.h"

namespace Tamber_Sim {

// How one transaction ends on the bus, as the slave makes it end.
enum class SmbusResponse {
  kAck,        // done; read data is valid
  kNoAck,      // the address or a byte was not acknowledged: device error
  kBusError,   // the transfer was lost on the bus (collision): bus error
  kStuckBusy,  // the slave holds the clock low: the host stays busy
};

// The data protocols the host controller runs.
enum class SmbusProtocol { kByteData, kWordData, kBlock };

// A device on the SMBus, addressed by its 8-bit address (bit 0 clear). The
// host controller calls one operation per transaction; a response other than
// kAck leaves the out-values as they were.
class ISmbusSlave {
 public:
  virtual ~ISmbusSlave() = default;
  virtual SmbusResponse ReadByte(uint8_t command, uint8_t& value) = 0;
  virtual SmbusResponse WriteByte(uint8_t command, uint8_t value) = 0;
  virtual SmbusResponse ReadWord(uint8_t command, uint16_t& value) = 0;
  virtual SmbusResponse WriteWord(uint8_t command, uint16_t value) = 0;
  // A block read answers with its byte count (bytes.size()); more than 32
  // bytes is a protocol violation the host passes on as the count it saw.
  virtual SmbusResponse BlockRead(uint8_t command, std::vector<uint8_t>& bytes) = 0;
  virtual SmbusResponse BlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) = 0;
};

// A slave whose commands address registers: 256 byte registers, word
// registers (kept apart from the byte registers, as PMBus commands are) and
// block registers. Chip models derive from it and override the handlers of
// the registers that behave (a command register, a status that clears on
// read); the defaults read and write the maps.
//
// Every transaction first meets the injected faults (by command, or
// kAnyCommand): stuck busy, then bus error, then no acknowledge. Writes that
// the slave acknowledged are recorded in order once a test switches
// recording on (see CallRecord).
class RegisterMapSlave : public ISmbusSlave {
 public:
  static constexpr int kAnyCommand = -1;

  struct WriteRecord {
    SmbusProtocol protocol;
    uint8_t command;
    std::vector<uint8_t> data;  // the byte, the word little-endian, or the block
    bool operator==(const WriteRecord&) const = default;
  };

  SmbusResponse ReadByte(uint8_t command, uint8_t& value) final;
  SmbusResponse WriteByte(uint8_t command, uint8_t value) final;
  SmbusResponse ReadWord(uint8_t command, uint16_t& value) final;
  SmbusResponse WriteWord(uint8_t command, uint16_t value) final;
  SmbusResponse BlockRead(uint8_t command, std::vector<uint8_t>& bytes) final;
  SmbusResponse BlockWrite(uint8_t command, const std::vector<uint8_t>& bytes) final;

  // Register state (no log, no faults).
  void SetByte(uint8_t command, uint8_t value) { bytes_[command] = value; }
  uint8_t GetByte(uint8_t command) const { return bytes_[command]; }
  // A word register never set reads 0.
  void SetWord(uint8_t command, uint16_t value) { words_[command] = value; }
  uint16_t GetWord(uint8_t command) const;
  // A block register never set reads as no bytes.
  void SetBlock(uint8_t command, std::vector<uint8_t> bytes) { blocks_[command] = std::move(bytes); }
  const std::vector<uint8_t>& GetBlock(uint8_t command) const;

  // Faults: the next `times` transactions with this command (kAlways: until
  // cleared) end with the fault.
  void FailNoAck(int command = kAnyCommand, int times = kAlways) { no_ack_.Add(command, times); }
  void FailBusError(int command = kAnyCommand, int times = kAlways) { bus_error_.Add(command, times); }
  void FailStuckBusy(int command = kAnyCommand, int times = kAlways) { stuck_busy_.Add(command, times); }
  void ClearFaults();

  void SetRecording(bool recording) { writes_.SetRecording(recording); }
  const std::vector<WriteRecord>& writes() const { return writes_.entries(); }
  void ClearWrites() { writes_.Clear(); }

 protected:
  // The handlers; each returns kAck or the response it chooses.
  virtual SmbusResponse OnReadByte(uint8_t command, uint8_t& value);
  virtual SmbusResponse OnWriteByte(uint8_t command, uint8_t value);
  virtual SmbusResponse OnReadWord(uint8_t command, uint16_t& value);
  virtual SmbusResponse OnWriteWord(uint8_t command, uint16_t value);
  virtual SmbusResponse OnBlockRead(uint8_t command, std::vector<uint8_t>& bytes);
  virtual SmbusResponse OnBlockWrite(uint8_t command, const std::vector<uint8_t>& bytes);

 private:
  // The injected fault for this command, or kAck.
  SmbusResponse Fault(uint8_t command);
  // The handler's response unless a fault answers first; an acknowledged
  // write is recorded with its data.
  template <class Handler>
  SmbusResponse Run(uint8_t command, Handler handler);
  template <class Handler>
  SmbusResponse RunWrite(SmbusProtocol protocol, uint8_t command, std::span<const uint8_t> data, Handler handler);

  std::array<uint8_t, 256> bytes_{};
  std::map<uint8_t, uint16_t> words_;
  std::map<uint8_t, std::vector<uint8_t>> blocks_;
  FaultTable<int> no_ack_;
  FaultTable<int> bus_error_;
  FaultTable<int> stuck_busy_;
  CallRecord<WriteRecord> writes_;
};

}  // namespace Tamber_Sim

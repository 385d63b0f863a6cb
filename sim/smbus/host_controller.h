#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sim/call_record.h"
#include "sim/port_space.h"
#include "sim/smbus/smbus_slave.h"
#include "sim/virtual_clock.h"

namespace Tamber_Sim {

class Machine;

// The SMBus host controller of an Intel platform controller hub, at its I/O
// registers, with the slaves on its bus.
//
// Registers (offsets from the I/O base):
//   0x0 host status   bit 0 busy (read-only), 1 interrupt (done), 2 device
//                     error, 3 bus error, 4 failed, 5 SMBALERT, 6 in use,
//                     7 byte done; bits 1-7 are cleared by writing 1. In use
//                     is set by the hardware after a read that found it clear.
//   0x2 host control  bit 1 kill, bit 6 start, bits 2-4 the protocol (0x08
//                     byte data, 0x0C word data, 0x14 block); reading it
//                     resets the block buffer's index
//   0x3 host command, 0x4 transmit slave address (bit 0 set: read),
//   0x5 data 0 (byte, low byte, block count), 0x6 data 1 (high byte),
//   0x7 block data (the 32-byte buffer, one byte per access),
//   0xD auxiliary control (bit 1 enables the 32-byte buffer).
// Other offsets are plain storage.
//
// A start makes the host busy. The transaction runs against the slave at the
// address at once; its outcome shows when busy clears: after the configured
// number of status reads (0: the first status read already sees it done).
// A missing or non-acknowledging slave sets device error, a bus error bus
// error; a slave stuck busy keeps the host busy until a kill, which sets
// failed. After an error the data registers keep what they held before.
// Block transfers need the 32-byte buffer enabled; without it, and for the
// protocols not modelled here, the host sets failed.
//
// Every register access costs bus time: with a clock, it advances virtual
// time by the access time (1 microsecond unless set), so code that spins on
// the status against a clock sees time pass.
class SmbusHostController final : public IPortDevice {
 public:
  static constexpr uint16_t kPortCount = 32;
  static constexpr uint16_t kStatus = 0x0, kControl = 0x2, kCommand = 0x3, kAddress = 0x4, kData0 = 0x5,
                            kData1 = 0x6, kBlockData = 0x7, kAuxControl = 0xD;
  static constexpr uint8_t kBusy = 0x01, kInterrupt = 0x02, kDeviceError = 0x04, kBusError = 0x08,
                           kFailed = 0x10, kInUse = 0x40, kByteDone = 0x80;

  explicit SmbusHostController(VirtualClock* clock = nullptr) : clock_(clock) {}

  // Slaves by 8-bit address (bit 0 is ignored). The controller owns them;
  // the returned reference stays valid until the slave is detached.
  template <class Slave, class... Args>
  Slave& AttachSlave(uint8_t address, Args&&... args) {
    auto slave = std::make_unique<Slave>(std::forward<Args>(args)...);
    Slave& ref = *slave;
    AttachSlave(address, std::move(slave));
    return ref;
  }
  void AttachSlave(uint8_t address, std::unique_ptr<ISmbusSlave> slave);
  void DetachSlave(uint8_t address);
  // Takes the slave at the address off the bus and hands it over (null when
  // there is none), so a board can put two register sets behind one address.
  std::unique_ptr<ISmbusSlave> ReleaseSlave(uint8_t address);
  ISmbusSlave* SlaveAt(uint8_t address);

  void SetBusyStatusReads(unsigned reads) { busy_reads_ = reads; }
  // The next transaction started ends with these status bits (device error,
  // bus error, failed) without reaching the bus.
  void FailNextTransaction(uint8_t status_bits) { injected_ = status_bits; }
  void SetAccessTimeNanoseconds(uint64_t ns) { access_ns_ = ns; }

  // One started transaction, as the controller ran it.
  struct Transaction {
    uint8_t address;  // 8-bit, without the read bit
    bool read;
    SmbusProtocol protocol;
    uint8_t command;
    SmbusResponse response;
    bool operator==(const Transaction&) const = default;
  };
  // The transactions are recorded only once a test switches recording on
  // (see CallRecord); they are counted either way.
  void SetRecording(bool recording) { transactions_.SetRecording(recording); }
  const std::vector<Transaction>& transactions() const { return transactions_.entries(); }
  // Transactions started since the last ClearTransactions.
  uint64_t transaction_count() const { return transactions_.count(); }
  void ClearTransactions() { transactions_.Clear(); }

  // Register state without side effects.
  uint8_t status() const { return status_; }
  uint8_t data0() const { return data0_; }
  uint8_t data1() const { return data1_; }
  uint8_t aux_control() const { return aux_control_; }
  bool block_buffer_enabled() const { return (aux_control_ & kE32b) != 0; }
  void SetData(uint8_t data0, uint8_t data1) {
    data0_ = data0;
    data1_ = data1;
  }

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 private:
  static constexpr uint8_t kE32b = 0x02;
  static constexpr uint8_t kStart = 0x40, kKill = 0x02, kProtocolMask = 0x1C;

  // The outcome of the running transaction, applied when busy clears.
  struct Pending {
    uint8_t status_bits = 0;
    bool stuck = false;
    bool set_data0 = false, set_data1 = false, set_buffer = false;
    uint8_t data0 = 0, data1 = 0;
    std::array<uint8_t, 32> buffer{};
  };

  void Start(uint8_t control);
  void Run(SmbusProtocol protocol, Pending& pending);
  void Complete();
  void Tick();

  VirtualClock* clock_;
  uint64_t access_ns_ = 1000;
  unsigned busy_reads_ = 0;
  unsigned busy_reads_left_ = 0;
  uint8_t injected_ = 0;
  std::map<uint8_t, std::unique_ptr<ISmbusSlave>> slaves_;
  CallRecord<Transaction> transactions_;

  uint8_t status_ = 0;
  uint8_t control_ = 0;
  uint8_t command_ = 0;
  uint8_t address_ = 0;
  uint8_t data0_ = 0;
  uint8_t data1_ = 0;
  uint8_t aux_control_ = 0;
  std::array<uint8_t, 32> buffer_{};
  // What a slave answers to a block read, kept between transactions so a
  // read reuses its storage.
  std::vector<uint8_t> block_read_;
  uint8_t index_ = 0;
  std::array<uint8_t, 32> other_{};  // the registers not modelled
  Pending pending_;
};

// Where a simulated board puts its SMBus controller unless told otherwise.
inline constexpr uint16_t kDefaultSmbusBase = 0xEFA0;

// Attaches a host controller to the machine: its registers at `base` in the
// port space (32 ports) and its PCI function at bus 0, device 31, `function`
// (class 0x0C0500 revision 0x10, vendor 0x8086, BAR 0x20 = base | 1 for I/O
// space). The controller's bus time advances the machine's clock.
SmbusHostController& AttachSmbusController(Machine& machine, uint16_t base = kDefaultSmbusBase,
                                           uint32_t function = 4);

}  // namespace Tamber_Sim

/*
 * Simulates an SMBus host controller as a block of I/O ports on the machine. Slaves are kept by
 * their 7-bit address, with the read/write bit cleared. Setting the start bit in the control
 * register runs the whole transaction against the slave at once and keeps the outcome in pending_.
 * Status reads then show busy for busy_reads_ reads before Complete publishes the status bits and
 * data, and a kill aborts the transaction. Every register access advances the machine clock by
 * access_ns_.
 */
#include "sim/smbus/host_controller.h"

#include <algorithm>

#include "sim/machine.h"

namespace Tamber_Sim {

void SmbusHostController::AttachSlave(uint8_t address, std::unique_ptr<ISmbusSlave> slave) {
  // Clearing bit 0 makes 0x51 and 0x50 the same slave; attaching again at an address replaces the
  // slave there.
  slaves_[static_cast<uint8_t>(address & 0xFE)] = std::move(slave);
}

void SmbusHostController::DetachSlave(uint8_t address) { slaves_.erase(static_cast<uint8_t>(address & 0xFE)); }

// Hands ownership back to the caller and forgets the slave; returns null when no slave is there.
std::unique_ptr<ISmbusSlave> SmbusHostController::ReleaseSlave(uint8_t address) {
  const auto it = slaves_.find(static_cast<uint8_t>(address & 0xFE));
  if (it == slaves_.end()) return nullptr;
  std::unique_ptr<ISmbusSlave> slave = std::move(it->second);
  slaves_.erase(it);
  return slave;
}

ISmbusSlave* SmbusHostController::SlaveAt(uint8_t address) {
  const auto it = slaves_.find(static_cast<uint8_t>(address & 0xFE));
  return it == slaves_.end() ? nullptr : it->second.get();
}

void SmbusHostController::Tick() {
  if (clock_ != nullptr && access_ns_ != 0) clock_->AdvanceNanoseconds(access_ns_);
}

uint8_t SmbusHostController::Read(uint16_t offset) {
  Tick();
  switch (offset) {
    case kStatus: {
      // Tracing busy_reads_ = 2: the first two status reads count down and show busy, and the
      // third completes and shows the result. A stuck transaction stays busy until a kill.
      if ((status_ & kBusy) != 0 && !pending_.stuck) {
        if (busy_reads_left_ == 0)
          Complete();
        else
          --busy_reads_left_;
      }
      // The value is taken before kInUse is set, so the first read after a release returns it
      // clear.
      const uint8_t value = status_;
      status_ |= kInUse;  // the semaphore: whoever read it clear owns it now
      return value;
    }
    case kControl:
      // Reading control rewinds the block data index, so block transfers start again at buffer
      // byte 0.
      index_ = 0;
      return static_cast<uint8_t>(control_ & ~kStart);
    case kCommand:
      return command_;
    case kAddress:
      return address_;
    case kData0:
      return data0_;
    case kData1:
      return data1_;
    case kBlockData: {
      const uint8_t value = buffer_[index_];
      // The index wraps around at the end of the buffer.
      index_ = static_cast<uint8_t>((index_ + 1) % buffer_.size());
      return value;
    }
    case kAuxControl:
      return aux_control_;
    default:
      // Other offsets are plain bytes in other_; past its end, reads return 0xFF.
      return offset < other_.size() ? other_[offset] : 0xFF;
  }
}

void SmbusHostController::Write(uint16_t offset, uint8_t value) {
  Tick();
  switch (offset) {
    case kStatus:
      // Each bit written as 1 clears that status bit, except kBusy, which writes cannot clear.
      status_ = static_cast<uint8_t>(status_ & ~(value & ~kBusy));
      break;
    case kControl:
      // Start and kill are acted on but never stored.
      control_ = static_cast<uint8_t>(value & ~(kStart | kKill));
      // The kill is handled before the start, so one write can abort a busy transaction and begin
      // a new one.
      if ((value & kKill) != 0 && (status_ & kBusy) != 0) {
        status_ = static_cast<uint8_t>((status_ & ~kBusy) | kFailed);
        pending_ = Pending();
      }
      if ((value & kStart) != 0) Start(value);
      break;
    case kCommand:
      command_ = value;
      break;
    case kAddress:
      address_ = value;
      break;
    case kData0:
      data0_ = value;
      break;
    case kData1:
      data1_ = value;
      break;
    case kBlockData:
      buffer_[index_] = value;
      index_ = static_cast<uint8_t>((index_ + 1) % buffer_.size());
      break;
    case kAuxControl:
      aux_control_ = value;
      break;
    default:
      if (offset < other_.size()) other_[offset] = value;
      break;
  }
}

void SmbusHostController::Start(uint8_t control) {
  if ((status_ & kBusy) != 0) return;  // a start while busy is lost
  // Clears any earlier outcome and loads the count of busy status reads.
  pending_ = Pending();
  status_ |= kBusy;
  busy_reads_left_ = busy_reads_;

  const uint8_t protocol = control & kProtocolMask;
  // An injected status stands in for the transaction: the slave is not called, no transaction is
  // recorded, and the injection is used only once.
  if (injected_ != 0) {
    pending_.status_bits = injected_;
    injected_ = 0;
  } else if (protocol == 0x08) {
    Run(SmbusProtocol::kByteData, pending_);
  } else if (protocol == 0x0C) {
    Run(SmbusProtocol::kWordData, pending_);
  } else if (protocol == 0x14 && block_buffer_enabled()) {
    Run(SmbusProtocol::kBlock, pending_);
  } else {
    // Any other protocol, and the block protocol while the block buffer is disabled, fails.
    pending_.status_bits = kFailed;  // not modelled
  }
  // With no busy reads configured, the result is published at once, unless the slave is stuck.
  if (busy_reads_left_ == 0 && !pending_.stuck) Complete();
}

void SmbusHostController::Run(SmbusProtocol protocol, Pending& pending) {
  // Bit 0 of the address register selects a read.
  const bool read = (address_ & 1) != 0;
  const uint8_t address = static_cast<uint8_t>(address_ & 0xFE);
  ISmbusSlave* slave = SlaveAt(address);
  SmbusResponse response = SmbusResponse::kNoAck;

  // The slave is not called, but the attempt is still recorded as unacknowledged.
  if (protocol == SmbusProtocol::kBlock && !read && (data0_ == 0 || data0_ > buffer_.size())) {
    // A count the buffer cannot hold: the host refuses to start.
    pending.status_bits = kFailed;
    transactions_.Add({address, read, protocol, command_, SmbusResponse::kNoAck});
    return;
  }

  // With no slave at the address, the response stays kNoAck and ends as kDeviceError.
  if (slave != nullptr) {
    switch (protocol) {
      case SmbusProtocol::kByteData:
        if (read) {
          uint8_t value = 0;
          response = slave->ReadByte(command_, value);
          // The data registers change only on an acknowledged read.
          pending.set_data0 = response == SmbusResponse::kAck;
          pending.data0 = value;
        } else {
          response = slave->WriteByte(command_, data0_);
        }
        break;
      case SmbusProtocol::kWordData:
        if (read) {
          uint16_t value = 0;
          response = slave->ReadWord(command_, value);
          pending.set_data0 = pending.set_data1 = response == SmbusResponse::kAck;
          pending.data0 = static_cast<uint8_t>(value);
          pending.data1 = static_cast<uint8_t>(value >> 8);
        } else {
          response = slave->WriteWord(command_, static_cast<uint16_t>(data1_ << 8 | data0_));
        }
        break;
      case SmbusProtocol::kBlock:
        if (read) {
          std::vector<uint8_t>& bytes = block_read_;
          bytes.clear();
          response = slave->BlockRead(command_, bytes);
          if (response == SmbusResponse::kAck) {
            // The count byte is what the slave sent; the buffer holds at most
            // 32 bytes of what followed.
            pending.set_data0 = pending.set_buffer = true;
            pending.data0 = static_cast<uint8_t>(std::min<size_t>(bytes.size(), 0xFF));
            // Starting from the current buffer, bytes beyond what the slave sent keep their old
            // contents; for example, with a 32-byte buffer, 40 bytes give data0 40 and the first
            // 32 bytes in the buffer.
            pending.buffer = buffer_;
            std::copy_n(bytes.begin(), std::min(bytes.size(), pending.buffer.size()), pending.buffer.begin());
          }
        } else {
          // Sends the first data0_ bytes of the buffer, a count already checked above.
          response = slave->BlockWrite(command_, std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + data0_));
        }
        break;
    }
  }
  transactions_.Add({address, read, protocol, command_, response});

  switch (response) {
    case SmbusResponse::kAck:
      pending.status_bits = kInterrupt;
      break;
    case SmbusResponse::kNoAck:
      pending.status_bits = kDeviceError;
      break;
    case SmbusResponse::kBusError:
      pending.status_bits = kBusError;
      break;
    // No status bit is set, so busy stays until a kill clears it.
    case SmbusResponse::kStuckBusy:
      pending.stuck = true;
      break;
  }
}

void SmbusHostController::Complete() {
  // Clears busy, adds the result bits and copies only the data that the transaction marked, then
  // forgets the pending result.
  status_ = static_cast<uint8_t>((status_ & ~kBusy) | pending_.status_bits);
  if (pending_.set_data0) data0_ = pending_.data0;
  if (pending_.set_data1) data1_ = pending_.data1;
  if (pending_.set_buffer) buffer_ = pending_.buffer;
  pending_ = Pending();
}

// Maps the controller's ports at base, driven by the machine clock, and adds a PCI function at bus
// 0, device 31, whose register at 0x20 holds base with bit 0 set, the PCI mark of an I/O space
// address.
SmbusHostController& AttachSmbusController(Machine& machine, uint16_t base, uint32_t function) {
  SmbusHostController& controller =
      machine.ports().Attach<SmbusHostController>(base, SmbusHostController::kPortCount, &machine.clock());
  PciFunction& pci = machine.pci().Add(0, 31, function);
  pci.SetVendorDevice(0x8086, 0xA323);
  pci.SetClass(0x0C0500, 0x10);
  pci.SetWriteMask(0x08, 4, 0);
  pci.Set32(0x20, static_cast<uint32_t>(base) | 1);
  return controller;
}

}  // namespace Tamber_Sim

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Tamber_Sim {

// A device on the I/O port bus. `offset` is the port minus the first port of
// the range the device was attached at.
class IPortDevice {
 public:
  virtual ~IPortDevice() = default;
  virtual uint8_t Read(uint16_t offset) = 0;
  virtual void Write(uint16_t offset, uint8_t value) = 0;
};

// The I/O port space: devices claim port ranges; a port nobody claims reads
// 0xFF and ignores writes, as an open ISA bus does.
class PortSpace {
 public:
  // Attaches a device at ports [first, first + count). The space owns it; the
  // returned pointer stays valid for the machine's life. Throws
  // std::invalid_argument when the range overlaps another device or wraps.
  template <class Device, class... Args>
  Device& Attach(uint16_t first, uint16_t count, Args&&... args) {
    auto device = std::make_unique<Device>(std::forward<Args>(args)...);
    Device& ref = *device;
    AttachDevice(first, count, std::move(device));
    return ref;
  }
  void AttachDevice(uint16_t first, uint16_t count, std::unique_ptr<IPortDevice> device);
  void Detach(uint16_t first);

  uint8_t Read(uint16_t port);
  void Write(uint16_t port, uint8_t value);

  // The device claiming `port`, or nullptr.
  IPortDevice* DeviceAt(uint16_t port);

 private:
  struct Range {
    uint16_t count;
    std::unique_ptr<IPortDevice> device;
  };
  // Caller holds lock_. Returns the range's first port and the range.
  std::pair<uint16_t, Range*> Find(uint16_t port);

  std::recursive_mutex lock_;  // devices may touch the bus from their handlers
  std::map<uint16_t, Range> ranges_;  // by first port
};

}  // namespace Tamber_Sim

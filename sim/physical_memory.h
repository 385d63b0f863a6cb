#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace Tamber_Sim {

// A window of memory-mapped registers. `offset` is relative to the window's
// base; `size` is 1, 2 or 4. False fails the access.
class IMemoryDevice {
 public:
  virtual ~IMemoryDevice() = default;
  virtual bool Read(uint64_t offset, uint32_t size, uint32_t& value) = 0;
  virtual bool Write(uint64_t offset, uint32_t size, uint32_t value) = 0;
};

// Sparse physical memory: any address reads 0 until written. Windows with
// devices (an MCHBAR register block, say) take the accesses that fall in
// them.
class PhysicalMemory {
 public:
  template <class Device, class... Args>
  Device& Map(uint64_t base, uint64_t size, Args&&... args) {
    auto device = std::make_unique<Device>(std::forward<Args>(args)...);
    Device& ref = *device;
    MapDevice(base, size, std::move(device));
    return ref;
  }
  // Throws std::invalid_argument when the window is empty or overlaps one.
  void MapDevice(uint64_t base, uint64_t size, std::unique_ptr<IMemoryDevice> device);
  void Unmap(uint64_t base);

  bool Read(uint64_t address, uint32_t size, uint32_t& value);
  bool Write(uint64_t address, uint32_t size, uint32_t value);

  // Plain storage, bypassing windows (fixtures and checks).
  uint8_t Peek8(uint64_t address) const;
  uint32_t Peek32(uint64_t address) const;
  void Poke8(uint64_t address, uint8_t value);
  void Poke32(uint64_t address, uint32_t value);

 private:
  static constexpr uint64_t kPage = 4096;
  struct Window {
    uint64_t size;
    std::unique_ptr<IMemoryDevice> device;
  };
  Window* FindWindow(uint64_t address, uint64_t& base);  // caller holds lock_

  mutable std::recursive_mutex lock_;
  std::map<uint64_t, Window> windows_;
  std::map<uint64_t, std::array<uint8_t, kPage>> pages_;
};

}  // namespace Tamber_Sim

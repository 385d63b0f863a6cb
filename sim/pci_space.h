#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Tamber_Sim {

// PCI address as the driver code forms it: bus << 8 | device << 3 | function.
constexpr uint32_t PciAddress(uint32_t bus, uint32_t device, uint32_t function) {
  return (bus & 0xFF) << 8 | (device & 0x1F) << 3 | (function & 0x7);
}

// One PCI function's configuration space (256 bytes, or 4 KiB for PCI
// Express). Every byte starts writable unless a write mask says otherwise.
// Subclass and override ReadConfig/WriteConfig to model a register with
// behaviour (call the base for storage).
class PciFunction {
 public:
  explicit PciFunction(size_t size = 256) : bytes_(size, 0), write_mask_(size, 0xFF) {}
  virtual ~PciFunction() = default;

  size_t size() const { return bytes_.size(); }

  // Accesses of 1, 2 or 4 bytes; false beyond the space.
  virtual bool ReadConfig(uint32_t reg, uint32_t size, uint32_t& value);
  virtual bool WriteConfig(uint32_t reg, uint32_t size, uint32_t value);

  // Direct state for tests and fixtures (no masks, no log).
  void Set8(uint32_t reg, uint8_t value) { bytes_.at(reg) = value; }
  void Set16(uint32_t reg, uint16_t value);
  void Set32(uint32_t reg, uint32_t value);
  uint8_t Get8(uint32_t reg) const { return bytes_.at(reg); }
  uint16_t Get16(uint32_t reg) const;
  uint32_t Get32(uint32_t reg) const;
  // Bits set in `mask` are writable (per byte, from `reg` on, little-endian).
  void SetWriteMask(uint32_t reg, uint32_t size, uint32_t mask);
  void SetVendorDevice(uint16_t vendor, uint16_t device) {
    Set16(0x00, vendor);
    Set16(0x02, device);
  }
  // Class code (base, sub, interface) and revision: the dword at 0x08.
  void SetClass(uint32_t class_code24, uint8_t revision) { Set32(0x08, class_code24 << 8 | revision); }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> write_mask_;
};

// The configuration space of every bus. An address without a function
// fails every access (as the Linux backend does where no configuration file
// exists); the caller's out-value stays untouched.
class PciSpace {
 public:
  // Adds (or replaces) the function at bus/device/function; returns it.
  template <class Function = PciFunction, class... Args>
  Function& Add(uint32_t bus, uint32_t device, uint32_t function, Args&&... args) {
    auto f = std::make_unique<Function>(std::forward<Args>(args)...);
    Function& ref = *f;
    std::lock_guard<std::mutex> guard(lock_);
    functions_[PciAddress(bus, device, function)] = std::move(f);
    return ref;
  }
  void Remove(uint32_t address);
  PciFunction* Find(uint32_t address);

  bool Read(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value);
  bool Write(uint32_t address, uint32_t reg, uint32_t size, uint32_t value);

 private:
  std::mutex lock_;
  std::map<uint32_t, std::unique_ptr<PciFunction>> functions_;
};

}  // namespace Tamber_Sim

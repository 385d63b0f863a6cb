#pragma once

#include <cstdint>

#include "sim/pci_space.h"
#include "sim/physical_memory.h"

namespace Tamber_Sim {

// The memory-mapped PCI configuration window: byte (bus << 20) + (device <<
// 15) + (function << 12) + register of the window is that register of that
// function. Accesses go to the machine's PCI space; a function that does not
// exist reads all ones and ignores writes, as the real window does.
class PciConfigWindow final : public IMemoryDevice {
 public:
  static constexpr uint64_t kSize = uint64_t{256} << 20;  // 256 buses

  explicit PciConfigWindow(PciSpace& pci) : pci_(pci) {}

  bool Read(uint64_t offset, uint32_t size, uint32_t& value) override {
    uint32_t read = 0;
    value = pci_.Read(Address(offset), Register(offset), size, read) ? read : (size == 4 ? 0xFFFFFFFFu
                                                                                     : (1u << (size * 8)) - 1);
    return true;
  }
  bool Write(uint64_t offset, uint32_t size, uint32_t value) override {
    pci_.Write(Address(offset), Register(offset), size, value);
    return true;
  }

 private:
  static uint32_t Address(uint64_t offset) {
    return PciAddress(static_cast<uint32_t>(offset >> 20), static_cast<uint32_t>(offset >> 15),
                      static_cast<uint32_t>(offset >> 12));
  }
  static uint32_t Register(uint64_t offset) { return static_cast<uint32_t>(offset & 0xFFF); }

  PciSpace& pci_;
};

}  // namespace Tamber_Sim

#pragma once

#include <array>
#include <cstdint>

#include "sim/port_space.h"

namespace Tamber_Sim {

// The real-time clock's extended CMOS bank: an index register (offset 0,
// port 0x72) and a data register (offset 1, port 0x73) over 256 bytes.
// Reading the index register gives the index last written.
class ExtendedCmos final : public IPortDevice {
 public:
  static constexpr uint16_t kIndexPort = 0x72;
  static constexpr uint16_t kPortCount = 2;

  uint8_t Read(uint16_t offset) override { return offset == 0 ? index_ : bytes_[index_]; }
  void Write(uint16_t offset, uint8_t value) override {
    if (offset == 0)
      index_ = value;
    else
      bytes_[index_] = value;
  }

  uint8_t Get(uint8_t index) const { return bytes_[index]; }
  void Set(uint8_t index, uint8_t value) { bytes_[index] = value; }
  uint8_t index() const { return index_; }

 private:
  uint8_t index_ = 0;
  std::array<uint8_t, 256> bytes_{};
};

// Port 0xEB: writes only take bus time; reads float.
class DelayPort final : public IPortDevice {
 public:
  static constexpr uint16_t kPort = 0xEB;
  uint8_t Read(uint16_t) override { return 0xFF; }
  void Write(uint16_t, uint8_t value) override {
    last_ = value;
    ++writes_;
  }
  uint8_t last() const { return last_; }
  unsigned writes() const { return writes_; }

 private:
  uint8_t last_ = 0;
  unsigned writes_ = 0;
};

}  // namespace Tamber_Sim

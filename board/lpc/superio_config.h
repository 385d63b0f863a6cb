#pragma once

#include <cstdint>
#include <optional>

namespace Tamber_Hardware_LPC {

// The configuration port pair (index, data) of a detected Super I/O chip,
// 0x2E/0x2F or 0x4E/0x4F.
struct SuperIOPorts {
  uint16_t index = 0;
  uint16_t data = 0;
  friend bool operator==(const SuperIOPorts&, const SuperIOPorts&) = default;
};

// Configuration-port operations on one Super I/O chip.
//
// The ports are a value handed out by the chip detector (those of the last
// Fintek chip it constructed); a default-constructed object stands for "no
// Super I/O was found" and fails every operation without touching a port.
//
// The operations take no lock and do not enter or leave configuration mode
// by themselves: a caller holds the ISA-bus mutex for the whole sequence and
// brackets it with Enter and Exit (RunConfigSequence does both). Every port
// access goes through the driver; a failed access fails the operation.
class SuperIOConfig {
 public:
  SuperIOConfig() = default;
  explicit SuperIOConfig(SuperIOPorts ports) : ports_(ports) {}

  bool IsPresent() const { return ports_.has_value(); }
  std::optional<SuperIOPorts> GetPorts() const { return ports_; }

  // 0x87 twice to the index port.
  bool Enter() const;
  // 0xAA to the index port.
  bool Exit() const;
  // 0x07 to the index port, 0x06 to the data port: logical device 6 (GPIO).
  bool SelectGpioDevice() const;
  // Register number to the index port, then the data port is read.
  std::optional<uint8_t> ReadRegister(uint8_t reg) const;
  // Reads the register, then writes (old & mask) | value back to it.
  bool UpdateRegister(uint8_t reg, uint8_t mask, uint8_t value) const;

 private:
  std::optional<SuperIOPorts> ports_;
};

// Holds the ISA-bus mutex (waiting at most `timeout_ms`), enters
// configuration mode, runs `sequence` and always leaves configuration mode
// again, whatever the sequence did. False when there is no Super I/O, the
// mutex was not obtained (nothing touches a port then), entering failed, or
// the sequence or the exit failed.
template <class Sequence>
bool RunConfigSequence(const SuperIOConfig& config, uint32_t timeout_ms, Sequence&& sequence);

}  // namespace Tamber_Hardware_LPC

#include "board/lpc/superio_config_inl.h"

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/call_record.h"
#include "sim/port_space.h"

namespace Tamber_Sim {

class Machine;

// A Super I/O chip at its configuration port pair (index, then data; two
// ports). The configuration registers answer only in configuration mode:
// 0x87 written twice to the index port enters it, 0xAA leaves it. Register
// 0x07 selects the logical device; 0x20/0x21 are the chip id and revision,
// 0x23/0x24 the vendor id (high, low). Logical device 4 (hardware monitor)
// has its base address in 0x60 (high) and 0x61 (low); logical device 6
// (GPIO) has the registers 0xA2, 0xB0, 0xB1, 0xB2 and 0xF1, whose writes
// are recorded once a test switches recording on (see CallRecord). Outside
// configuration mode the data port reads 0xFF and ignores writes.
//
// A chip may also carry the embedded-controller window: whatever the mode,
// index 0x2E selects one of the window's registers (0x10 address low, 0x11
// address high, 0x12 data) and index 0x2F reads or writes it; the data
// register is the embedded controller's RAM byte at the address. The RAM
// page 0xC400 holds the signature 0x42 0x38, voltages as millivolt pairs
// (low 0x50 + 2i, high 0x51 + 2i), temperatures at 0x7D + i and fan speeds
// as RPM pairs (low 0xA0 + 2i, high 0xA1 + 2i).
class SuperIOChip final : public IPortDevice {
 public:
  static constexpr uint16_t kPortCount = 2;
  static constexpr uint16_t kFintekVendor = 0x1934;
  static constexpr uint16_t kEcPage = 0xC400;

  struct GpioWrite {
    uint8_t reg;
    uint8_t value;
    bool operator==(const GpioWrite&) const = default;
  };

  struct State {
    uint8_t chip_id = 0x10;
    uint8_t revision = 0x05;
    uint16_t vendor = kFintekVendor;
    uint16_t base = 0x0A00;                 // logical device 4, registers 0x60/0x61
    std::optional<uint16_t> base_after_read;  // the base once 0x61 has been read
    std::array<uint8_t, 256> gpio{};        // logical device 6
    bool config_mode = false;
    bool first_key = false;  // one 0x87 seen
    uint8_t index = 0;
    uint8_t device = 0;
    // The embedded-controller window.
    bool has_ec = false;
    uint8_t window_select = 0;
    uint16_t ec_address = 0;
    std::array<uint8_t, 0x10000> ec_ram{};
  };

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

  State& state() { return state_; }
  const State& state() const { return state_; }
  bool in_config_mode() const { return state_.config_mode; }
  void SetRecording(bool recording) { gpio_writes_.SetRecording(recording); }
  const std::vector<GpioWrite>& gpio_writes() const { return gpio_writes_.entries(); }
  // Times configuration mode was entered and left.
  unsigned entries() const { return entries_; }
  unsigned exits() const { return exits_; }

  // The base registers read `base` first and `later` from the moment the low
  // register has been read once (a chip that changes between two readings).
  void ChangeBaseAfterFirstRead(uint16_t later) { state_.base_after_read = later; }

  // The embedded controller: signature written, every reading 0.
  void EnableEmbeddedController();
  // Physical readings of the embedded controller, stored as it stores them
  // (whole millivolts, whole degrees, whole RPM; each clamped to its field).
  void SetEcVoltage(unsigned input, double volts);
  void SetEcTemperature(unsigned input, double degrees);
  void SetEcFanRpm(unsigned input, double rpm);
  void SetEcByte(uint8_t offset, uint8_t value) { state_.ec_ram[kEcPage + offset] = value; }

 private:
  uint8_t ReadConfig(uint8_t reg);
  void WriteConfig(uint8_t reg, uint8_t value);
  void SetEcWord(uint8_t low_offset, uint16_t value);

  State state_;
  CallRecord<GpioWrite> gpio_writes_;
  unsigned entries_ = 0;
  unsigned exits_ = 0;
};

// The hardware monitor of a Fintek chip at its index (base + 5) and data
// (base + 6) ports, attached at base + 5. Inputs are physical values at the
// chip's pins, encoded as the chip does: 8 mV per count saturating at 255;
// fan counts of 1500000 / RPM, 0xFFF for a stopped fan; temperatures in
// whole degrees, or on the F71858 in the format of its mode (register 0x69).
class FintekMonitor final : public IPortDevice {
 public:
  static constexpr uint16_t kPortCount = 2;
  static constexpr uint8_t kFanCountHigh[4] = {0xA0, 0xB0, 0xC0, 0xD0};

  explicit FintekMonitor(bool f71858 = false) : f71858_(f71858) {}

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

  void SetVoltage(unsigned input, double volts);
  void SetTemperature(unsigned input, double degrees);
  void SetFanRpm(unsigned input, double rpm);
  // The F71858's temperature mode, bits 1:0 of register 0x69.
  void SetF71858Mode(uint8_t mode);

  uint8_t Register(uint8_t reg) const { return registers_[reg]; }
  void SetRegister(uint8_t reg, uint8_t value) { registers_[reg] = value; }
  unsigned reads() const { return reads_; }

 private:
  bool f71858_;
  uint8_t index_ = 0;
  unsigned reads_ = 0;
  std::array<uint8_t, 256> registers_{};
};

// A Fintek chip on a machine: its configuration device and its hardware
// monitor.
struct FintekChip {
  SuperIOChip& config;
  FintekMonitor& monitor;
};

// Attaches a Fintek chip (chip id 0x10, `revision`, vendor 0x1934) at the
// configuration pair starting at `index_port` (0x2E or 0x4E), with its
// hardware monitor at `base` + 5. The base registers read `base`.
FintekChip AttachFintekChip(Machine& machine, uint16_t index_port = 0x2E, uint16_t base = 0x0A00,
                            uint8_t revision = 0x05, bool f71858 = false);

// Attaches a configuration device that answers `chip_id` and `revision` at
// the pair starting at `index_port` (another maker's chip, or garbage).
SuperIOChip& AttachSuperIOChip(Machine& machine, uint16_t index_port, uint8_t chip_id, uint8_t revision);

}  // namespace Tamber_Sim

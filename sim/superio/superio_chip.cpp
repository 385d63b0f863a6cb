/*
 * Simulates a Super I/O chip's two-port configuration interface and a Fintek hardware monitor as
 * port devices on a machine. SuperIOChip::Read and Write route each access by offset and by the
 * current index. Offset 0 carries the entry and exit keys and the index. Offset 1 goes to the
 * embedded-controller window when the chip has one, and otherwise to ReadConfig or WriteConfig,
 * which answer only in configuration mode. The Set* helpers store physical readings in EC RAM or
 * in monitor registers in the chip's own encoding, and AttachFintekChip places the monitor
 * relative to the base the configuration registers report.
 */
#include "sim/superio/superio_chip.h"

#include <algorithm>
#include <cmath>

#include "sim/machine.h"

namespace Tamber_Sim {

namespace {

constexpr uint8_t kEnterKey = 0x87;
constexpr uint8_t kExitKey = 0xAA;
constexpr uint8_t kDeviceSelect = 0x07;
constexpr uint8_t kWindowSelect = 0x2E;
constexpr uint8_t kWindowData = 0x2F;
constexpr uint8_t kWindowAddressLow = 0x10;
constexpr uint8_t kWindowAddressHigh = 0x11;
constexpr uint8_t kWindowRam = 0x12;
constexpr uint8_t kGpioRegisters[] = {0xA2, 0xB0, 0xB1, 0xB2, 0xF1};

// The nearest whole value, clamped to [0, max].
uint32_t Clamp(double value, uint32_t max) {
  // The negated test sends zero, negatives and NaN to 0; for example 0.4 rounds to 0, and 70000
  // with max 0xFFFF gives 0xFFFF.
  if (!(value > 0.0)) return 0;
  const double rounded = std::round(value);
  return rounded >= max ? max : static_cast<uint32_t>(rounded);
}

bool IsGpioRegister(uint8_t reg) {
  return std::find(std::begin(kGpioRegisters), std::end(kGpioRegisters), reg) != std::end(kGpioRegisters);
}

}  // namespace

uint8_t SuperIOChip::Read(uint16_t offset) {
  // The index port reads back the last index written only in configuration mode; outside it the
  // index is still stored but reads 0xFF.
  if (offset == 0) return state_.config_mode ? state_.index : 0xFF;
  // The window is checked before the mode, so with has_ec set, indexes 0x2F and 0x2E reach the
  // window in either mode and never the configuration registers of the same numbers.
  if (state_.has_ec && state_.index == kWindowData) {
    switch (state_.window_select) {
      case kWindowAddressLow: return static_cast<uint8_t>(state_.ec_address);
      case kWindowAddressHigh: return static_cast<uint8_t>(state_.ec_address >> 8);
      // ec_address is 16 bits and the RAM holds 0x10000 bytes, so every address falls inside the
      // array.
      case kWindowRam: return state_.ec_ram[state_.ec_address];
      default: return 0xFF;
    }
  }
  if (state_.has_ec && state_.index == kWindowSelect) return state_.window_select;
  if (!state_.config_mode) return 0xFF;
  return ReadConfig(state_.index);
}

void SuperIOChip::Write(uint16_t offset, uint8_t value) {
  if (offset == 0) {
    if (value == kEnterKey) {
      // Entry needs two 0x87 writes in a row: the first sets first_key, the second enters the mode
      // and counts one entry, and any other byte in between clears first_key; a further 0x87 while
      // already in the mode counts nothing.
      if (state_.first_key && !state_.config_mode) {
        state_.config_mode = true;
        ++entries_;
      }
      state_.first_key = true;
    } else {
      state_.first_key = false;
      // 0xAA leaves the mode only when the chip is in it, so exits_ counts only real exits.
      if (value == kExitKey && state_.config_mode) {
        state_.config_mode = false;
        ++exits_;
      }
    }
    // Every byte written to offset 0, keys included, also becomes the index.
    state_.index = value;
    return;
  }
  if (state_.has_ec && state_.index == kWindowSelect) {
    state_.window_select = value;
    return;
  }
  if (state_.has_ec && state_.index == kWindowData) {
    switch (state_.window_select) {
      case kWindowAddressLow: state_.ec_address = static_cast<uint16_t>((state_.ec_address & 0xFF00) | value); break;
      case kWindowAddressHigh:
        // Each half replaces only its own byte: writing 0x34 as the low byte and then 0x12 as the
        // high byte gives 0x1234, whatever the old address was.
        state_.ec_address = static_cast<uint16_t>((state_.ec_address & 0x00FF) | value << 8);
        break;
      case kWindowRam: state_.ec_ram[state_.ec_address] = value; break;
      default: break;
    }
    return;
  }
  // Data writes with any other index are dropped outside configuration mode.
  if (state_.config_mode) WriteConfig(state_.index, value);
}

uint8_t SuperIOChip::ReadConfig(uint8_t reg) {
  switch (reg) {
    case kDeviceSelect: return state_.device;
    case 0x20: return state_.chip_id;
    case 0x21: return state_.revision;
    case 0x23: return static_cast<uint8_t>(state_.vendor >> 8);
    case 0x24: return static_cast<uint8_t>(state_.vendor);
    default: break;
  }
  // The high byte at 0x60 reads without side effects, and the switch to base_after_read happens on
  // the low read at 0x61, so a high-then-low pair returns the old base whole and later reads
  // return the new one.
  if (state_.device == 4 && reg == 0x60) return static_cast<uint8_t>(state_.base >> 8);
  if (state_.device == 4 && reg == 0x61) {
    const auto low = static_cast<uint8_t>(state_.base);
    if (state_.base_after_read) {
      state_.base = *state_.base_after_read;
      state_.base_after_read.reset();
    }
    return low;
  }
  // GPIO values live in a 256-byte array indexed by register number; unknown registers, or any
  // other device, read 0xFF.
  if (state_.device == 6 && IsGpioRegister(reg)) return state_.gpio[reg];
  return 0xFF;
}

void SuperIOChip::WriteConfig(uint8_t reg, uint8_t value) {
  if (reg == kDeviceSelect) {
    state_.device = value;
    return;
  }
  // Only the GPIO registers of device 6 are writable; each write is stored and also handed to
  // gpio_writes_, which keeps it according to its recording switch.
  if (state_.device == 6 && IsGpioRegister(reg)) {
    state_.gpio[reg] = value;
    gpio_writes_.Add({reg, value});
  }
}

void SuperIOChip::EnableEmbeddedController() {
  state_.has_ec = true;
  // The signature fills the first two bytes of page kEcPage; the rest of the RAM is left as it
  // was.
  SetEcByte(0x00, 0x42);
  SetEcByte(0x01, 0x38);
}

void SuperIOChip::SetEcWord(uint8_t low_offset, uint16_t value) {
  SetEcByte(low_offset, static_cast<uint8_t>(value));
  // Stored low byte first, with the high byte at the next offset; that offset wraps within 8 bits.
  SetEcByte(static_cast<uint8_t>(low_offset + 1), static_cast<uint8_t>(value >> 8));
}

void SuperIOChip::SetEcVoltage(unsigned input, double volts) {
  // Input i uses offsets 0x50 + 2i; for example, 3.3 V on input 2 stores 3300 = 0x0CE4, with 0xE4
  // at 0x54 and 0x0C at 0x55.
  SetEcWord(static_cast<uint8_t>(0x50 + 2 * input), static_cast<uint16_t>(Clamp(volts * 1000.0, 0xFFFF)));
}

void SuperIOChip::SetEcTemperature(unsigned input, double degrees) {
  // Whole degrees: 45.6 rounds to 46, negatives give 0 and anything above 255 gives 255.
  SetEcByte(static_cast<uint8_t>(0x7D + input), static_cast<uint8_t>(Clamp(degrees, 0xFF)));
}

void SuperIOChip::SetEcFanRpm(unsigned input, double rpm) {
  SetEcWord(static_cast<uint8_t>(0xA0 + 2 * input), static_cast<uint16_t>(Clamp(rpm, 0xFFFF)));
}

uint8_t FintekMonitor::Read(uint16_t offset) {
  // Reads of the index port are not counted; only data-port reads increase reads_.
  if (offset == 0) return index_;
  ++reads_;
  return registers_[index_];
}

void FintekMonitor::Write(uint16_t offset, uint8_t value) {
  if (offset == 0)
    index_ = value;
  else
    registers_[index_] = value;
}

void FintekMonitor::SetVoltage(unsigned input, double volts) {
  // At 8 mV per count, 1.2 V gives 150, and anything from about 2.04 V up saturates at 255.
  registers_[0x20 + input] = static_cast<uint8_t>(Clamp(volts / 0.008, 0xFF));
}

void FintekMonitor::SetTemperature(unsigned input, double degrees) {
  if (!f71858_) {
    registers_[0x72 + 2 * input] = static_cast<uint8_t>(Clamp(degrees, 0xFF));
    return;
  }
  // 1/128 degree steps, kept to eighths of a degree; the sign in bit 15
  // (mode 2: also bit 7 of the high byte; mode 3: bit 0 of the low byte).
  const uint8_t mode = registers_[0x69] & 3;
  // Modes 2 and 3 are signed and cover -128 to 127.875, while the other modes are unsigned and
  // cover 0 to 255.875; floor then keeps whole eighths.
  const double limited = mode >= 2 ? std::clamp(degrees, -128.0, 127.875) : std::clamp(degrees, 0.0, 255.875);
  const auto eighths = static_cast<int32_t>(std::floor(limited * 8.0));
  // For 25.5 degrees in mode 2, eighths is 204 and bits is 0x0CC0, giving high 0x0CC0 >> 7 = 25
  // and low 4 << 5 = 0x80. For -1.0, eighths is -8 and bits is 0xFF80, giving high 0xFF and low 0;
  // in mode 3 bit 0 of low then takes bit 15.
  const auto bits = static_cast<uint16_t>(eighths * 16);
  // In modes 0 and 1 the high byte is the whole degrees, eighths / 8, up to 255.
  const auto high = static_cast<uint8_t>(mode >= 2 ? bits >> 7 : eighths / 8);
  auto low = static_cast<uint8_t>(((bits >> 4) & 7) << 5);
  if (mode == 3) low = static_cast<uint8_t>(low | ((bits >> 15) & 1));
  registers_[0x70 + 2 * input] = high;
  registers_[0x71 + 2 * input] = low;
}

void FintekMonitor::SetFanRpm(unsigned input, double rpm) {
  // The count is 1500000 / RPM capped at 0xFFF, so 1500 RPM gives 1000 (0x03 high, 0xE8 low);
  // zero, negative or NaN RPM reads as a stopped fan, 0xFFF.
  const uint32_t count = rpm > 0.0 ? Clamp(1500000.0 / rpm, 0xFFF) : 0xFFF;
  // input indexes the four-entry table, so it ranges from 0 to 3; the low byte sits in the
  // register after the high one.
  registers_[kFanCountHigh[input]] = static_cast<uint8_t>(count >> 8);
  registers_[kFanCountHigh[input] + 1] = static_cast<uint8_t>(count);
}

void FintekMonitor::SetF71858Mode(uint8_t mode) {
  // Only bits 1:0 change; the other bits of 0x69 are kept.
  registers_[0x69] = static_cast<uint8_t>((registers_[0x69] & ~3) | (mode & 3));
}

FintekChip AttachFintekChip(Machine& machine, uint16_t index_port, uint16_t base, uint8_t revision, bool f71858) {
  // The configuration device keeps the base as given, while the monitor is attached at the base
  // rounded down to a multiple of 8 plus 5, so base 0x0A00 gives 0x0A05.
  SuperIOChip& config = AttachSuperIOChip(machine, index_port, 0x10, revision);
  config.state().base = base;
  FintekMonitor& monitor =
      machine.ports().Attach<FintekMonitor>(static_cast<uint16_t>((base & ~7) + 5), FintekMonitor::kPortCount, f71858);
  return {config, monitor};
}

SuperIOChip& AttachSuperIOChip(Machine& machine, uint16_t index_port, uint8_t chip_id, uint8_t revision) {
  SuperIOChip& chip = machine.ports().Attach<SuperIOChip>(index_port, SuperIOChip::kPortCount);
  chip.state().chip_id = chip_id;
  chip.state().revision = revision;
  return chip;
}

}  // namespace Tamber_Sim

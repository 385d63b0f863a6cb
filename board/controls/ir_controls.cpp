/*
 * Maps millivolts to register codes for IR35204 and IR35201 loops and for IR3570B loops, and
 * writes them over SMBus. Each constructor builds its voltage table from its static VoltageToCode
 * and picks the registers from the loop number; an unknown loop or kind leaves the control
 * refusing every write and read-back. The IR35204 splits a 9-bit VID over a flag bit and a VID
 * byte, or writes a signed offset byte for kind 1, and puts the flag back when the VID byte fails.
 * The IR3570B calls ClearE4Bit0, writes 0xFF to 0x3D and then a 16-bit low/high code, restoring E4
 * when a write fails.
 */
#include "board/controls/ir_controls.h"

namespace Tamber_Hardware_LPC {
namespace {

using Tamber_Hardware::BuildVoltageTable;
using Tamber_Hardware::ControlMode;

constexpr uint8_t kVidRegisterCommand = 0x3D;  // written 0xFF before a new code
constexpr int32_t kNineBitMax = 0x1FF;

// Codes of the table: a kind or loop without a code gives 0 (such a control
// refuses every write).
template <class Code>
auto TableCode(Code code) {
  return [code](int32_t mv) { return code(mv).value_or(0); };
}

}  // namespace

// --- IR35204 / IR35201 ------------------------------------------------------

std::optional<int32_t> IR35204::VoltageToCode(int32_t millivolts, int32_t kind, int32_t vid_offset_mv) {
  switch (kind) {
    case 0:
      // Kind 0, 5 mV steps after adding the VID offset: 1000 mV with offset 0 gives 198.
      return (millivolts + vid_offset_mv - 10) / 5;
    case 1:
      // Kind 1, the signed offset in 5 mV steps: 100 mV gives 20, -50 mV gives -10.
      return (2 * millivolts) / 10;
    case 2:
      // Kind 2: 1000 mV gives 200.
      return (millivolts - 10) / 5 + 2;
    case 3:
      // Kind 3, 10 mV steps: 1000 mV gives 100.
      return (millivolts - 10) / 10 + 1;
    default:
      return std::nullopt;
  }
}

IR35204::IR35204(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                 int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv, ControlMode default_mode,
                 int32_t vid_offset_mv, int32_t loop, int32_t kind)
    : IR35204(sensor, "IR35204", settings, address, minimum_mv, maximum_mv, step_mv, default_mv, default_mode,
              vid_offset_mv, loop, kind, 4) {}

// kind is kept only inside [0, kinds): four kinds for the IR35204, two for the IR35201; otherwise
// kind_ is -1. Only default modes 10 and 11 let 0 V through as a release.
IR35204::IR35204(const Tamber_Hardware::ISensor& sensor, std::string_view name, Tamber_Hardware::ISettings* settings,
                 uint8_t address, int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv,
                 ControlMode default_mode, int32_t vid_offset_mv, int32_t loop, int32_t kind, int32_t kinds)
    : SmbusChipControl(sensor, name, settings, Tamber_Hardware::kKeepingPolicy,
                       {minimum_mv, maximum_mv, default_mv, default_mode},
                       BuildVoltageTable(minimum_mv, maximum_mv, step_mv, true, TableCode([=](int32_t mv) {
                                           return VoltageToCode(mv, kind, vid_offset_mv);
                                         })),
                       address),
      vid_offset_mv_(vid_offset_mv),
      kind_(kind >= 0 && kind < kinds ? kind : -1),
      releases_at_zero_(default_mode == 10 || default_mode == 11) {
  // Flag register, VID register, offset register, flag mask; any other loop leaves registers_
  // empty.
  if (loop == 1) registers_ = Registers{0xE5, 0xE3, 0xE1, 0x80};
  if (loop == 2) registers_ = Registers{0xE5, 0xE4, 0x00, 0x40};
}

IR35201::IR35201(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                 int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv,
                 ControlMode default_mode, int32_t loop, int32_t kind)
    : IR35204(sensor, "IR35201", settings, address, minimum_mv, maximum_mv, step_mv, default_mv, default_mode, 0,
              loop, kind, 2) {}

bool IR35204::WriteVoltage(int32_t millivolts) {
  // A release skips the range check; the VID written for 0 V is then code 0.
  const bool release = millivolts == 0 && releases_at_zero_;
  if (!release && !InRange(millivolts)) return false;
  if (!registers_ || kind_ < 0) return false;
  const Tamber_Hardware::VoltageRegPair& entry = FloorEntry(millivolts);
  // Recomputed from the floor entry's voltage with this control's kind and VID offset.
  const std::optional<int32_t> code = VoltageToCode(entry.millivolts, kind_, vid_offset_mv_);
  if (!code) return false;
  if (kind_ == 1) {
    // The signed offset byte; loop 2 has none.
    if (registers_->offset == 0 || *code < -128 || *code > 127) return false;
    return WriteByte(registers_->offset, static_cast<uint8_t>(*code));
  }
  // Nine bits at most: 0x1FF is written, 0x200 and negative codes are refused.
  const int32_t vid = millivolts == 0 ? 0 : *code;
  if (vid < 0 || vid > kNineBitMax) return false;
  return WriteVid(vid);
}

bool IR35204::WriteVid(int32_t code) {
  const Registers& r = *registers_;
  if (!BusPresent()) return false;
  const std::optional<uint8_t> flags = ReadByte(r.flag);
  if (!flags) return false;
  // Bit 0 of the code goes to the flag bit, bits 8-1 to the VID byte: code 0x123 sets the mask bit
  // and writes 0x91.
  const auto with_bit = static_cast<uint8_t>((code & 1) ? (*flags | r.mask) : (*flags & ~r.mask));
  if (!WriteByte(r.flag, with_bit)) return false;
  if (WriteByte(r.vid, static_cast<uint8_t>(code >> 1))) return true;
  // The VID register kept its old code: so does the flag bit.
  WriteByte(r.flag, *flags);
  return false;
}

std::optional<int32_t> IR35204::ReadBack() {
  if (!registers_ || kind_ < 0 || !BusPresent()) return std::nullopt;
  const Registers& r = *registers_;
  if (kind_ == 1) {
    if (r.offset == 0) return std::nullopt;
    const std::optional<uint8_t> value = ReadByte(r.offset);
    return value ? FindCode(*value, 0x00FF) : std::nullopt;
  }
  const std::optional<uint8_t> flags = ReadByte(r.flag);
  if (!flags) return std::nullopt;
  const std::optional<uint8_t> vid = ReadByte(r.vid);
  if (!vid) return std::nullopt;
  // Code 0 (the processor drives the loop) is no table entry.
  const uint32_t code = static_cast<uint32_t>(*vid) << 1 | ((*flags & r.mask) != 0 ? 1u : 0u);
  return code == 0 ? std::nullopt : FindCode(code);
}

// --- IR3570B ----------------------------------------------------------------

std::optional<int32_t> IR3570B::VoltageToCode(int32_t millivolts, int32_t loop, int32_t vid_offset_mv) {
  int32_t code = 0;
  if (loop == 1) {
    const int32_t t = millivolts + vid_offset_mv;
    // Loop 1, t being the voltage plus the offset: up to 1500 mV, 5 mV steps with code 1 at 250 mV
    // (1200 gives 191, 1500 gives 251 = 0xFB); above that, low byte 0xFB and the high byte counts
    // 5 mV steps past 1500 (1510 gives 0x2FB).
    code = t > 1500 ? ((t - 1500) / 5) << 8 | 0xFB : (t - 250) / 5 + 1;
  } else if (loop == 2) {
    // Loop 2 likewise in 10 mV steps past 3000 mV: 3000 gives 0xFB, 3020 gives 0x2FB.
    code = millivolts > 3000 ? ((millivolts - 3000) / 10) << 8 | 0xFB : (millivolts - 500) / 10 + 1;
  } else {
    return std::nullopt;
  }
  // Voltages far enough below the first step give negative codes, refused here along with codes
  // past 16 bits.
  if (code < 0 || code > 0xFFFF) return std::nullopt;
  return code;
}

IR3570B::IR3570B(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                 int32_t minimum_mv, int32_t maximum_mv, int32_t default_mv, int32_t vid_offset_mv, int32_t loop)
    : SmbusChipControl(sensor, "IR3570B", settings, Tamber_Hardware::kResettingPolicy,
                       {minimum_mv, maximum_mv, default_mv, 0},
                       BuildVoltageTable(minimum_mv, maximum_mv, 1, true, TableCode([=](int32_t mv) {
                                           return VoltageToCode(mv, loop, vid_offset_mv);
                                         })),
                       address),
      vid_offset_mv_(vid_offset_mv),
      loop_(loop) {
  // Other loops leave low_register_ 0, and VoltageToCode gives no code for them either.
  if (loop == 1) low_register_ = 0x6A, high_register_ = 0x8D;
  if (loop == 2) low_register_ = 0x6C, high_register_ = 0x8E;
}

bool IR3570B::WriteVoltage(int32_t millivolts) {
  if (!InRange(millivolts)) return false;
  const std::optional<int32_t> code = VoltageToCode(FloorEntry(millivolts).millivolts, loop_, vid_offset_mv_);
  if (!code || low_register_ == 0) return false;
  std::optional<uint8_t> found;
  if (!ClearE4Bit0(&found)) return false;
  // 0x3D takes 0xFF before the low/high pair; a failure of either write restores E4.
  if (WriteByte(kVidRegisterCommand, 0xFF) && WriteLowHigh(low_register_, high_register_, static_cast<uint16_t>(*code)))
    return true;
  RestoreE4(found);
  return false;
}

std::optional<int32_t> IR3570B::ReadBack() {
  if (low_register_ == 0) return std::nullopt;
  const std::optional<uint16_t> code = ReadLowHigh(low_register_, high_register_);
  return code ? FindCode(*code) : std::nullopt;
}

}  // namespace Tamber_Hardware_LPC

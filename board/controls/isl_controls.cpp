/*
 * Writes one PMBus page of an ISL-family controller, whose table maps each millivolt value to
 * itself, so a request writes its floor entry's voltage as the word. Every chip access starts by
 * writing PAGE, through ReadModeWord or ReadBack. GetControlMode turns bits 5-4 of 0xF0 into a
 * mode; WriteVoltage clears those bits, writes the voltage register, then sets them by the mode.
 * ISL69138 is an ISL95138 fixed to 1 mV steps on VOUT_COMMAND.
 */
#include "board/controls/isl_controls.h"

namespace Tamber_Hardware_LPC {
namespace {

constexpr uint16_t kModeBits = 0x0030;     // bits 5-4 of 0xF0
constexpr uint16_t kAdaptiveBits = 0x0010;  // 01
constexpr uint16_t kOverrideBits = 0x0030;  // 11
constexpr uint16_t kOverrideBit = 0x0020;   // bit 5
constexpr uint16_t kTrimRowTarget = 1200;   // VOUT_COMMAND under a trim in adaptive mode

}  // namespace

ISL95138::ISL95138(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                   int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv,
                   Tamber_Hardware::ControlMode default_mode, uint8_t page, int32_t register_choice)
    : SmbusChipControl(sensor, "ISL95138", settings, Tamber_Hardware::kKeepingDefaultFallbackPolicy,
                       {minimum_mv, maximum_mv, default_mv, default_mode},
                       Tamber_Hardware::BuildVoltageTable(minimum_mv, maximum_mv, step_mv, false,
                                                          [](int32_t mv) { return mv; }),
                       address),
      read_register_(register_choice == kVoutTrimChoice ? kVoutTrim : kVoutCommand),
      page_(page),
      register_choice_(register_choice) {}

ISL69138::ISL69138(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                   int32_t minimum_mv, int32_t maximum_mv, int32_t default_mv,
                   Tamber_Hardware::ControlMode default_mode, uint8_t page)
    : ISL95138(sensor, settings, address, minimum_mv, maximum_mv, 1, default_mv, default_mode, page,
               kVoutCommandChoice) {}

std::optional<uint16_t> ISL95138::ReadModeWord() {
  if (!WriteByte(kPage, page_) || !BusPresent()) return std::nullopt;
  return ReadWord(kModeRegister);
}

Tamber_Hardware::ControlMode ISL95138::GetControlMode() {
  const Tamber_Hardware::ControlMode current = mode();
  // Modes outside 9 to 12 come from memory alone; a failed read keeps the remembered mode.
  if (current < 9 || current > 12) return current;
  const std::optional<uint16_t> word = ReadModeWord();
  if (!word) return current;
  const uint16_t bits = *word & kModeBits;
  // Modes 9 and 10 become 10 when bits 5-4 read 01, else 9; modes 11 and 12 become 12 when they
  // read 11, else 11.
  if (current <= 10)
    SetModeInMemory(bits == kAdaptiveBits ? 10 : 9);
  else
    SetModeInMemory(bits == kOverrideBits ? 12 : 11);
  return mode();
}

bool ISL95138::WriteVoltage(int32_t millivolts) {
  // 0 V hands a processor-plane row back to adaptive use; on any other row
  // it is a request out of range like any other.
  const bool release = millivolts == 0 && (HoldsMode(10) || HoldsMode(11));
  if (!release && !InRange(millivolts)) return false;
  if (register_choice_ != kVoutCommandChoice && register_choice_ != kVoutTrimChoice) return false;
  const auto code = static_cast<uint16_t>(FloorEntry(millivolts).millivolts);
  const std::optional<uint16_t> found = ReadModeWord();
  if (!found) return false;
  // Bits 5-4 are cleared while the voltage register is written: a found word of 0x0035 gives
  // 0x0005.
  const uint16_t cleared = *found & static_cast<uint16_t>(~kModeBits);
  if (!WriteWord(kModeRegister, cleared)) return false;
  // From here a failure puts the mode bits back as they were found.
  const auto fail = [&] {
    WriteWord(kModeRegister, *found);
    return false;
  };
  if (!WriteWord(register_choice_ == kVoutTrimChoice ? kVoutTrim : kVoutCommand, code)) return fail();
  uint16_t final_word = *found;
  // Mode 10 ends with bits 01 (0x0005 becomes 0x0015) and VOUT_COMMAND at 1200; mode 12 with bits
  // 11 and VOUT_TRIM 0; mode 11 with bit 5 cleared from the found word; other modes put the found
  // word back.
  switch (mode()) {
    case 10:
      if (!WriteWord(kVoutCommand, kTrimRowTarget)) return fail();
      final_word = cleared | kAdaptiveBits;
      break;
    case 12:
      if (!WriteWord(kVoutTrim, 0)) return fail();
      final_word = cleared | kOverrideBits;
      break;
    case 11:
      // Adaptive for the target: override (bit 5) ends here.
      final_word = *found & static_cast<uint16_t>(~kOverrideBit);
      break;
    default:
      break;
  }
  // fail() restores the found word and returns false, so a failed final write also tries that
  // restore.
  return WriteWord(kModeRegister, final_word) || fail();
}

std::optional<int32_t> ISL95138::ReadBack() {
  if (!WriteByte(kPage, page_) || !BusPresent()) return std::nullopt;
  const std::optional<uint16_t> word = ReadWord(read_register_);
  return word ? FindCode(*word) : std::nullopt;
}

}  // namespace Tamber_Hardware_LPC

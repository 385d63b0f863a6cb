/*
 * Writes a core voltage through four CHL-family regulator controls over SMBus and reads it back.
 * Each class turns millivolts into a chip code with its own CodeOf, and the SmbusChipControl base
 * is handed a voltage table built from that function in 5 mV steps. WriteVoltage checks the range
 * and whether the code fits, then sends its register bytes in a fixed order. The writes are
 * chained with &&, so the first failed write stops the rest. ReadBack reads the code registers
 * back and passes the code to FindCode.
 */
#include "board/controls/chl_controls.h"

namespace Tamber_Hardware_LPC {
namespace {

using Tamber_Hardware::BuildVoltageTable;
using Tamber_Hardware::kResettingPolicy;
using Tamber_Hardware::kResettingSaveAlwaysPolicy;

// Each vendor-register write begins by writing 0x00 to this register, before any VID or extension
// byte.
constexpr uint8_t kFirstWrite = 0xC0;
constexpr uint8_t kEnableValue = 0x40;  // bit 6: the VID register drives the loop
constexpr uint8_t kSetupValue = 0x0F;

// CHL8325A and its Zq23 variant.
constexpr uint8_t kEnable = 0xD0, kVid = 0xD1, kExtension = 0xB3, kSetup = 0xBC;

// PMBus commands.
constexpr uint8_t kPage = 0x00, kOperation = 0x01, kVoutMode = 0x20, kVoutCommand = 0x21;
constexpr uint8_t kVoutModeLinearMinus7 = 0x19;
constexpr uint8_t kOperationOn = 0x80;

constexpr int32_t kChlMinimumMv = 1200, kChlMaximumMv = 1990, kChlDefaultMv = 1500;
constexpr int32_t kLowLimitMv = 900;  // the Zq23's and the CHL8328's minimum

// The VID register's part and the extension's part of a code that counts
// beyond 0xFF.
constexpr uint8_t VidPart(int32_t code) { return code > 0xFF ? 0xFF : static_cast<uint8_t>(code); }
// Worked example: code 0x105 splits into VID 0xFF and extension 6, and the read-backs rebuild it
// as 6 + 0xFF = 0x105. A code up to 0xFF leaves the extension at 0.
constexpr uint8_t ExtensionPart(int32_t code) { return code > 0xFF ? static_cast<uint8_t>(code - 0xFF) : 0; }

}  // namespace

// --- CHL8325A ---------------------------------------------------------------

int32_t CHL8325A::CodeOf(int32_t millivolts) { return (millivolts - 1200) / 5 + 0xBF; }

CHL8325A::CHL8325A(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings)
    : SmbusChipControl(sensor, "CHL8325A", settings, kResettingSaveAlwaysPolicy,
                       {kChlMinimumMv, kChlMaximumMv, kChlDefaultMv, 0},
                       BuildVoltageTable(kChlMinimumMv, kChlMaximumMv, 5, false, CodeOf), kAddress) {}

// Worked example: 1990 mV gives 790 / 5 + 0xBF = 0x15D, so VID 0xFF and extension 0x5E. The enable
// byte goes last, after both code bytes.
bool CHL8325A::WriteVoltage(int32_t millivolts) {
  if (!InRange(millivolts)) return false;
  const int32_t code = CodeOf(millivolts);
  if (code - 0xFF > 0x7F) return false;  // the extension holds at most 0x7F
  return WriteByte(kFirstWrite, 0x00) && WriteByte(kVid, VidPart(code)) &&
         WriteByte(kExtension, ExtensionPart(code)) && WriteByte(kEnable, kEnableValue);
}

std::optional<int32_t> CHL8325A::ReadBack() {
  if (!BusPresent()) return std::nullopt;
  const std::optional<uint8_t> low = ReadByte(kVid);
  if (!low) return std::nullopt;
  const std::optional<uint8_t> high = ReadByte(kExtension);
  if (!high) return std::nullopt;
  // An extension beyond 0x7F is no code of this control.
  const uint32_t code = *high == 0 ? *low : (*high <= 0x7F ? *high + 0xFFu : 0x17Eu);
  return FindCode(code);
}

// --- CHL8325A_Zq23 ----------------------------------------------------------

int32_t CHL8325A_Zq23::CodeOf(int32_t millivolts, int32_t vid_base_mv) {
  // Worked example with a base of 500 mV: 2100 mV gives 320 steps. That is more than 0xFF, so the
  // code is (65 << 8) | 0xFF = 0x41FF: low byte 0xFF, high byte 0x41.
  const int32_t steps = (millivolts - vid_base_mv) / 5;
  if (steps <= 0xFF) return steps;
  return (steps - 255) << 8 | 0xFF;
}

CHL8325A_Zq23::CHL8325A_Zq23(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings,
                             uint8_t address, int32_t maximum_mv, int32_t default_mv, int32_t vid_base_mv)
    : SmbusChipControl(sensor, "CHL8325A_Zq23", settings, kResettingPolicy, {kLowLimitMv, maximum_mv, default_mv, 0},
                       BuildVoltageTable(kLowLimitMv, maximum_mv, 5, false,
                                         [vid_base_mv](int32_t mv) { return CodeOf(mv, vid_base_mv); }),
                       address),
      vid_base_mv_(vid_base_mv) {}

bool CHL8325A_Zq23::WriteVoltage(int32_t millivolts) {
  // Out of range is refused: the default is never put in its place.
  if (!InRange(millivolts)) return false;
  const int32_t code = CodeOf(millivolts, vid_base_mv_);
  if (code < 0 || code > 0xFFFF) return false;
  // Unlike CHL8325A, setup and enable are written before the code bytes, and the high byte is the
  // raw upper byte of the code.
  return WriteByte(kFirstWrite, 0x00) && WriteByte(kSetup, kSetupValue) && WriteByte(kEnable, kEnableValue) &&
         WriteByte(kVid, static_cast<uint8_t>(code)) && WriteByte(kExtension, static_cast<uint8_t>(code >> 8));
}

std::optional<int32_t> CHL8325A_Zq23::ReadBack() {
  const std::optional<uint16_t> code = ReadLowHigh(kVid, kExtension);
  return code ? FindCode(*code) : std::nullopt;
}

// --- CHL8325A_Zq24 ----------------------------------------------------------

int32_t CHL8325A_Zq24::CodeOf(int32_t millivolts) { return (millivolts - 820) * 10 / 78 + 105; }

CHL8325A_Zq24::CHL8325A_Zq24(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings,
                             int32_t minimum_mv, int32_t maximum_mv, int32_t default_mv, uint8_t page)
    : SmbusChipControl(sensor, "CHL8325A_Zq24", settings, kResettingPolicy, {minimum_mv, maximum_mv, default_mv, 0},
                       BuildVoltageTable(minimum_mv, maximum_mv, 5, false, CodeOf), kAddress),
      page_(page) {}

// Worked example: 1200 mV gives 380 × 10 / 78 = 48 (truncated) + 105 = 153.
bool CHL8325A_Zq24::WriteVoltage(int32_t millivolts) {
  if (!InRange(millivolts)) return false;
  const int32_t code = CodeOf(millivolts);
  if (code < 0 || code > 0xFFFF) return false;
  // Retries one step up to kAttempts times. Each step must succeed before the next one starts, and
  // a step that fails every time ends the write with false.
  const auto attempt = [](auto step) {
    for (int i = 0; i < kAttempts; ++i)
      if (step()) return true;
    return false;
  };
  return attempt([&] { return WriteByte(kPage, page_); }) &&
         attempt([&] { return WriteByte(kVoutMode, kVoutModeLinearMinus7); }) &&
         attempt([&] { return WriteWord(kVoutCommand, static_cast<uint16_t>(code)); }) &&
         attempt([&] { return WriteByte(kOperation, kOperationOn); });
}

std::optional<int32_t> CHL8325A_Zq24::ReadBack() {
  // PAGE is written first so that the VOUT_COMMAND read addresses the same page as the write.
  if (!WriteByte(kPage, page_) || !BusPresent()) return std::nullopt;
  // A byte read of the word command gives its low byte, which tells the
  // codes of one board range apart.
  const std::optional<uint8_t> low = ReadByte(kVoutCommand);
  return low ? FindCode(*low, 0x00FF) : std::nullopt;
}

// --- CHL8328 ----------------------------------------------------------------

int32_t CHL8328::CodeOf(int32_t millivolts) { return (millivolts - 900) / 5 + 0x83; }

CHL8328::CHL8328(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                 int32_t maximum_mv, int32_t default_mv, int32_t loop)
    : SmbusChipControl(sensor, "CHL8328", settings, kResettingPolicy, {kLowLimitMv, maximum_mv, default_mv, 0},
                       BuildVoltageTable(kLowLimitMv, maximum_mv, 5, false, CodeOf), address) {
  // Any loop other than 1 or 2 leaves registers_ empty, so WriteVoltage and ReadBack always fail
  // for it.
  if (loop == 1) registers_ = Registers{0xD0, 0xD1, 0xB3, 0xBC};
  if (loop == 2) registers_ = Registers{0xD2, 0xD3, 0xB4, 0xBD};
}

bool CHL8328::WriteVoltage(int32_t millivolts) {
  // Out of range writes nothing: the loop's software setting stays as it is.
  if (!registers_ || !InRange(millivolts)) return false;
  const Registers& r = *registers_;
  const int32_t code = CodeOf(millivolts);
  // Here the extension may hold up to 0xFF. Worked example: 1400 mV gives 100 + 0x83 = 0xE7, which
  // needs no extension.
  if (code - 0xFF > 0xFF) return false;
  if (!WriteByte(kFirstWrite, 0x00) || !WriteByte(r.setup, kSetupValue) || !WriteByte(r.vid, VidPart(code)))
    return false;
  // The enable bit is set in the value read; without one nothing more goes.
  const std::optional<uint8_t> enable = BusPresent() ? ReadByte(r.enable) : std::nullopt;
  if (!enable) return false;
  // The other bits of the enable register are kept: only bit 6 is added to the value that was
  // read.
  return WriteByte(r.enable, static_cast<uint8_t>(*enable | kEnableValue)) &&
         WriteByte(r.extension, ExtensionPart(code));
}

std::optional<int32_t> CHL8328::ReadBack() {
  if (!registers_ || !BusPresent()) return std::nullopt;
  const std::optional<uint8_t> low = ReadByte(registers_->vid);
  if (!low) return std::nullopt;
  const std::optional<uint8_t> high = ReadByte(registers_->extension);
  if (!high) return std::nullopt;
  // Unlike CHL8325A, no cap is placed on the extension byte before the lookup.
  return FindCode(*high == 0 ? *low : *high + 0xFFu);
}

}  // namespace Tamber_Hardware_LPC

/*
 * Drives two voltage controls over SMBus: the IR3563A pairs a VID byte with a Super I/O GPIO pin
 * that selects the output range, and the IR3567A writes a 16-bit code split over a low and a high
 * register of one loop. Both build their voltage table at construction from their own CodeOf. On a
 * write they take the floor table entry, call ClearE4Bit0 first and RestoreE4 with what it found
 * when a register write fails. The IR3563A's pin state lives in one process-wide RangeState that
 * every instance reads and updates, so a range change made by one instance is seen by all.
 */
#include "board/controls/ir356x_controls.h"

#include "board/controls/chl_controls.h"

namespace Tamber_Hardware_LPC {
namespace {

using Tamber_Hardware::BuildVoltageTable;

constexpr uint8_t kPinDrive = 0xB0;  // 1: the pin is driven
constexpr uint8_t kPinLevel = 0xB1;  // 1: low range, 0: high range

// The range pin's state, shared by every IR3563A control of the process.
struct RangeState {
  // While set, the next write takes the configuration-mode path whatever range it asks for.
  bool first_write = true;
  bool high_range = false;
};
// A function-local static, built on first use and put back to its defaults only by
// ResetRangeState.
RangeState& SharedRangeState() {
  static RangeState state;
  return state;
}

}  // namespace

// --- IR3563A ----------------------------------------------------------------

int32_t IR3563A::CodeOf(int32_t millivolts) {
  // Low range, 10 mV steps with code 1 at 500 mV: 1500 mV gives 101 (0x65), 2300 mV gives 181
  // (0xB5).
  if (millivolts <= kRangeSplitMv) return (millivolts - 500) / 10 + 1;
  // High range, the code of 0.8 times the voltage: 2310 mV becomes 1848 and code 135 (0x87), 3050
  // mV code 195 (0xC3); integer division floors each step.
  return ((millivolts * 100) / 125 - 500) / 10 + 1;
}

void IR3563A::ResetRangeState() { SharedRangeState() = RangeState(); }
bool IR3563A::HighRangeRecorded() { return SharedRangeState().high_range; }

IR3563A::IR3563A(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                 int32_t default_mv, int32_t gpio_selector, SuperIOConfig superio)
    : SmbusChipControl(sensor, "IR3563A", settings, Tamber_Hardware::kResettingPolicy,
                       {kMinimumMv, kMaximumMv, default_mv, 0},
                       BuildVoltageTable(kMinimumMv, kMaximumMv, 1, true, CodeOf), address),
      superio_(superio) {
  // Any other selector leaves gpio_bit_ 0, and both WriteVoltage and ReadBack then refuse.
  if (gpio_selector == 42) gpio_mask_ = 0xFB, gpio_bit_ = 0x04;
  if (gpio_selector == 45) gpio_mask_ = 0xDF, gpio_bit_ = 0x20;
}

// Selects the GPIO device, sets the pin's drive bit, then its level bit: cleared for the high
// range, set for the low; the chain stops at the first step that fails.
bool IR3563A::WritePin(const SuperIOConfig& config, bool high) const {
  return config.SelectGpioDevice() && config.UpdateRegister(kPinDrive, gpio_mask_, gpio_bit_) &&
         config.UpdateRegister(kPinLevel, gpio_mask_, high ? 0 : gpio_bit_);
}

bool IR3563A::WriteVoltage(int32_t millivolts) {
  if (!InRange(millivolts) || gpio_bit_ == 0) return false;
  const auto code = static_cast<uint8_t>(FloorEntry(millivolts).code);
  const bool high = millivolts > kRangeSplitMv;
  RangeState& state = SharedRangeState();
  std::optional<uint8_t> found;
  // Same range as recorded: only the VID byte changes, outside configuration mode.
  if (!state.first_write && state.high_range == high) {
    if (!ClearE4Bit0(&found)) return false;
    if (WriteByte(kVidRegister, code)) return true;
    RestoreE4(found);
    return false;
  }

  // The pin moves: everything runs in configuration mode, before the first
  // SMBus write, so that a Super I/O that cannot be had changes nothing.
  bool written = false;
  // written is set only where every write of the path succeeded, so the result does not depend on
  // what RunConfigSequence itself returns.
  RunConfigSequence(superio_, kIsaBusWaitMs, [&](const SuperIOConfig& config) {
    if (!ClearE4Bit0(&found)) return false;
    // Read first so that a failed pin write on the way up can put the old code back.
    const std::optional<uint8_t> old_code = ReadByte(kVidRegister);
    if (!old_code) {
      RestoreE4(found);
      return false;
    }
    // Reaching this path after an earlier write means the recorded range differed from the new low
    // one, so it was high; that is the range restored below.
    const bool was_first = state.first_write;
    if (high) {
      if (!WriteByte(kVidRegister, code)) {
        RestoreE4(found);
        return false;
      }
      if (!WritePin(config, true)) {
        WriteByte(kVidRegister, *old_code);
        RestoreE4(found);
        return false;
      }
      // Recorded only after both the VID and the pin write succeeded.
      state = {false, true};
      written = true;
      return true;
    }
    if (!WritePin(config, false)) {
      RestoreE4(found);
      return false;
    }
    // Recorded before the VID write, since the pin already sits in the low range.
    state = {false, false};
    if (WriteByte(kVidRegister, code)) {
      written = true;
      return true;
    }
    // The old code stays: so does the old range, where one was known. The
    // processor gets the rail back either way.
    if (!was_first && WritePin(config, true)) state = {false, true};
    RestoreE4(found);
    return false;
  });
  // A failed exit from configuration mode does not undo the voltage set.
  return written;
}

std::optional<int32_t> IR3563A::ReadBack() {
  if (!BusPresent() || gpio_bit_ == 0) return std::nullopt;
  const std::optional<uint8_t> code = ReadByte(kVidRegister);
  if (!code) return std::nullopt;
  std::optional<uint8_t> level;
  RunConfigSequence(superio_, kIsaBusWaitMs, [&](const SuperIOConfig& config) {
    if (config.SelectGpioDevice()) level = config.ReadRegister(kPinLevel);
    return level.has_value();
  });
  if (!level) return std::nullopt;
  // A clear level bit means the high range, matching WritePin.
  const bool high = (*level & gpio_bit_) == 0;
  // Codes 0x87 to 0xB5 occur in both ranges: the pin tells which.
  for (const Tamber_Hardware::VoltageRegPair& entry : GetVoltageTable())
    if (entry.code == *code && (entry.millivolts > kRangeSplitMv) == high) return entry.millivolts;
  // No table entry has this code in the range the pin shows.
  return std::nullopt;
}

// --- IR3567A ----------------------------------------------------------------

int32_t IR3567A::CodeOf(int32_t millivolts, int32_t vid_base_mv) {
  // Same code formula as CHL8325A_Zq23, with this control's VID base.
  return CHL8325A_Zq23::CodeOf(millivolts, vid_base_mv);
}

IR3567A::IR3567A(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, int32_t default_mv,
                 int32_t vid_base_mv, int32_t loop)
    : SmbusChipControl(sensor, "IR3567A", settings, Tamber_Hardware::kResettingPolicy, {900, 1990, default_mv, 0},
                       BuildVoltageTable(900, 1990, 1, true,
                                         [vid_base_mv](int32_t mv) { return CodeOf(mv, vid_base_mv); }),
                       kAddress),
      vid_base_mv_(vid_base_mv) {
  // Any other loop leaves low_register_ 0, and every write and read-back is refused.
  if (loop == 1) low_register_ = 0x6A, high_register_ = 0x8D;
  if (loop == 2) low_register_ = 0x6C, high_register_ = 0x8E;
}

bool IR3567A::WriteVoltage(int32_t millivolts) {
  if (!InRange(millivolts) || low_register_ == 0) return false;
  // The code is derived from the floor entry's voltage and must fit the 16-bit register pair.
  const int32_t code = CodeOf(FloorEntry(millivolts).millivolts, vid_base_mv_);
  if (code < 0 || code > 0xFFFF) return false;
  std::optional<uint8_t> found;
  if (!ClearE4Bit0(&found)) return false;
  if (WriteLowHigh(low_register_, high_register_, static_cast<uint16_t>(code))) return true;
  RestoreE4(found);
  return false;
}

std::optional<int32_t> IR3567A::ReadBack() {
  if (low_register_ == 0) return std::nullopt;
  const std::optional<uint16_t> code = ReadLowHigh(low_register_, high_register_);
  return code ? FindCode(*code) : std::nullopt;
}

}  // namespace Tamber_Hardware_LPC

/*
 * Drives the SLG505YC264C over the SMBus. A frequency is turned into the 10-bit n, which is
 * written across two registers and enabled through the control register. A read rebuilds the
 * frequency from those same three registers, and the strap index comes from the extended CMOS.
 */
#include "hardware/clock/slg505yc264c.h"

#include <cmath>

#include "hardware/driver/ring0.h"
#include "hardware/smbus/smbus.h"

namespace Tamber_ICCS {

namespace {
constexpr uint8_t kNLowFixedBits = 0x0D;

// The low two bits of the extended CMOS byte; unknown when it cannot be read.
uint32_t StrapFromCmos() {
  const std::optional<uint8_t> byte = Ring0::ReadExtendedCmosByte();
  // Only bits 0-1 are kept, so a successful read always gives an index from 0 to 3.
  return byte ? *byte & 3u : kStrapUnknown;
}
}  // namespace

SLG505YC264C::SLG505YC264C() : BoardClockGenerator(kMinimum, kMaximum, StrapFromCmos()) {}

std::optional<int> SLG505YC264C::NFor(uint32_t frequency) {
  // Example: 105 000 000 Hz gives 5 200 000; divided by 238 600 that is 21.79, plus 413 is 434.79,
  // so n = 435, which the chip runs at as 105 049 200 Hz.
  const float sum = static_cast<float>(frequency) - 100'000'000.0f + 200'000.0f;
  const float quotient = sum / 238'600.0f;
  const float offset = quotient + 413.0f;
  const double n = std::floor(static_cast<double>(offset) + 0.5);
  // A very low frequency gives a negative n and a high one passes 1023; both are refused here,
  // before the bus is touched.
  if (!(n >= 0.0 && n <= kMaxN)) return std::nullopt;
  return static_cast<int>(n);
}

uint32_t SLG505YC264C::FrequencyOf(uint8_t n_low, uint8_t n_high, uint8_t control) {
  const int n = (n_low >> 6) + n_high * 4;
  // The chip's default stands when bit 7 of the control byte is clear, or when the ten bits of n
  // and the low six bits of register 0x8F are all zero.
  if (((n_low & 0x3F) != 0 || n != 0) && (control & kUseN) != 0)
    return static_cast<uint32_t>(static_cast<int64_t>(n - 413) * 238'600 + 99'800'000);
  return kDefaultFrequency;
}

uint32_t SLG505YC264C::GetRange(int usage, ClockRange* range) {
  if (Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance()) {
    uint8_t ignored = 0;
    bus->ReadByte(kAddress, kRange, &ignored);
  }
  // The range is the base class's answer whether or not the read of 0x80 worked.
  return BoardClockGenerator::GetRange(usage, range);
}

uint32_t SLG505YC264C::GetFrequency(int usage, ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return kClockWrongUsage;
  // A strap the CMOS did not give when the instance was made: the base
  // clock would be shown at the wrong ratio for the whole run.
  if (!IsKnownStrap(GetStrapIndex())) SetStrapIndex(StrapFromCmos());
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance();
  if (bus == nullptr) return kClockFailed;
  uint8_t n_low = 0, n_high = 0, control = 0;
  if (!bus->ReadByte(kAddress, kNLow, &n_low) || !bus->ReadByte(kAddress, kNHigh, &n_high) ||
      !bus->ReadByte(kAddress, kControl, &control))
    return kClockFailed;
  // All three reads must succeed; a single failure answers 20, and the record is never handed to
  // Deliver.
  return Deliver(FrequencyOf(n_low, n_high, control), settings);
}

uint32_t SLG505YC264C::SetFrequency(int usage, const ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return kClockWrongUsage;
  const std::optional<int> n = NFor(settings->frequency);
  if (!n) return kClockFailed;
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance();
  if (bus == nullptr) return kClockFailed;
  // Example: n = 435 puts 0xCD in 0x8F (435 & 3 = 3 in bits 6-7, plus 0x0D) and 0x6C (435 >> 2 =
  // 108) in 0x90.
  const bool written = bus->WriteByte(kAddress, kControl, 0x00) &&
                       bus->WriteByte(kAddress, kNLow, static_cast<uint8_t>((*n & 3) << 6 | kNLowFixedBits)) &&
                       bus->WriteByte(kAddress, kNHigh, static_cast<uint8_t>(*n >> 2)) &&
                       bus->WriteByte(kAddress, kControl, kUseN);
  return written ? kClockOk : kClockFailed;
}

}  // namespace Tamber_ICCS

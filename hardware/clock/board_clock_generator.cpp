/*
 * Provides the shared base-clock logic of the board's clock generators: a range and strap index
 * fixed at construction, and the reading and writing of the base clock through the chip's 9-byte
 * SMBus block record. A read fetches the record from the present SMBus, maps its divider byte to a
 * divider through a function the caller supplies, and computes count × 1 000 000 / divider. A
 * write first checks that the count fits. It then reads the record, patches the divider byte and
 * the count, and writes all 9 bytes back, so the chip's other settings stay as they were.
 */
#include "hardware/clock/board_clock_generator.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "hardware/smbus/smbus.h"

namespace Tamber_ICCS {

bool FrequencyFromCount(uint64_t count, uint64_t divider, uint32_t& frequency) {
  if (divider == 0) return false;
  // The count comes from a 16-bit field, so count × 1 000 000 stays far inside 64 bits. For
  // example, a count of 10000 with a divider of 100 gives 100 000 000.
  const uint64_t hz = count * kHzPerMHz / divider;
  if (hz > std::numeric_limits<uint32_t>::max()) return false;
  frequency = static_cast<uint32_t>(hz);
  return true;
}

bool CountFromFrequency(uint32_t frequency, uint32_t step, uint32_t max_count, uint32_t& count) {
  if (step == 0) return false;
  // Integer division drops the remainder, so the count is rounded down.
  const uint32_t result = frequency / step;
  if (result > max_count) return false;
  count = result;
  return true;
}

bool BlockClockRecord::Read(Tamber_Hardware::SMBus& bus) {
  Tamber_Hardware::SMBus::Block block;
  if (!bus.BlockRead(block) || block.size < kSize) return false;
  // Bytes beyond the first 9 are ignored.
  std::copy_n(block.bytes.begin(), kSize, bytes_.begin());
  return true;
}

bool BlockClockRecord::Write(Tamber_Hardware::SMBus& bus) const {
  return bus.BlockWrite(std::vector<uint8_t>(bytes_.begin(), bytes_.end()));
}

void BlockClockRecord::SetCount(uint16_t count) {
  // Little-endian: a count of 0x1234 gives byte 0 = 0x34 and byte 1 = 0x12.
  bytes_[0] = static_cast<uint8_t>(count);
  bytes_[1] = static_cast<uint8_t>(count >> 8);
}

BoardClockGenerator::BoardClockGenerator(uint32_t minimum, uint32_t maximum, uint32_t strap_index)
    : minimum_(minimum), maximum_(maximum), strap_index_(strap_index) {
  initialised_ = true;
}

BoardClockGenerator::~BoardClockGenerator() { initialised_ = false; }

uint32_t BoardClockGenerator::GetRange(int usage, ClockRange* range) {
  // The null check comes first, so a null range gives kClockNoRecord even for a usage that is not
  // served.
  if (range == nullptr) return kClockNoRecord;
  if (usage != kUsageBaseClock) return kClockFailed;
  range->minimum = minimum_;
  range->maximum = maximum_;
  return kClockOk;
}

uint32_t BoardClockGenerator::Deliver(uint32_t frequency, ClockSettings* settings) const {
  settings->frequency = frequency;
  settings->strap_index = strap_index_;
  return kClockOk;
}

uint32_t BoardClockGenerator::ReadBlockFrequency(ClockSettings* settings,
                                                 std::optional<uint32_t> (*divider_of)(uint8_t)) const {
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance();
  BlockClockRecord record;
  if (bus == nullptr || !record.Read(*bus)) return kClockFailed;
  const std::optional<uint32_t> divider = divider_of(record.DividerByte());
  uint32_t frequency = 0;
  if (!divider || !FrequencyFromCount(record.Count(), *divider, frequency)) return kClockFailed;
  return Deliver(frequency, settings);
}

uint32_t BoardClockGenerator::WriteBlockFrequency(uint32_t frequency, const BlockDivider& divider) {
  // A frequency the count cannot hold is refused before the bus is touched.
  uint32_t count = 0;
  // The step is 1 000 000 / divider in integer division. With a divider of 100, the step is 10000,
  // and a frequency of 100 000 000 gives a count of 10000, which reads back as the same frequency.
  if (!CountFromFrequency(frequency, kHzPerMHz / divider.divider, 0xFFFF, count)) return kClockFailed;
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::PresentInstance();
  BlockClockRecord record;
  if (bus == nullptr || !record.Read(*bus)) return kClockFailed;
  // For example, an old byte of 0x5A with clear = 0x0F and set = 0x03 gives 0x50 | 0x03 = 0x53.
  record.SetDividerByte(static_cast<uint8_t>((record.DividerByte() & ~divider.clear) | divider.set));
  record.SetCount(static_cast<uint16_t>(count));
  return record.Write(*bus) ? kClockOk : kClockFailed;
}

}  // namespace Tamber_ICCS

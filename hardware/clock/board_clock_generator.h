#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "hardware/clock/iclock.h"

namespace Tamber_Hardware {
class SMBus;
}

namespace Tamber_ICCS {

inline constexpr uint32_t kHzPerMHz = 1'000'000;

// count × 1 000 000 / divider, in 64 bits. False for a divider of 0 or a
// frequency beyond 32 bits.
bool FrequencyFromCount(uint64_t count, uint64_t divider, uint32_t& frequency);

// frequency / step in integer division; false when the count is above
// `max_count` (it would not fit the chip's field).
bool CountFromFrequency(uint32_t frequency, uint32_t step, uint32_t max_count, uint32_t& count);

// The record of the block clock chips (block command 0x2D at 0xD2): byte 0
// count low, byte 1 count high, bytes 2 to 7 the chip's other settings,
// written back unchanged, byte 8 the divider code.
class BlockClockRecord {
 public:
  static constexpr size_t kSize = 9;

  // Reads the record. False unless the read delivers at least 9 bytes; only
  // the first 9 are kept.
  bool Read(Tamber_Hardware::SMBus& bus);
  // Writes exactly the 9 bytes.
  bool Write(Tamber_Hardware::SMBus& bus) const;

  uint16_t Count() const { return static_cast<uint16_t>(bytes_[1] << 8 | bytes_[0]); }
  void SetCount(uint16_t count);
  uint8_t DividerByte() const { return bytes_[8]; }
  void SetDividerByte(uint8_t value) { bytes_[8] = value; }

 private:
  std::array<uint8_t, kSize> bytes_{};
};

// What a base-clock write puts into the block record: the divider the count
// is computed for, and the new divider byte = (old AND NOT clear) OR set.
struct BlockDivider {
  uint32_t divider;
  uint8_t clear;
  uint8_t set;
};

// Common part of the board's clock-chip generators: the range of the base
// clock, the strap index and the initialised flag. Only the base clock
// (usage 0) is served here; GetRange of another usage is 20.
class BoardClockGenerator : public IClock {
 public:
  uint32_t GetRange(int usage, ClockRange* range) override;
  // An unknown strap gives 1: the chip's own frequency.
  float GetStrapRatio() override { return IsKnownStrap(strap_index_) ? StrapRatio(strap_index_) : 1.0f; }

  bool IsInitialised() const { return initialised_; }
  uint32_t GetStrapIndex() const { return strap_index_; }
  uint32_t GetMinimum() const { return minimum_; }
  uint32_t GetMaximum() const { return maximum_; }

 protected:
  BoardClockGenerator(uint32_t minimum, uint32_t maximum, uint32_t strap_index = 0);
  ~BoardClockGenerator() override;

  // A successful base-clock read: frequency and strap index into the record.
  uint32_t Deliver(uint32_t frequency, ClockSettings* settings) const;
  void SetStrapIndex(uint32_t strap_index) { strap_index_ = strap_index; }

  // Base clock from the block record: the divider from byte 8 (none: 20),
  // frequency = count × 1 000 000 / divider. 20 without an SMBus, for a
  // record shorter than 9 bytes or a frequency beyond 32 bits.
  uint32_t ReadBlockFrequency(ClockSettings* settings, std::optional<uint32_t> (*divider_of)(uint8_t)) const;

  // Sets the base clock through the block record: reads it, puts in the
  // divider byte and count = frequency / (1 000 000 / divider) (integer
  // divisions) and writes the 9 bytes back. 20 without an SMBus, for a
  // record shorter than 9 bytes (nothing is written then), a count beyond 16
  // bits or a failed write.
  static uint32_t WriteBlockFrequency(uint32_t frequency, const BlockDivider& divider);

 private:
  bool initialised_ = false;
  uint32_t minimum_;
  uint32_t maximum_;
  uint32_t strap_index_;
};

}  // namespace Tamber_ICCS

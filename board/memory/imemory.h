#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tamber_Hardware_Memory {

// Value ids: one space for the global values and the per-channel timings.
enum MemoryValueId : int32_t {
  kMemoryType = 0,          // 0 DDR3, 1 DDR4
  kChannelCount = 1,
  kDramClock = 2,           // kHz, half the transfer rate
  kMemoryRatio = 3,
  kFirstChannel = 4,        // first populated channel; 0xFFFFFFFF (-1) when none
  kCasLatency = 5,          // tCL
  kRasToCasDelay = 6,       // tRCD (with tRP in one field on the client controller)
  kRasPrecharge = 7,        // tRP
  kCycleTime = 8,           // tRAS
  kRefreshDelay = 9,        // tRFC
  kCommandRate = 10,        // 0 1T, 1 1.5T, 2 2T, 3 3T
  kFourActivateWindow = 11, // tFAW
  kWriteRecovery = 12,
  kCasWriteLatency = 13,    // tCWL
  kRowToRowDelay = 14,      // tRRD
  kRowToRowDelayShort = 15, // tRRD_S
  kRowToRowDelayLong = 16,  // tRRD_L
};

// The memory configuration the processor's memory controller runs with,
// read once when the reader is made; only the DRAM clock is read again, on
// each request for it.
class IMemory {
 public:
  virtual ~IMemory() = default;
  // False (out untouched) when the channel does not exist or holds no value
  // for the id.
  virtual bool GetChannelValue(int32_t channel, int32_t id, uint32_t* value) = 0;
  // False (out untouched) when the id has no value.
  virtual bool GetValue(int32_t id, uint32_t* value) = 0;
  // Appends the timing table's ids in table order; always true.
  virtual bool GetTimingIds(std::vector<uint32_t>& ids) = 0;
  // The timing table's name for the id; none for an id not in the table.
  virtual std::optional<std::string> GetTimingName(int32_t id) = 0;
};

// One row of a timing table: the field is (register >> shift) & mask.
struct TimingRow {
  int32_t id;
  const char* name;
  uint32_t reg;
  uint32_t shift;
  uint32_t mask;
};

// What both readers share: the value maps and the table lookups.
class MemoryReader : public IMemory {
 public:
  bool GetChannelValue(int32_t channel, int32_t id, uint32_t* value) override;
  bool GetValue(int32_t id, uint32_t* value) override;
  bool GetTimingIds(std::vector<uint32_t>& ids) override;
  std::optional<std::string> GetTimingName(int32_t id) override;

 protected:
  MemoryReader(const std::vector<TimingRow>& table, size_t channels) : table_(table), channels_(channels) {}

  // Called before GetValue answers for the DRAM clock.
  virtual void RefreshDramClock() {}

  // The DRAM clock from single-precision arithmetic: truncated, and absent
  // when the result is not a count of kHz a u32 holds.
  void SetDramClock(float khz);

  const std::vector<TimingRow>& table_;
  std::map<int32_t, uint32_t> values_;
  std::vector<std::map<int32_t, uint32_t>> channels_;
  uint32_t reference_khz_ = 0;  // 133333, 100000, or 0 when unknown
  int32_t board_model_ = 36;
};

}  // namespace Tamber_Hardware_Memory

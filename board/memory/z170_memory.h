#pragma once

#include "board/memory/imemory.h"

namespace Tamber_Hardware_Memory {

// The client processors' memory controller: the channel timing registers in
// the host bridge's MCHBAR window (channel 0 at +0x4000, channel 1 at
// +0x4400); ratio, reference clock and channel count from the overclocking
// mailbox. Two channels.
class Z170Memory : public MemoryReader {
 public:
  static constexpr size_t kChannels = 2;
  static constexpr uint32_t kChannelBase = 0x4000;
  static constexpr uint32_t kChannelStride = 0x400;

  Z170Memory();

  static const std::vector<TimingRow>& Table();

 protected:
  void RefreshDramClock() override;

 private:
  // The DRAM clock from the base clock (kHz); absent while the ratio or the
  // reference is unknown.
  void ComputeDramClock(uint32_t base_clock_khz);
};

}  // namespace Tamber_Hardware_Memory

#pragma once

#include <array>
#include <optional>

#include "board/memory/imemory.h"
#include "hardware/clock/iclock.h"

namespace Tamber_Hardware_Memory {

// The high-end desktop processors' memory controller: the channel timing
// registers in PCI configuration space, read through the memory-mapped
// configuration window; the ratio from the power-control unit's memory
// request register. Four channels.
class Zq33Memory : public MemoryReader {
 public:
  static constexpr size_t kChannels = 4;

  // Where one channel's registers are.
  struct ChannelFunction {
    uint32_t bus, device, function;
  };
  using ChannelFunctions = std::array<ChannelFunction, kChannels>;

  Zq33Memory();

  static const std::vector<TimingRow>& Table();

  // The channel devices chosen from MSR 0x194 by a construction: 20, 20, 21,
  // 21 or 20, 20, 23, 23. The choice is process-wide: a later construction
  // that cannot read the register uses it. None until one has read it.
  static std::optional<std::array<uint32_t, kChannels>> GetDeviceChoice();
  static void ResetDeviceChoiceForTesting();

  // The functions this reader read its channels from (none when it read no
  // timings for want of them).
  const std::optional<ChannelFunctions>& GetChannelFunctions() const { return functions_; }

 protected:
  void RefreshDramClock() override;

 private:
  float ClockFactor() const;
  void ComputeDramClock();

  Tamber_ICCS::IClock* clock_ = nullptr;  // the clock-control library's, not owned
  std::optional<ChannelFunctions> functions_;
};

}  // namespace Tamber_Hardware_Memory

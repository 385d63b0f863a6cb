/*
 * Reads the client memory controller's configuration once, in the constructor. The mailbox gives
 * the ratio, reference and channel count, and the DRAM clock is computed from those and the base
 * clock. The SMBIOS slot mask gives the first populated channel, and each channel's timings are
 * read from the MCHBAR window through the table rows. Later DRAM clock queries read the base clock
 * again and recompute the clock.
 */
#include "board/memory/z170_memory.h"

#include "hardware/driver/oc_mailbox.h"
#include "hardware/driver/ring0.h"
#include "hardware/smbios/smbios.h"

namespace Tamber_Hardware_Memory {
const std::vector<TimingRow>& Z170Memory::Table() {
  static const std::vector<TimingRow> kTable = {
      {kCasLatency, "CAS# Latency (tCL)", 0x70, 16, 0x1F},
      {kRasToCasDelay, "RAS# to CAS# Delay (tRCD/tRP)", 0x00, 0, 0x3F},
      {kCycleTime, "Cycle Time (tRAS)", 0x00, 8, 0x3F},
      {kRowToRowDelayShort, "Row to Row Delay (tRRD_S)", 0x04, 12, 0xF},
      {kRowToRowDelayLong, "Row to Row Delay (tRRD_L)", 0x04, 8, 0xF},
      {kFourActivateWindow, "Four Activate Window (tFAW)", 0x04, 0, 0x3F},
      {kCasWriteLatency, "CAS# Write Latency (tCWL)", 0x70, 21, 0x1F},
      {kCommandRate, "Command Rate (CR)", 0x1C, 2, 0x3},
      {kRefreshDelay, "Refresh Cmd Delay (tRFC)", 0x23C, 16, 0x3FF},
  };
  return kTable;
}

Z170Memory::Z170Memory() : MemoryReader(Table(), kChannels) {
  const Tamber_Hardware::SMBIOS* smbios = Tamber_Hardware::SMBIOS::GetInstance();
  board_model_ = smbios ? smbios->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;

  uint32_t word = 0;
  // The word packs the ratio in bits 0-7, the reference in bit 8 (set gives 100000 kHz, clear
  // gives 133333) and the channel count in bits 10-11. When the read fails none is stored, so
  // ComputeDramClock leaves the clock absent.
  if (Ring0::ReadOcMailbox(Ring0::kOcReadMemoryRatio, 0, &word)) {
    values_[kMemoryRatio] = word & 0xFF;
    reference_khz_ = (word >> 8 & 1) != 0 ? 100000 : 133333;
    values_[kChannelCount] = word >> 10 & 3;
  }
  uint32_t base_clock = 0;
  if (Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &base_clock)) ComputeDramClock(base_clock);

  // The first channel with a module in either of its two slots.
  values_[kFirstChannel] = 0xFFFFFFFFu;
  const uint8_t slots = smbios ? smbios->GetMemorySlotMask() : 0;
  for (uint32_t channel = 0; channel < kChannels; ++channel) {
    // Each channel has two slot bits: a mask of 0b1100 makes channel 1 first, and a mask of 0
    // leaves 0xFFFFFFFF.
    if ((slots >> (2 * channel) & 3) != 0) {
      values_[kFirstChannel] = channel;
      break;
    }
  }

  // A window that is off, or whose address cannot be read whole, gives no
  // timings: a part of the address would read another place.
  if (uint64_t base = 0; Ring0::GetMchBar64(&base)) {
    for (size_t channel = 0; channel < kChannels; ++channel) {
      auto& map = channels_[channel];
      for (const TimingRow& row : Table()) {
        uint32_t dword = 0;
        // Only a complete 4-byte read is stored, so a row that fails is absent rather than 0.
        // Example: channel 1's tCL row is read at base + 0x4000 + 0x400 + 0x70 = base + 0x4470.
        if (Ring0::ReadPhysicalMemory(base + kChannelBase + kChannelStride * channel + row.reg, &dword) == 4)
          map[row.id] = dword >> row.shift & row.mask;
      }
      // The controller's command-rate field: 0 and 3 are 1T, 1 is 2T, 2 is 3T.
      if (auto it = map.find(kCommandRate); it != map.end()) {
        static constexpr uint32_t kRecode[4] = {0, 2, 3, 0};
        // The field is recoded to kCommandRate's numbering: 1 becomes 2, 2 becomes 3, and 0 and 3
        // become 0.
        it->second = kRecode[it->second & 3];
      }
      if (board_model_ > 10)
        if (auto it = map.find(kCasWriteLatency); it != map.end()) ++it->second;
    }
  }
  values_[kMemoryType] = 1;
}

void Z170Memory::ComputeDramClock(uint32_t base_clock_khz) {
  auto ratio = values_.find(kMemoryRatio);
  if (ratio == values_.end() || reference_khz_ == 0) {
    values_.erase(kDramClock);
    return;
  }
  // Single precision, in this order.
  float khz = static_cast<float>(reference_khz_) / 1000.0f;
  khz = khz * static_cast<float>(ratio->second);
  khz = khz * static_cast<float>(base_clock_khz);
  khz = khz / 100.0f;
  khz = khz * 0.5f;
  SetDramClock(khz);
}

void Z170Memory::RefreshDramClock() {
  // When the mailbox read fails the recompute is skipped, so the last stored clock, or its
  // absence, stands.
  uint32_t base_clock = 0;
  if (Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &base_clock)) ComputeDramClock(base_clock);
}

}  // namespace Tamber_Hardware_Memory

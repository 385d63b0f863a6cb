/*
 * Serves reads of a memory-mapped window of per-channel timing registers, stored in a map keyed by
 * window offset. The map is filled from DRAM timings or from raw values, and a mutex guards it
 * between readers and setters.
 */
#include "sim/devices/client_memory_controller.h"

namespace Tamber_Sim {

bool ClientMemoryController::Read(uint64_t offset, uint32_t size, uint32_t& value) {
  std::lock_guard<std::mutex> guard(lock_);
  const uint64_t aligned = offset & ~uint64_t{3};
  auto it = registers_.find(aligned);
  const uint32_t dword = it == registers_.end() ? 0 : it->second;
  const uint32_t shift = static_cast<uint32_t>(offset - aligned) * 8;
  // Offset 0x072 with size 2 gives shift 16 and fits; offset 0x073 with size 2 needs 24+16 bits
  // and is refused.
  if (shift + size * 8 > 32) return false;  // no access across two registers
  // Size 4 is handled separately because 1u << 32 is undefined.
  value = size == 4 ? dword : (dword >> shift) & ((1u << (size * 8)) - 1);
  return true;
}

void ClientMemoryController::SetTimings(unsigned channel, const DramTimings& t) {
  // 1.5T does not exist on this controller; it runs 1T then.
  static constexpr uint32_t kCommandRateField[4] = {0, 0, 1, 2};
  SetRegister(channel, 0x000, (t.rcd & 0x3F) | (t.ras & 0x3F) << 8);
  SetRegister(channel, 0x004, (t.faw & 0x3F) | (t.rrd_l & 0xF) << 8 | (t.rrd_s & 0xF) << 12);
  // Only the low two bits of command_rate pick the field value.
  SetRegister(channel, 0x01C, kCommandRateField[t.command_rate & 3] << 2);
  SetRegister(channel, 0x070, (t.cl & 0x1F) << 16 | (t.cwl & 0x1F) << 21);
  SetRegister(channel, 0x23C, (t.rfc & 0x3FF) << 16);
}

void ClientMemoryController::SetRegister(unsigned channel, uint32_t offset, uint32_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  registers_[kChannelStride * channel + offset] = value;
}

}  // namespace Tamber_Sim

/*
 * Serves the MCHBAR timing registers from a map that holds one dword per register, filled from
 * DramTimings through SetTimings and read back by offset in the window. AttachMchBarMemory finds
 * the window from the host bridge's MCHBAR, maps a fresh controller there, gives both channels the
 * same timings and writes the memory-clock word. The clock word lies at MCHBAR + 0x5E00, outside
 * the mapped window, so it is written straight into machine memory. All register access takes
 * lock_.
 */
#include "sim/devices/mchbar_memory_controller.h"

#include "sim/machine.h"

namespace Tamber_Sim {

bool MchBarMemoryController::Read(uint64_t offset, uint32_t size, uint32_t& value) {
  std::lock_guard<std::mutex> guard(lock_);
  // Narrower reads pick their bytes out of the containing dword: offset 0x406, size 2 gives
  // aligned 0x404, shift 16 and (dword >> 16) & 0xFFFF.
  const uint64_t aligned = offset & ~uint64_t{3};
  auto it = registers_.find(aligned);
  const uint32_t dword = it == registers_.end() ? 0 : it->second;
  const uint32_t shift = static_cast<uint32_t>(offset - aligned) * 8;
  // Sizes of 4 or more return the whole dword and ignore the shift, which also keeps the mask's
  // shift count below 32.
  value = size >= 4 ? dword : (dword >> shift) & ((1u << (size * 8)) - 1);
  return true;
}

void MchBarMemoryController::SetRegister(unsigned channel, uint32_t offset, uint32_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  // Keys are window offsets: channel 1, register 0x298 is stored at 0x400 + 0x298 = 0x698.
  registers_[kChannelStride * channel + offset] = value;
}

void MchBarMemoryController::SetTimings(unsigned channel, const DramTimings& t) {
  // Each field is masked to its width, so an oversized value wraps: tRP 33 & 0x1F stores 1.
  SetRegister(channel, 0x000, (t.rcd & 0x1F) | (t.rp & 0x1F) << 5 | (t.ras & 0x3F) << 10 | (t.rrd & 0xF) << 26);
  SetRegister(channel, 0x004, (t.faw & 0xFF) << 4 | (t.command_rate & 3) << 30);
  SetRegister(channel, 0x014, (t.cl & 0x1F) | (t.cwl & 0x1F) << 5);
  SetRegister(channel, 0x298, (t.rfc & 0x1FF) << 16);
}

MchBarMemoryController& AttachMchBarMemory(Machine& machine, const MchBarMemorySetup& setup) {
  const uint64_t base = HostBridgeMchBar(machine) + MchBarMemoryController::kWindowOffset;
  // The old mapping at this base is removed first, so a second attach replaces the device there.
  machine.memory().Unmap(base);
  auto& controller = machine.memory().Map<MchBarMemoryController>(base, MchBarMemoryController::kWindowSize);
  // The window is two strides long, so only channels 0 and 1 exist.
  for (unsigned channel = 0; channel < 2; ++channel) controller.SetTimings(channel, setup.timings);
  SetMchBarMemoryClock(machine, setup.ratio, setup.reference_100mhz);
  return controller;
}

uint64_t HostBridgeMchBar(Machine& machine) {
  const PciFunction* host = machine.pci().Find(PciAddress(0, 0, 0));
  // Without a function at 0:0.0 the machine's default MCHBAR is used, aligned the same way.
  if (!host) return Machine::kDefaultMchBar & 0xFFFF8000u;
  // The high dword comes from 0x4C; masking the low dword from 0x48 clears its low 15 bits, as in
  // 0xFED10001 to 0xFED10000.
  return uint64_t{host->Get32(0x4C)} << 32 | (host->Get32(0x48) & 0xFFFF8000u);
}

void SetMchBarMemoryClock(Machine& machine, uint32_t ratio, bool reference_100mhz) {
  machine.memory().Poke32(HostBridgeMchBar(machine) + kMchBarMemoryClockOffset,
                          (ratio & 0xF) | (reference_100mhz ? 1u << 4 : 0u));
}

}  // namespace Tamber_Sim

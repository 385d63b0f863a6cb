// The Intel processor's current limit (the IA cores' regulator) and package
// power limits 1 and 2. Nothing is cached: every Get reads the hardware.
#include "hardware/cpu/affinity_scope.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/driver/oc_mailbox.h"
#include "hardware/driver/ring0.h"

namespace Tamber_Hardware_CPU {
namespace {

constexpr uint32_t kCurrentField = 0x1FFF;       // MSR 0x601 bits 12:0, 1/8 A
constexpr uint32_t kCurrentLock = 1u << 15;      // MSR 0x601 and mailbox 0x16
constexpr uint32_t kMailboxCurrentField = 0x3FF;  // whole amperes
constexpr uint32_t kPowerField = 0x7FFF;         // MSR 0x610 bits 14:0 and 46:32
constexpr uint32_t kPowerEnable = 1u << 15;
constexpr uint32_t kPowerLimitLock = 1u << 31;   // bit 63 of MSR 0x610

// The processors whose current limit goes through the mailbox.
bool CurrentLimitByMailbox(Microarchitecture m) { return m == kSkylake || m == kKabyLake || m == kKabyLakeX; }

}  // namespace

bool IntelCPU::GetCurrentLimit(uint32_t* milliamperes, uint32_t* locked) {
  uint32_t eax = 0, edx = 0;
  if (!ReadPackageMsr(kMsrCurrentConfig, &eax, &edx)) return false;
  if (microarchitecture_ == kSkylake || microarchitecture_ == kKabyLake) {
    ThreadAffinityScope pin(FirstThread().GetAffinityMask());
    uint32_t data = 0;
    if (!pin.ok() || !MailboxFree(CurrentProcessor()) || !Ring0::ReadOcMailbox(Ring0::kOcReadCurrentLimit, 0, &data))
      return false;  // the outputs stay as they were
    if (milliamperes) *milliamperes = (data & kMailboxCurrentField) * 1000;
    if (locked) *locked = (data & kCurrentLock) != 0 ? 1 : 0;
    return true;
  }
  if (milliamperes) *milliamperes = ((eax & kCurrentField) * 1000) >> 3;
  if (locked) *locked = (eax & kCurrentLock) != 0 ? 1 : 0;
  return true;
}

bool IntelCPU::SetCurrentLimit(uint32_t milliamperes) {
  if (CurrentLimitByMailbox(microarchitecture_)) {
    const uint32_t amperes = milliamperes / 1000;
    if (amperes > kMailboxCurrentField) return false;
    ThreadAffinityScope pin(FirstThread().GetAffinityMask());
    uint32_t data = 0;
    if (!pin.ok() || !MailboxFree(CurrentProcessor()) || !Ring0::ReadOcMailbox(Ring0::kOcReadCurrentLimit, 0, &data))
      return false;
    return Ring0::WriteOcMailbox(Ring0::kOcWriteCurrentLimit, 0, (data & ~kMailboxCurrentField) | amperes);
  }
  // Eighths of an ampere, computed wide so that a large request cannot wrap
  // into a small one.
  const uint64_t eighths = uint64_t{milliamperes} * 8 / 1000;
  if (eighths > kCurrentField) return false;
  uint32_t eax = 0, edx = 0;
  if (!ReadPackageMsr(kMsrCurrentConfig, &eax, &edx) || (eax & kCurrentLock) != 0) return false;
  eax = (eax & ~kCurrentField) | static_cast<uint32_t>(eighths);
  if (!WritePackageMsr64(kMsrCurrentConfig, uint64_t{edx} << 32 | eax)) return false;
  if (microarchitecture_ == kHaswellE) return Ring0::WritePciConfig(kPowerControlAddress, kCurrentConfigCopy, 4, eax);
  return true;
}

namespace {

// One power-limit half (EAX for limit 1, EDX for limit 2): watts in power
// units, bits 14:0, and the enable bit 15.
void DecodePowerLimit(uint32_t half, uint32_t unit, uint32_t* watts, uint32_t* enabled) {
  if (watts) *watts = (half & kPowerField) >> unit;
  if (enabled) *enabled = (half & kPowerEnable) != 0 ? 1 : 0;
}

}  // namespace

bool IntelCPU::GetPowerLimit1(uint32_t* watts, uint32_t* enabled) {
  uint32_t unit = 0, eax = 0, edx = 0, ignored = 0;
  if (!ReadPackageMsr(kMsrRaplPowerUnit, &unit, &ignored) || !ReadPackageMsr(kMsrPackagePowerLimit, &eax, &edx))
    return false;
  DecodePowerLimit(eax, unit & 0xF, watts, enabled);
  return true;
}

bool IntelCPU::GetPowerLimit2(uint32_t* watts, uint32_t* enabled) {
  uint32_t unit = 0, eax = 0, edx = 0, ignored = 0;
  if (!ReadPackageMsr(kMsrRaplPowerUnit, &unit, &ignored) || !ReadPackageMsr(kMsrPackagePowerLimit, &eax, &edx))
    return false;
  DecodePowerLimit(edx, unit & 0xF, watts, enabled);
  return true;
}

bool IntelCPU::SetPowerLimit(bool second, uint32_t watts, int32_t enable) {
  uint32_t unit = 0, eax = 0, edx = 0, ignored = 0;
  if (!ReadPackageMsr(kMsrRaplPowerUnit, &unit, &ignored) || !ReadPackageMsr(kMsrPackagePowerLimit, &eax, &edx))
    return false;
  if ((edx & kPowerLimitLock) != 0) return false;
  // Power units, computed wide: a value that does not fit bits 14:0 is
  // refused rather than spilling into the enable bit.
  const uint64_t units = uint64_t{watts} << (unit & 0xF);
  if (units > kPowerField) return false;
  uint32_t& half = second ? edx : eax;
  half = (half & 0xFFFF0000u) | (enable != 0 ? kPowerEnable : 0) | static_cast<uint32_t>(units);
  if (!WritePackageMsr64(kMsrPackagePowerLimit, uint64_t{edx} << 32 | eax)) return false;
  if (microarchitecture_ == kHaswellE)
    return Ring0::WritePciConfig(kPowerControlAddress, second ? kPowerLimitHighCopy : kPowerLimitLowCopy, 4, half);
  return true;
}

bool IntelCPU::SetPowerLimit1(uint32_t watts, int32_t enable) { return SetPowerLimit(false, watts, enable); }
bool IntelCPU::SetPowerLimit2(uint32_t watts, int32_t enable) { return SetPowerLimit(true, watts, enable); }

}  // namespace Tamber_Hardware_CPU

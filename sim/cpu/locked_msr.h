#pragma once

#include <cstdint>

#include "sim/msr.h"

namespace Tamber_Sim {

// A stored register with a lock bit: once the bit is set (by the firmware or
// by a write), every later write faults and changes nothing, as MSR 0x601
// (bit 15) and MSR 0x610 (bit 63) do until the next reset.
class LockedMsr : public StoredMsr {
 public:
  LockedMsr(MsrScope scope, uint64_t initial, unsigned lock_bit)
      : StoredMsr(scope, initial), lock_(uint64_t{1} << lock_bit) {}

  bool Write(const LogicalProcessor& lp, uint64_t value) override {
    if ((Peek(lp) & lock_) != 0) return false;
    return StoredMsr::Write(lp, value);
  }

  bool Locked(const LogicalProcessor& lp) const { return (Peek(lp) & lock_) != 0; }

 private:
  uint64_t lock_;
};

}  // namespace Tamber_Sim

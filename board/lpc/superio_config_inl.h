#pragma once

// Template part of superio_config.h.

#include "hardware/driver/ring0.h"

namespace Tamber_Hardware_LPC {

template <class Sequence>
bool RunConfigSequence(const SuperIOConfig& config, uint32_t timeout_ms, Sequence&& sequence) {
  if (!config.IsPresent()) return false;
  Ring0::IsaBusGuard guard(timeout_ms);
  if (!guard.ok()) return false;
  bool ok = config.Enter();
  if (ok) ok = static_cast<bool>(sequence(config));
  // Configuration mode is left after every sequence, also a failed one (a
  // failed entry may still have sent the first key).
  const bool left = config.Exit();
  return ok && left;
}

}  // namespace Tamber_Hardware_LPC

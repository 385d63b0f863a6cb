/*
 * Connects at construction and marks the instance initialised only when that connection succeeds.
 */
#include "hardware/clock/icc_lib.h"

namespace Tamber_ICCS {

IccLib::IccLib() {
  if (!client_.Connect()) return;
  initialised_ = true;
  strap_index_ = 0;
}

IccLib::~IccLib() {
  client_.Disconnect();
  initialised_ = false;
}

}  // namespace Tamber_ICCS

#pragma once

#include "hardware/clock/clock_instance.h"
#include "hardware/clock/clock_library_client.h"
#include "hardware/clock/iclock.h"

namespace Tamber_ICCS {

// The clock generator of the boards whose clocks the clock-control library
// sets: every operation goes to the library's clock that serves the usage.
//
// The instance connects when it is made. Without the library (not
// installed, not answering, or reporting a status for its information) it
// still exists, with the initialised flag clear, and every operation
// answers 20 without a call; start-up takes the clear flag for a missing
// library.
class IccLib final : public IClock, public ClockInstance<IccLib> {
 public:
  uint32_t GetRange(int usage, ClockRange* range) override { return client_.GetRange(usage, range); }
  uint32_t GetFrequency(int usage, ClockSettings* settings) override { return client_.GetFrequency(usage, settings); }
  uint32_t SetFrequency(int usage, const ClockSettings* settings) override {
    return client_.SetFrequency(usage, settings);
  }
  float GetStrapRatio() override { return StrapRatio(strap_index_); }

  bool IsInitialised() const { return initialised_; }
  const Tamber_Platform::ClockLibraryVersion& GetVersion() const { return client_.GetVersion(); }
  // The library's clock serving `usage` (ClockLibraryClient::kNoClock for
  // none).
  uint8_t ClockOf(int usage) const { return client_.ClockOf(usage); }

 private:
  friend class ClockInstance<IccLib>;
  IccLib();
  ~IccLib() override;

  bool initialised_ = false;
  uint32_t strap_index_ = 0;
  ClockLibraryClient client_;
};

}  // namespace Tamber_ICCS

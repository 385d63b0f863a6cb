#pragma once

#include "hardware/clock/board_clock_generator.h"
#include "hardware/clock/clock_instance.h"
#include "hardware/clock/clock_library_client.h"

namespace Tamber_ICCS {

// The Zq05 block chip at 0xD2 for the base clock (divider code in bits 1-2
// of the record's divider byte: 2 or 4), and the clock-control library,
// through a connection of its own, for every other usage. Without the
// library those usages answer 20. Base clock 50 to 600 MHz.
class Zq05ClockGenerator final : public BoardClockGenerator, public ClockInstance<Zq05ClockGenerator> {
 public:
  static constexpr uint32_t kMinimum = 50'000'000;
  static constexpr uint32_t kMaximum = 600'000'000;

  uint32_t GetRange(int usage, ClockRange* range) override;
  uint32_t GetFrequency(int usage, ClockSettings* settings) override;
  uint32_t SetFrequency(int usage, const ClockSettings* settings) override;

  bool IsLibraryConnected() const { return library_.IsConnected(); }
  const Tamber_Platform::ClockLibraryVersion& GetLibraryVersion() const { return library_.GetVersion(); }

 private:
  friend class ClockInstance<Zq05ClockGenerator>;
  Zq05ClockGenerator();
  ~Zq05ClockGenerator() override;

  ClockLibraryClient library_;
};

}  // namespace Tamber_ICCS

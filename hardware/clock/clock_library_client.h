#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "hardware/clock/iclock.h"
#include "platform/clock_library.h"

namespace Tamber_ICCS {

// A connection to the clock-control library with the library's version and
// the usage-to-clock map: entry n is the index of the library's clock that
// serves usage n, 0xFF when none does (that index is passed as it is, and
// the library's status comes back).
//
// The operations return the library's status unchanged (17: the clock's
// registers are locked), 1 for a missing record and 20 when there is no
// connection or a call fails (the library answering with an error). Out
// records are written only when the status is 0.
class ClockLibraryClient {
 public:
  static constexpr uint8_t kNoClock = 0xFF;
  static constexpr size_t kUsages = 16;

  ClockLibraryClient() { map_.fill(kNoClock); }
  ClockLibraryClient(const ClockLibraryClient&) = delete;
  ClockLibraryClient& operator=(const ClockLibraryClient&) = delete;

  // Creates the library object, reads its information and builds the map
  // from every clock's usage mask (a later clock overrides an earlier one
  // for the same usage; a clock whose range cannot be read serves nothing).
  // False, with no connection kept, when the object cannot be created or
  // the information call fails or reports a status.
  bool Connect();
  void Disconnect() { connection_.reset(); }
  bool IsConnected() const { return connection_ != nullptr; }

  const Tamber_Platform::ClockLibraryVersion& GetVersion() const { return version_; }
  uint16_t GetMajorVersion() const { return version_.major; }
  // The clock serving `usage` (kNoClock for none or a usage beyond 15).
  uint8_t ClockOf(int usage) const;

  uint32_t GetRange(int usage, ClockRange* range);
  // Below major version 11 the 16-byte record is the settings record; from
  // 11 on, frequency and the library's two fields come from the 28-byte
  // record and the strap index is left alone.
  uint32_t GetFrequency(int usage, ClockSettings* settings);
  // From 11 on the current 28-byte record is read first (a status returns
  // at once, nothing written) and written back with the frequency and the
  // library's two fields.
  uint32_t SetFrequency(int usage, const ClockSettings* settings);

 private:
  bool Uses28ByteRecord() const { return version_.major >= Tamber_Platform::kClockLibraryRecord28Version; }

  std::unique_ptr<Tamber_Platform::IClockLibrary> connection_;
  Tamber_Platform::ClockLibraryVersion version_{};
  std::array<uint8_t, kUsages> map_{};
};

}  // namespace Tamber_ICCS

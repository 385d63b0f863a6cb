/*
 * Connects to the platform's clock library and serves IClock calls through it. Connect opens a
 * fresh connection, reads the library version and clock count, and maps each usage to a clock
 * whose range mask has that usage's bit. GetRange, GetFrequency and SetFrequency turn a usage into
 * a clock number through this map and forward the call, using either the plain settings record or
 * the 28-byte record depending on Uses28ByteRecord. A failed platform call gives kClockFailed, and
 * a non-OK library status is passed through unchanged. The connection is kept only once Connect
 * succeeds, so until then every call gives kClockFailed.
 */
#include "hardware/clock/clock_library_client.h"

#include "platform/platform.h"

namespace Tamber_ICCS {

using Tamber_Platform::CallResult;
using Tamber_Platform::ClockLibraryRange;
using Tamber_Platform::ClockLibrarySettings;
using Tamber_Platform::ClockLibrarySettings28;

bool ClockLibraryClient::Connect() {
  // Clearing the connection and the map first means that a failed Connect leaves no stale
  // connection or mapping behind.
  connection_.reset();
  map_.fill(kNoClock);
  std::unique_ptr<Tamber_Platform::IClockLibrary> connection = Tamber_Platform::ClockLibrary().Create();
  if (!connection) return false;

  Tamber_Platform::ClockLibraryVersion version;
  uint8_t count = 0;
  uint32_t status = 0;
  if (connection->GetInformation(version, count, status) != CallResult::kOk || status != kClockOk) return false;
  version_ = version;

  for (unsigned clock = 0; clock < count; ++clock) {
    ClockLibraryRange range;
    status = 0;
    // A clock whose range query fails is skipped, and it takes none of the usages.
    if (connection->GetClockRange(static_cast<uint8_t>(clock), range, status) != CallResult::kOk ||
        status != kClockOk)
      continue;
    // A later clock overrides an earlier one for the same usage. If clocks 0 and 2 both set bit 1,
    // usage 1 maps to clock 2.
    for (size_t usage = 0; usage < kUsages; ++usage)
      if ((range.usage_mask >> usage) & 1) map_[usage] = static_cast<uint8_t>(clock);
  }
  connection_ = std::move(connection);
  return true;
}

uint8_t ClockLibraryClient::ClockOf(int usage) const {
  // A usage that is out of range or unmapped gives kNoClock. The callers pass it on as is, so the
  // library's status decides the outcome.
  if (usage < 0 || static_cast<size_t>(usage) >= kUsages) return kNoClock;
  return map_[static_cast<size_t>(usage)];
}

uint32_t ClockLibraryClient::GetRange(int usage, ClockRange* range) {
  if (range == nullptr) return kClockNoRecord;
  if (!connection_) return kClockFailed;
  ClockLibraryRange record;
  uint32_t status = 0;
  if (connection_->GetClockRange(ClockOf(usage), record, status) != CallResult::kOk) return kClockFailed;
  if (status != kClockOk) return status;
  *range = record;
  return kClockOk;
}

uint32_t ClockLibraryClient::GetFrequency(int usage, ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (!connection_) return kClockFailed;
  const uint8_t clock = ClockOf(usage);
  uint32_t status = 0;
  if (!Uses28ByteRecord()) {
    ClockLibrarySettings record;
    if (connection_->GetClockSettings(clock, record, status) != CallResult::kOk) return kClockFailed;
    if (status != kClockOk) return status;
    *settings = record;
    return kClockOk;
  }
  ClockLibrarySettings28 record;
  if (connection_->GetClockSettings28(clock, record, status) != CallResult::kOk) return kClockFailed;
  if (status != kClockOk) return status;
  // Only these three fields are copied, and the other fields of `settings` keep the values they
  // had.
  settings->frequency = record.frequency;
  settings->library_word = record.library_word;
  settings->library_byte = record.library_byte;
  return kClockOk;
}

uint32_t ClockLibraryClient::SetFrequency(int usage, const ClockSettings* settings) {
  if (settings == nullptr) return kClockNoRecord;
  if (!connection_) return kClockFailed;
  const uint8_t clock = ClockOf(usage);
  uint32_t status = 0;
  if (!Uses28ByteRecord()) {
    if (connection_->SetClockSettings(clock, *settings, status) != CallResult::kOk) return kClockFailed;
    return status;
  }
  // The current 28-byte record is read first, so the fields that ClockSettings does not carry are
  // written back unchanged. The new frequency goes into both the frequency and the target
  // frequency.
  ClockLibrarySettings28 record;
  if (connection_->GetClockSettings28(clock, record, status) != CallResult::kOk) return kClockFailed;
  if (status != kClockOk) return status;
  record.frequency = settings->frequency;
  record.target_frequency = settings->frequency;
  record.library_word = settings->library_word;
  record.library_byte = settings->library_byte;
  if (connection_->SetClockSettings28(clock, record, status) != CallResult::kOk) return kClockFailed;
  return status;
}

}  // namespace Tamber_ICCS

/*
 * Simulates the clock-control library for tests. Each library method goes through Run, which
 * applies call faults and forced answers before the method's body and logs the outcome in calls_.
 * The bodies read and change the clocks_ entries that AddClock and InstallTypicalClockLibrary put
 * in. The 16-byte and 28-byte settings calls act on the same per-clock 28-byte record, and the
 * version's major number decides which pair is available. Every set passes CheckSet before
 * anything is stored.
 */
#include "sim/clock/clock_library.h"

namespace Tamber_Sim {

using Tamber_Platform::CallResult;
using Tamber_Platform::ClockLibraryRange;
using Tamber_Platform::ClockLibrarySettings;
using Tamber_Platform::ClockLibrarySettings28;
using Tamber_Platform::ClockLibraryVersion;

// The clock takes index clocks_.size(). The returned reference lasts only until the next AddClock,
// since push_back may move the vector's elements.
SimLibraryClock& SimClockLibrary::AddClock(uint16_t usage_mask, uint32_t minimum, uint32_t maximum,
                                           uint32_t frequency) {
  SimLibraryClock clock;
  clock.usage_mask = usage_mask;
  clock.minimum = minimum;
  clock.maximum = maximum;
  clock.settings.frequency = frequency;
  clock.settings.target_frequency = frequency;
  clocks_.push_back(clock);
  return clocks_.back();
}

void SimClockLibrary::AnswerStatus(ClockLibraryMethod method, uint32_t status, int times) {
  // A count of 0 removes the forced answer; any other count replaces an earlier one for the same
  // method.
  if (times == 0)
    answers_.erase(method);
  else
    answers_[method] = {status, times};
}

// Only the faults go; the call log, the clocks and the installer runs stay.
void SimClockLibrary::ClearFaults() {
  create_fails_.Clear();
  call_fails_.Clear();
  answers_.clear();
}

std::vector<SimClockLibrary::Call> SimClockLibrary::CallsOf(ClockLibraryMethod method) const {
  std::vector<Call> of;
  for (const Call& call : calls_.entries())
    if (call.method == method) of.push_back(call);
  return of;
}

bool SimClockLibrary::Create() {
  // A creation fault is consulted only once the library is supported and installed.
  if (!supported_ || !installed_) return false;
  return !create_fails_.Hit(0);
}

// The folder is ignored, so the installer is found in every folder or in none.
bool SimClockLibrary::InstallerExists(const std::string& /*folder*/) const { return supported_ && installer_present_; }

Tamber_Platform::InstallerLaunch SimClockLibrary::RunInstaller(const std::string& folder) {
  if (!InstallerExists(folder)) return Tamber_Platform::InstallerLaunch::kNotFound;
  installer_runs_.push_back(folder);
  return Tamber_Platform::InstallerLaunch::kStarted;
}

template <class Body>
CallResult SimClockLibrary::Run(ClockLibraryMethod method, uint8_t clock, bool available, uint32_t& status,
                                Body body) {
  // An unavailable method or a call fault gives kError and leaves `status` untouched. Otherwise a
  // forced answer gives its status without running `body`, so no clock changes. Only when neither
  // applies does `body` run.
  CallResult result = CallResult::kOk;
  if (!available || call_fails_.Hit(method)) {
    result = CallResult::kError;
  } else if (auto answer = answers_.find(method); answer != answers_.end()) {
    status = answer->second.status;
    // kAlways answers never count down. Example: AnswerStatus(kSetClockSettings, 17, 2) makes two
    // sets answer 17 and change nothing; the second brings times to 0 and erases the entry, so the
    // third set runs.
    if (answer->second.times != kAlways && --answer->second.times == 0) answers_.erase(answer);
  } else {
    status = body();
  }
  // Every call is logged, and failed calls are logged with status 0.
  calls_.Add({method, clock, result, result == CallResult::kOk ? status : 0});
  return result;
}

uint32_t SimClockLibrary::CheckSet(uint8_t clock, uint32_t frequency) const {
  // Checks run in the order index, lock, range, so a locked clock answers 17 even for a frequency
  // outside its range. Bounds are inclusive: for the PCI-Express clock (90,000,000 to 110,000,000
  // Hz), 110,000,000 passes and 110,000,001 answers 5.
  if (clock >= clocks_.size()) return kStatusNoSuchClock;
  const SimLibraryClock& c = clocks_[clock];
  if (c.locked) return kStatusLocked;
  if (frequency < c.minimum || frequency > c.maximum) return kStatusOutOfRange;
  return kStatusOk;
}

CallResult SimClockLibrary::GetInformation(ClockLibraryVersion& version, uint8_t& count, uint32_t& status) {
  return Run(ClockLibraryMethod::kGetInformation, 0, true, status, [&] {
    version = version_;
    // The count is cut to 8 bits.
    count = static_cast<uint8_t>(clocks_.size());
    return kStatusOk;
  });
}

CallResult SimClockLibrary::GetClockRange(uint8_t clock, ClockLibraryRange& range, uint32_t& status) {
  return Run(ClockLibraryMethod::kGetClockRange, clock, true, status, [&] {
    if (clock >= clocks_.size()) return kStatusNoSuchClock;
    const SimLibraryClock& c = clocks_[clock];
    range = ClockLibraryRange{};
    range.minimum = c.minimum;
    range.maximum = c.maximum;
    range.usage_mask = c.usage_mask;
    return kStatusOk;
  });
}

CallResult SimClockLibrary::GetClockSettings(uint8_t clock, ClockLibrarySettings& settings, uint32_t& status) {
  // Only versions below the 28-byte record have this call; later versions get kError from Run.
  return Run(ClockLibraryMethod::kGetClockSettings, clock, !Has28ByteRecord(), status, [&] {
    if (clock >= clocks_.size()) return kStatusNoSuchClock;
    const SimLibraryClock& c = clocks_[clock];
    settings = ClockLibrarySettings{};
    settings.frequency = c.settings.frequency;
    settings.library_word = c.settings.library_word;
    settings.library_byte = c.settings.library_byte;
    // strap_index comes from the clock, not from the 28-byte record.
    settings.strap_index = c.strap_index;
    return kStatusOk;
  });
}

CallResult SimClockLibrary::SetClockSettings(uint8_t clock, const ClockLibrarySettings& settings,
                                             uint32_t& status) {
  return Run(ClockLibraryMethod::kSetClockSettings, clock, !Has28ByteRecord(), status, [&] {
    const uint32_t check = CheckSet(clock, settings.frequency);
    if (check != kStatusOk) return check;
    SimLibraryClock& c = clocks_[clock];
    c.settings.frequency = settings.frequency;
    // target_frequency follows the new frequency; the record's other fields keep their values.
    c.settings.target_frequency = settings.frequency;
    c.settings.library_word = settings.library_word;
    c.settings.library_byte = settings.library_byte;
    c.strap_index = settings.strap_index;
    return kStatusOk;
  });
}

CallResult SimClockLibrary::GetClockSettings28(uint8_t clock, ClockLibrarySettings28& settings, uint32_t& status) {
  return Run(ClockLibraryMethod::kGetClockSettings28, clock, Has28ByteRecord(), status, [&] {
    if (clock >= clocks_.size()) return kStatusNoSuchClock;
    settings = clocks_[clock].settings;
    return kStatusOk;
  });
}

CallResult SimClockLibrary::SetClockSettings28(uint8_t clock, const ClockLibrarySettings28& settings,
                                               uint32_t& status) {
  return Run(ClockLibraryMethod::kSetClockSettings28, clock, Has28ByteRecord(), status, [&] {
    const uint32_t check = CheckSet(clock, settings.frequency);
    if (check != kStatusOk) return check;
    // The whole record, target_frequency included, is taken as given; strap_index is not touched.
    clocks_[clock].settings = settings;
    return kStatusOk;
  });
}

void InstallTypicalClockLibrary(SimClockLibrary& library, uint16_t major) {
  // Install sets only the major version. Clearing first means a second call replaces the clocks
  // rather than adding more, so the base clock is index 0 and the PCI-Express clock is index 1.
  library.Install(major);
  library.clocks().clear();
  library.AddClock(0x0001, 80'000'000, 200'000'000, 100'000'000);  // base clock
  library.AddClock(0x0008, 90'000'000, 110'000'000, 100'000'000);  // PCI-Express clock
}

}  // namespace Tamber_Sim

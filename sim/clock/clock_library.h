#pragma once

#include <functional>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/clock_library.h"
#include "sim/call_record.h"
#include "sim/faults.h"

namespace Tamber_Sim {

// The calls a connection makes, for faults and the call log.
enum class ClockLibraryMethod {
  kGetInformation,
  kGetClockRange,
  kGetClockSettings,
  kSetClockSettings,
  kGetClockSettings28,
  kSetClockSettings28,
};

// One clock of the simulated library.
struct SimLibraryClock {
  uint16_t usage_mask = 0;  // bit n: serves usage n
  uint32_t minimum = 0;     // Hz
  uint32_t maximum = 0;     // Hz
  // The current settings. The 16-byte record of older versions shows the
  // frequency, the library word and byte of this record and strap_index.
  Tamber_Platform::ClockLibrarySettings28 settings{};
  uint32_t strap_index = 0;
  // The clock's registers are locked by the firmware: every set answers 17
  // and changes nothing.
  bool locked = false;
};

// The clock-control library of a simulated machine, with its installer.
//
// The library is installed or not; a connection reads the machine's state
// at each call, so a test may change clocks while connections exist. The
// settings calls of the other record size than the version's (16 bytes
// below major version 11, 28 from 11 on) fail as calls, as a method the
// interface does not have would. A set checks the clock index, the lock and
// the clock's range, in that order, and stores the record.
//
// Faults: creation may fail while the library is installed; any call may
// fail as a call (COM error), or answer a chosen status without doing
// anything. Every call that reaches the library is counted, and recorded
// once a test switches recording on (see CallRecord).
class SimClockLibrary {
 public:
  // The simulated library's own status codes.
  static constexpr uint32_t kStatusOk = 0;
  static constexpr uint32_t kStatusLocked = 17;
  static constexpr uint32_t kStatusNoSuchClock = 4;
  static constexpr uint32_t kStatusOutOfRange = 5;

  // Whether this machine's operating system has the library at all (true:
  // it can be installed, and start-up may offer its installer).
  void SetSupported(bool supported) { supported_ = supported; }
  bool supported() const { return supported_; }

  void SetInstalled(bool installed) { installed_ = installed; }
  bool installed() const { return installed_; }

  // Installs the library with `major` version and no clocks yet.
  void Install(uint16_t major) {
    installed_ = true;
    version_.major = major;
  }
  // The version record GetInformation gives.
  Tamber_Platform::ClockLibraryVersion& version() { return version_; }

  // Adds a clock at the next index, running at `frequency`.
  SimLibraryClock& AddClock(uint16_t usage_mask, uint32_t minimum, uint32_t maximum, uint32_t frequency);
  std::vector<SimLibraryClock>& clocks() { return clocks_; }

  // The installer: present in any folder or in none. Each run is logged
  // with the folder it was started in.
  void SetInstallerPresent(bool present) { installer_present_ = present; }
  bool installer_present() const { return installer_present_; }
  const std::vector<std::string>& installer_runs() const { return installer_runs_; }

  // Faults.
  void FailCreate(int times = kAlways) { create_fails_.Add(0, times); }
  void FailCall(ClockLibraryMethod method, int times = kAlways) { call_fails_.Add(method, times); }
  // The next `times` calls of `method` answer `status` and do nothing else.
  void AnswerStatus(ClockLibraryMethod method, uint32_t status, int times = kAlways);
  void ClearFaults();

  // One call as the library answered it.
  struct Call {
    ClockLibraryMethod method;
    uint8_t clock;  // 0 for GetInformation
    Tamber_Platform::CallResult result;
    uint32_t status;
    bool operator==(const Call&) const = default;
  };
  void SetRecording(bool recording) { calls_.SetRecording(recording); }
  const std::vector<Call>& calls() const { return calls_.entries(); }
  // Calls since the last ClearCalls.
  uint64_t call_count() const { return calls_.count(); }
  void ClearCalls() { calls_.Clear(); }
  // The calls of one method.
  std::vector<Call> CallsOf(ClockLibraryMethod method) const;

  // What the host and the connections call.
  bool IsSupported() const { return supported_; }
  // Whether a connection can be made now (installed, no creation fault).
  bool Create();
  // Called when a connection is released (tests watch the order of a
  // shut-down with it).
  void SetReleaseObserver(std::function<void()> observer) { release_observer_ = std::move(observer); }
  void Released() {
    if (release_observer_) release_observer_();
  }
  bool InstallerExists(const std::string& folder) const;
  Tamber_Platform::InstallerLaunch RunInstaller(const std::string& folder);

  Tamber_Platform::CallResult GetInformation(Tamber_Platform::ClockLibraryVersion& version, uint8_t& count,
                                             uint32_t& status);
  Tamber_Platform::CallResult GetClockRange(uint8_t clock, Tamber_Platform::ClockLibraryRange& range,
                                            uint32_t& status);
  Tamber_Platform::CallResult GetClockSettings(uint8_t clock, Tamber_Platform::ClockLibrarySettings& settings,
                                               uint32_t& status);
  Tamber_Platform::CallResult SetClockSettings(uint8_t clock, const Tamber_Platform::ClockLibrarySettings& settings,
                                               uint32_t& status);
  Tamber_Platform::CallResult GetClockSettings28(uint8_t clock, Tamber_Platform::ClockLibrarySettings28& settings,
                                                 uint32_t& status);
  Tamber_Platform::CallResult SetClockSettings28(uint8_t clock,
                                                 const Tamber_Platform::ClockLibrarySettings28& settings,
                                                 uint32_t& status);

 private:
  std::function<void()> release_observer_;
  // Runs one call: the faults first, then `body` (which gives the status)
  // unless the version does not have the call; logs the outcome.
  template <class Body>
  Tamber_Platform::CallResult Run(ClockLibraryMethod method, uint8_t clock, bool available, uint32_t& status,
                                  Body body);
  // The status of a set of `clock` to `frequency` before it is stored.
  uint32_t CheckSet(uint8_t clock, uint32_t frequency) const;
  bool Has28ByteRecord() const { return version_.major >= Tamber_Platform::kClockLibraryRecord28Version; }

  bool supported_ = true;
  bool installed_ = false;
  Tamber_Platform::ClockLibraryVersion version_{};
  std::vector<SimLibraryClock> clocks_;
  bool installer_present_ = false;
  std::vector<std::string> installer_runs_;

  FaultTable<int> create_fails_;
  FaultTable<ClockLibraryMethod> call_fails_;
  struct Answer {
    uint32_t status;
    int times;
  };
  std::map<ClockLibraryMethod, Answer> answers_;
  CallRecord<Call> calls_;
};

// The clocks a board's library usually has: the base clock (usage 0) and the
// PCI-Express clock (usage 3), both at 100 MHz, with `major` version.
void InstallTypicalClockLibrary(SimClockLibrary& library, uint16_t major = 11);

}  // namespace Tamber_Sim

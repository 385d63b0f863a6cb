#pragma once

// The clock-control library: on boards without a clock chip of their own, the
// base clock and the PCI-Express clock are read and set through a library
// that the chipset's management-engine software provides (a COM server on
// Windows, installed by its own setup program). The host says whether this
// operating system has such a library at all, creates connections to it and
// finds and starts its installer; a connection makes the six calls the clock
// code needs.
//
// Every call returns a call result (an error is what a failed COM call, a
// negative result, would be) and writes the library's own status: 0 for
// success, anything else passed through to the caller unchanged (17 is a
// locked clock register). After an error, out-values are unspecified.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Tamber_Platform {

// The library's records, byte for byte.
#pragma pack(push, 1)

// Information record: only the first 16-bit field (the major version) is
// used; the rest is the library's.
struct ClockLibraryVersion {
  uint16_t major = 0;
  uint8_t rest[6] = {};
};

// One clock's range and the usages it serves (bit n: usage n; 0 is the base
// clock, 3 the PCI-Express clock).
struct ClockLibraryRange {
  uint32_t minimum = 0;  // Hz
  uint32_t maximum = 0;  // Hz
  uint8_t library_bytes[6] = {};
  uint16_t usage_mask = 0;
};

// Settings of one clock, libraries before major version 11.
struct ClockLibrarySettings {
  uint32_t frequency = 0;  // Hz
  uint32_t library_word = 0;
  uint8_t library_byte = 0;
  uint8_t reserved[3] = {};
  uint32_t strap_index = 0;  // the base-clock strap, 0 to 3
};

// Settings of one clock, major version 11 and later.
struct ClockLibrarySettings28 {
  uint32_t frequency = 0;         // Hz, current
  uint32_t target_frequency = 0;  // Hz; a write sets it with the frequency
  uint8_t library_bytes[8] = {};
  uint32_t library_word = 0;  // as ClockLibrarySettings::library_word
  uint8_t library_byte = 0;   // as ClockLibrarySettings::library_byte
  uint8_t tail[7] = {};
};

#pragma pack(pop)

static_assert(sizeof(ClockLibraryVersion) == 8);
static_assert(sizeof(ClockLibraryRange) == 16);
static_assert(offsetof(ClockLibraryRange, usage_mask) == 14);
static_assert(sizeof(ClockLibrarySettings) == 16);
static_assert(offsetof(ClockLibrarySettings, library_byte) == 8);
static_assert(offsetof(ClockLibrarySettings, strap_index) == 12);
static_assert(sizeof(ClockLibrarySettings28) == 28);
static_assert(offsetof(ClockLibrarySettings28, target_frequency) == 4);
static_assert(offsetof(ClockLibrarySettings28, library_word) == 16);
static_assert(offsetof(ClockLibrarySettings28, library_byte) == 20);

// The first major version whose settings are the 28-byte record.
inline constexpr uint16_t kClockLibraryRecord28Version = 11;

// The library's installer program, started in the folder the caller names.
inline constexpr const char* kClockLibraryInstaller = "SetupICCS.exe";

enum class CallResult { kOk, kError };

// One connection to the library (what a created COM object is). Clocks are
// addressed by their index, 0 to the count GetInformation gives minus 1.
class IClockLibrary {
 public:
  virtual ~IClockLibrary() = default;
  virtual CallResult GetInformation(ClockLibraryVersion& version, uint8_t& clock_count, uint32_t& status) = 0;
  virtual CallResult GetClockRange(uint8_t clock, ClockLibraryRange& range, uint32_t& status) = 0;
  // Major version below 11.
  virtual CallResult GetClockSettings(uint8_t clock, ClockLibrarySettings& settings, uint32_t& status) = 0;
  virtual CallResult SetClockSettings(uint8_t clock, const ClockLibrarySettings& settings, uint32_t& status) = 0;
  // Major version 11 and later.
  virtual CallResult GetClockSettings28(uint8_t clock, ClockLibrarySettings28& settings, uint32_t& status) = 0;
  virtual CallResult SetClockSettings28(uint8_t clock, const ClockLibrarySettings28& settings,
                                        uint32_t& status) = 0;
};

// How starting the installer went (the shell's answer).
enum class InstallerLaunch {
  kStarted,
  kNotFound,  // no installer in that folder (the shell's "file not found", 2)
  kFailed,    // any other refusal
};

class IClockLibraryHost {
 public:
  virtual ~IClockLibraryHost() = default;

  // False where the operating system has no such library and no installer
  // for it (Linux): nothing can be connected or installed, so there is
  // nothing to check for or offer.
  virtual bool IsSupported() = 0;

  // A new connection; nullptr when the library is not installed or does not
  // answer. Each connection is independent of the others.
  virtual std::unique_ptr<IClockLibrary> Create() = 0;

  // Whether the installer is in `folder` (relative to the current directory,
  // in the host's own path form), and starting it there as its working
  // directory. Starting does not wait for the installer to end.
  virtual bool InstallerExists(const std::string& folder) = 0;
  virtual InstallerLaunch RunInstaller(const std::string& folder) = 0;
};

}  // namespace Tamber_Platform

#pragma once

#include "platform/clock_library.h"

namespace Tamber_Platform::Linux {

// Linux has no clock-control library and no installer for one: nothing can
// be connected, found or started.
class ClockLibraryHost final : public IClockLibraryHost {
 public:
  bool IsSupported() override { return false; }
  std::unique_ptr<IClockLibrary> Create() override { return nullptr; }
  bool InstallerExists(const std::string&) override { return false; }
  InstallerLaunch RunInstaller(const std::string&) override { return InstallerLaunch::kNotFound; }
};

}  // namespace Tamber_Platform::Linux

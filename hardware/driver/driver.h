#pragma once

#include <string>

#include "platform/platform.h"

// The driver's service: installing, starting, reconfiguring, stopping and
// removing it through the host's service manager, and opening its device.
namespace Driver {

inline constexpr const char* kServiceName = "WinRing0_1_2_0";

// The service data of the driver: the device handle, whether the service
// manager is open (only during one Manage call), the service name and the
// driver file's path.
struct DriverRecord {
  Tamber_Platform::DeviceHandle device = Tamber_Platform::kInvalidDevice;
  bool manager_open = false;
  std::string service_name = kServiceName;
  std::string driver_path;
};

enum class ManageMode {
  kInstallAndStart = 1,
  kRemove = 2,               // only a service that does not start automatically
  kInstallForEveryBoot = 3,  // install when needed and set to start automatically
  kUninstall = 4,
};

// Opens the service manager, runs the mode and closes the manager again.
// False when the record has no service name or driver path, the manager
// cannot be opened, or the mode fails.
bool Manage(DriverRecord& record, ManageMode mode);

// The service operations; each opens the service by name first.
bool Install(DriverRecord& record);         // "exists" counts as success
bool Remove(DriverRecord& record);          // a service that cannot be opened counts as removed
bool Start(DriverRecord& record);           // "already running" counts as success
bool Stop(DriverRecord& record);
bool SetSystemStart(DriverRecord& record);  // automatic start, image path = the driver path
bool IsSystemStart(DriverRecord& record);

// Opens the device "\\.\" + service name and stores the handle in the record
// (a handle the record held is closed first, so repeated opens leak nothing).
// True when the handle is valid; `failure` (when given) receives the host's
// reason otherwise.
bool OpenDevice(DriverRecord& record, std::string* failure = nullptr);

}  // namespace Driver

/*
 * Runs the driver's service lifecycle through the platform's driver host. Each operation checks by
 * name that the service exists, makes one host call and maps the error code to a bool. Manage
 * opens the service manager, runs one mode built from these operations and closes the manager
 * again.
 */
#include "hardware/driver/driver.h"

namespace Driver {
namespace {

using Tamber_Platform::IDriverHost;
using Tamber_Platform::kInvalidDevice;
using Tamber_Platform::ServiceStartType;

IDriverHost& Host() { return Tamber_Platform::Driver(); }

}  // namespace

bool Install(DriverRecord& record) {
  const uint32_t error =
      Host().CreateService(record.service_name, record.service_name, record.driver_path, ServiceStartType::kDemand);
  // Treating an existing service as installed lets Manage install repeatedly without failing.
  return error == 0 || error == Tamber_Platform::kErrorServiceExists;
}

bool Remove(DriverRecord& record) {
  // A missing service counts as removed, so a remove after a failed install still reports success.
  if (!Host().ServiceExists(record.service_name)) return true;
  return Host().DeleteService(record.service_name) == 0;
}

bool Start(DriverRecord& record) {
  if (!Host().ServiceExists(record.service_name)) return false;
  const uint32_t error = Host().StartService(record.service_name);
  return error == 0 || error == Tamber_Platform::kErrorServiceAlreadyRunning;
}

bool Stop(DriverRecord& record) {
  if (!Host().ServiceExists(record.service_name)) return false;
  return Host().StopService(record.service_name) == 0;
}

bool SetSystemStart(DriverRecord& record) {
  if (!Host().ServiceExists(record.service_name)) return false;
  return Host().ChangeServiceConfig(record.service_name, ServiceStartType::kAutomatic, record.driver_path) == 0;
}

bool IsSystemStart(DriverRecord& record) {
  if (!Host().ServiceExists(record.service_name)) return false;
  return Host().QueryStartType(record.service_name) == ServiceStartType::kAutomatic;
}

bool OpenDevice(DriverRecord& record, std::string* failure) {
  if (record.device != kInvalidDevice) {
    Host().CloseDevice(record.device);
    record.device = kInvalidDevice;
  }
  record.device = Host().OpenDevice("\\\\.\\" + record.service_name, failure);
  return record.device != kInvalidDevice;
}

bool Manage(DriverRecord& record, ManageMode mode) {
  // Nothing is opened on these early returns, so there is nothing to close. After the manager
  // opens, every case breaks to the shared close.
  if (record.service_name.empty() || record.driver_path.empty()) return false;
  if (Host().OpenManager() != 0) return false;
  record.manager_open = true;

  bool result = false;
  switch (mode) {
    case ManageMode::kInstallAndStart:
      result = Install(record) && Start(record);
      break;
    case ManageMode::kRemove:
      // A service that starts with the system stays.
      if (!IsSystemStart(record)) {
        // Stop's result is ignored; only Remove decides the outcome.
        Stop(record);
        result = Remove(record);
      }
      break;
    case ManageMode::kInstallForEveryBoot:
      // A service that is already automatic counts as installed without touching the device.
      if (IsSystemStart(record)) {
        result = true;
        break;
      }
      // When the device will not open, the service is torn down and reinstalled. None of these
      // steps' results count; only SetSystemStart decides the result.
      if (!OpenDevice(record)) {
        Stop(record);
        Remove(record);
        if (Install(record)) Start(record);
        OpenDevice(record);
      }
      result = SetSystemStart(record);
      break;
    case ManageMode::kUninstall:
      if (IsSystemStart(record)) {
        // The record's handle is closed before the service is stopped, so the record does not keep
        // a handle to a removed service.
        if (record.device != kInvalidDevice) {
          Host().CloseDevice(record.device);
          record.device = kInvalidDevice;
        }
        result = Stop(record) && Remove(record);
      } else {
        // Uninstalling a service that does not start automatically does nothing and succeeds.
        result = true;
      }
      break;
  }

  Host().CloseManager();
  record.manager_open = false;
  return result;
}

}  // namespace Driver

#pragma once

#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace Tamber_Sim {

using Tamber_Platform::DeviceHandle;
using Tamber_Platform::DriverModel;
using Tamber_Platform::ServiceStartType;

// The operations of the simulated host, for injected errors and the call log.
enum class HostOp {
  kOpenManager,
  kOpenService,  // ServiceExists, and the open inside every service operation
  kCreateService,
  kDeleteService,
  kStartService,
  kStopService,
  kChangeServiceConfig,
  kQueryStartType,
  kOpenDevice,
};
const char* HostOpName(HostOp op);

struct SimService {
  std::string name;
  std::string display_name;
  std::string image_path;
  ServiceStartType start_type = ServiceStartType::kDemand;
  bool running = false;
  bool marked_for_delete = false;  // deleted while running: goes when stopped
};

// A Windows-like host for the driver: a service manager with state, a file
// system of known paths, drive letters that may be remote, the executable's
// path and the device that a running driver service serves.
//
// Windows rules kept: names and paths compare without regard to ASCII case;
// creating an existing service fails with 1073; starting a running one with
// 1056; starting one whose image file is missing with 2; stopping one that is
// not running with 1062; deleting a running service marks it, and it goes
// when stopped (creating it again meanwhile fails with 1072); a missing
// service fails every operation with 1060.
//
// The device "\\.\NAME" opens when the service NAME is running and its image
// file exists. With DriverModel::kKernelInterfaces the host stands for Linux
// instead: the device opens unless a failure reason is set.
class DriverHostState {
 public:
  DriverHostState();

  // Set-up.
  void SetModel(DriverModel model);
  void SetPlatformId(int id);
  void SetExecutablePath(const std::string& path);
  void AddFile(const std::string& path);
  void RemoveFile(const std::string& path);
  void SetRemoteDrive(char letter, bool remote);
  void AddService(const SimService& service);
  // kKernelInterfaces: why opening the device fails (empty: it opens).
  void SetDeviceFailure(const std::string& reason);

  // Makes the next `times` calls of `op` fail with `error`.
  void FailNext(HostOp op, uint32_t error, int times = 1);
  void ClearFailures();

  // Inspection.
  std::optional<SimService> Service(const std::string& name) const;
  std::vector<std::string> Calls() const;  // "CreateService WinRing0_1_2_0", ...
  // Calls of the service manager itself (the device's opens and closes not
  // counted; file and path probes are never logged).
  size_t ServiceCallCount() const;
  void ClearCalls();
  size_t OpenDeviceCount() const;  // handles open now

  // The host operations (what the IDriverHost adapter calls).
  DriverModel Model() const;
  int PlatformId() const;
  std::string ExecutablePath() const;
  bool FileExists(const std::string& path) const;
  bool IsRemoteDrive(const std::string& root) const;
  uint32_t OpenManager();
  void CloseManager();
  bool ServiceExists(const std::string& name);
  uint32_t CreateService(const std::string& name, const std::string& display_name, const std::string& image_path,
                         ServiceStartType start);
  uint32_t DeleteService(const std::string& name);
  uint32_t StartService(const std::string& name);
  uint32_t StopService(const std::string& name);
  uint32_t ChangeServiceConfig(const std::string& name, ServiceStartType start, const std::string& image_path);
  std::optional<ServiceStartType> QueryStartType(const std::string& name);
  DeviceHandle OpenDevice(const std::string& path, std::string* failure);
  void CloseDevice(DeviceHandle handle);
  // Called after each device close (tests watch the order of a shut-down
  // with it).
  void SetCloseDeviceObserver(std::function<void()> observer) { close_observer_ = std::move(observer); }

 private:
  static std::string Key(const std::string& text);  // ASCII lower case
  // Caller holds lock_. Logs the call; returns an injected error or 0.
  uint32_t Enter(HostOp op, const std::string& detail);
  SimService* FindService(const std::string& name);  // caller holds lock_

  mutable std::mutex lock_;
  DriverModel model_ = DriverModel::kServiceDriver;
  int platform_id_ = 2;
  std::string executable_path_;
  std::set<std::string> files_;
  std::set<char> remote_drives_;
  std::map<std::string, SimService> services_;  // by Key(name)
  std::string device_failure_;
  std::map<HostOp, std::pair<uint32_t, int>> failures_;
  std::vector<std::string> calls_;
  bool manager_open_ = false;
  std::set<DeviceHandle> open_devices_;
  DeviceHandle next_handle_ = 0x100;
  std::function<void()> close_observer_;
};

}  // namespace Tamber_Sim

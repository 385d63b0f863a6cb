/*
 * Simulates a Windows-like service manager and device host, or a Linux-like one under
 * kKernelInterfaces. Every public method takes lock_. Service and device operations go through
 * Enter, which logs the call and may return an injected error before any state is checked. Names,
 * paths and drive letters are stored under lower-case keys. Service operations other than
 * ServiceExists and QueryStartType return error codes when the manager is not open. CloseDevice
 * runs its observer after releasing the lock.
 */
#include "sim/driver_host.h"

#include "common/text.h"

namespace Tamber_Sim {

using namespace Tamber_Platform;

// Names used in the call log; a value outside the enum gives "?".
const char* HostOpName(HostOp op) {
  switch (op) {
    case HostOp::kOpenManager: return "OpenManager";
    case HostOp::kOpenService: return "OpenService";
    case HostOp::kCreateService: return "CreateService";
    case HostOp::kDeleteService: return "DeleteService";
    case HostOp::kStartService: return "StartService";
    case HostOp::kStopService: return "StopService";
    case HostOp::kChangeServiceConfig: return "ChangeServiceConfig";
    case HostOp::kQueryStartType: return "QueryStartType";
    case HostOp::kOpenDevice: return "OpenDevice";
  }
  return "?";
}

DriverHostState::DriverHostState() = default;

std::string DriverHostState::Key(const std::string& text) { return Tamber::Text::AsciiLower(text); }

void DriverHostState::SetModel(DriverModel model) {
  std::lock_guard<std::mutex> guard(lock_);
  model_ = model;
}

void DriverHostState::SetPlatformId(int id) {
  std::lock_guard<std::mutex> guard(lock_);
  platform_id_ = id;
}

void DriverHostState::SetExecutablePath(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  executable_path_ = path;
}

void DriverHostState::AddFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  files_.insert(Key(path));
}

void DriverHostState::RemoveFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  files_.erase(Key(path));
}

void DriverHostState::SetRemoteDrive(char letter, bool remote) {
  std::lock_guard<std::mutex> guard(lock_);
  // Lower-casing makes 'D' and 'd' the same drive.
  const char key = Key(std::string(1, letter))[0];
  if (remote)
    remote_drives_.insert(key);
  else
    remote_drives_.erase(key);
}

void DriverHostState::AddService(const SimService& service) {
  std::lock_guard<std::mutex> guard(lock_);
  // Replaces any service of the same name in any case; not logged, not fail-injectable, and needs
  // no open manager.
  services_[Key(service.name)] = service;
}

void DriverHostState::SetDeviceFailure(const std::string& reason) {
  std::lock_guard<std::mutex> guard(lock_);
  device_failure_ = reason;
}

void DriverHostState::FailNext(HostOp op, uint32_t error, int times) {
  std::lock_guard<std::mutex> guard(lock_);
  // Replaces any earlier entry for op; times -1 fails every call until cleared.
  failures_[op] = {error, times};
}

void DriverHostState::ClearFailures() {
  std::lock_guard<std::mutex> guard(lock_);
  failures_.clear();
}

std::optional<SimService> DriverHostState::Service(const std::string& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = services_.find(Key(name));
  if (it == services_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> DriverHostState::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

size_t DriverHostState::ServiceCallCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  size_t n = 0;
  // rfind(x, 0) is a prefix test, so entries starting with OpenDevice or CloseDevice are left out.
  for (const std::string& call : calls_)
    if (call.rfind("OpenDevice", 0) != 0 && call.rfind("CloseDevice", 0) != 0) ++n;
  return n;
}

void DriverHostState::ClearCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.clear();
}

size_t DriverHostState::OpenDeviceCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return open_devices_.size();
}

uint32_t DriverHostState::Enter(HostOp op, const std::string& detail) {
  // Logs before the injected-failure check, so failed calls are logged too, e.g. "StartService
  // NAME".
  calls_.push_back(detail.empty() ? std::string(HostOpName(op)) : std::string(HostOpName(op)) + " " + detail);
  auto it = failures_.find(op);
  if (it == failures_.end()) return 0;
  const uint32_t error = it->second.first;
  // times counts down: with 2, the first call leaves 1 and the second erases the entry, and both
  // fail.
  if (it->second.second != -1 && --it->second.second <= 0) failures_.erase(it);
  return error;
}

SimService* DriverHostState::FindService(const std::string& name) {
  auto it = services_.find(Key(name));
  return it == services_.end() ? nullptr : &it->second;
}

DriverModel DriverHostState::Model() const {
  std::lock_guard<std::mutex> guard(lock_);
  return model_;
}

int DriverHostState::PlatformId() const {
  std::lock_guard<std::mutex> guard(lock_);
  return platform_id_;
}

std::string DriverHostState::ExecutablePath() const {
  std::lock_guard<std::mutex> guard(lock_);
  return executable_path_;
}

bool DriverHostState::FileExists(const std::string& path) const {
  std::lock_guard<std::mutex> guard(lock_);
  return files_.count(Key(path)) != 0;
}

bool DriverHostState::IsRemoteDrive(const std::string& root) const {
  std::lock_guard<std::mutex> guard(lock_);
  // Only the first character counts: "D:\" checks 'd'. An empty root is never remote.
  return !root.empty() && remote_drives_.count(Key(root.substr(0, 1))[0]) != 0;
}

uint32_t DriverHostState::OpenManager() {
  std::lock_guard<std::mutex> guard(lock_);
  if (uint32_t error = Enter(HostOp::kOpenManager, "")) return error;
  manager_open_ = true;
  return 0;
}

void DriverHostState::CloseManager() {
  std::lock_guard<std::mutex> guard(lock_);
  // Not fail-injectable; logged directly.
  calls_.push_back("CloseManager");
  manager_open_ = false;
}

bool DriverHostState::ServiceExists(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  // An injected error reads as "does not exist" here, not as an error code.
  if (Enter(HostOp::kOpenService, name) != 0) return false;
  return manager_open_ && FindService(name) != nullptr;
}

uint32_t DriverHostState::CreateService(const std::string& name, const std::string& display_name,
                                        const std::string& image_path, ServiceStartType start) {
  std::lock_guard<std::mutex> guard(lock_);
  if (uint32_t error = Enter(HostOp::kCreateService, name)) return error;
  if (!manager_open_) return kErrorAccessDenied;
  // A service still pending deletion blocks re-creation with 1072; otherwise a duplicate gives
  // 1073.
  if (SimService* existing = FindService(name))
    return existing->marked_for_delete ? kErrorServiceMarkedForDelete : kErrorServiceExists;
  SimService service;
  service.name = name;
  service.display_name = display_name;
  service.image_path = image_path;
  service.start_type = start;
  // Stored under the lower-cased key but keeps the name as given.
  services_[Key(name)] = service;
  return 0;
}

uint32_t DriverHostState::DeleteService(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  if (uint32_t error = Enter(HostOp::kDeleteService, name)) return error;
  SimService* service = FindService(name);
  // A closed manager is reported as a missing service.
  if (!manager_open_ || !service) return kErrorServiceDoesNotExist;
  if (service->marked_for_delete) return kErrorServiceMarkedForDelete;
  // A running service is only marked; StopService removes it later.
  if (service->running)
    service->marked_for_delete = true;
  else
    services_.erase(Key(name));
  return 0;
}

uint32_t DriverHostState::StartService(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  if (uint32_t error = Enter(HostOp::kStartService, name)) return error;
  SimService* service = FindService(name);
  if (!manager_open_ || !service) return kErrorServiceDoesNotExist;
  if (service->running) return kErrorServiceAlreadyRunning;
  if (service->marked_for_delete) return kErrorServiceMarkedForDelete;
  // The image file is checked only when starting, by its lower-cased path.
  if (files_.count(Key(service->image_path)) == 0) return kErrorFileNotFound;
  service->running = true;
  return 0;
}

uint32_t DriverHostState::StopService(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  if (uint32_t error = Enter(HostOp::kStopService, name)) return error;
  SimService* service = FindService(name);
  if (!manager_open_ || !service) return kErrorServiceDoesNotExist;
  if (!service->running) return kErrorServiceNotActive;
  service->running = false;
  // Completes a deletion requested while the service was running.
  if (service->marked_for_delete) services_.erase(Key(name));
  return 0;
}

uint32_t DriverHostState::ChangeServiceConfig(const std::string& name, ServiceStartType start,
                                              const std::string& image_path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (uint32_t error = Enter(HostOp::kChangeServiceConfig, name)) return error;
  SimService* service = FindService(name);
  if (!manager_open_ || !service) return kErrorServiceDoesNotExist;
  if (service->marked_for_delete) return kErrorServiceMarkedForDelete;
  service->start_type = start;
  service->image_path = image_path;
  return 0;
}

std::optional<ServiceStartType> DriverHostState::QueryStartType(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  // An injected error, a closed manager and a missing service all give nullopt.
  if (Enter(HostOp::kQueryStartType, name) != 0) return std::nullopt;
  SimService* service = FindService(name);
  if (!manager_open_ || !service) return std::nullopt;
  return service->start_type;
}

DeviceHandle DriverHostState::OpenDevice(const std::string& path, std::string* failure) {
  std::lock_guard<std::mutex> guard(lock_);
  // The reason is stored only when the caller passed a pointer.
  auto fail = [&](const std::string& reason) {
    if (failure) *failure = reason;
    return kInvalidDevice;
  };
  if (uint32_t error = Enter(HostOp::kOpenDevice, path))
    return fail(Tamber::Text::Format("error %u", error));
  // Under kKernelInterfaces the path is not checked; only device_failure_ decides.
  if (model_ == DriverModel::kKernelInterfaces) {
    if (!device_failure_.empty()) return fail(device_failure_);
  } else {
    static const std::string kPrefix = "\\\\.\\";
    if (path.compare(0, kPrefix.size(), kPrefix) != 0) return fail("not a device path");
    SimService* service = FindService(path.substr(kPrefix.size()));
    if (!service || !service->running) return fail("the driver is not running");
    // Removing the image file after the start makes opens fail while the service keeps running.
    if (files_.count(Key(service->image_path)) == 0) return fail("the driver file is missing");
  }
  // Handles start at 0x100, rise by one per open and are never reused.
  const DeviceHandle handle = next_handle_++;
  open_devices_.insert(handle);
  return handle;
}

void DriverHostState::CloseDevice(DeviceHandle handle) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Any handle is logged and erased, even one never opened.
    calls_.push_back(Tamber::Text::Format("CloseDevice %lld", static_cast<long long>(handle)));
    open_devices_.erase(handle);
  }
  // Called outside the lock so the observer can call back in, e.g. Calls(), without deadlocking on
  // the non-recursive mutex.
  if (close_observer_) close_observer_();
}

}  // namespace Tamber_Sim

#pragma once

#include <string>

#include "platform/platform.h"

namespace Tamber_Platform::Linux {

// The driver's host on Linux (DriverModel::kKernelInterfaces). There is no
// driver to install: the kernel's own interfaces serve the requests. The
// service-manager operations are stand-ins that report what is true of those
// interfaces: they are installed, start with the system and are running
// (create answers "exists", start answers "already running", the start type
// is automatic); stop and delete succeed without changing anything.
//
// Opening the device checks that the interfaces are usable: /dev/cpu/0/msr
// must open for reading (root and the msr module), and /dev/port and the
// PCI configuration files must open as far as they exist. On failure the
// reason names what is missing.
class DriverHost final : public IDriverHost {
 public:
  // `root` prefixes the device paths (tests point it at a fake tree).
  explicit DriverHost(std::string root = "");

  DriverModel Model() override { return DriverModel::kKernelInterfaces; }
  int PlatformId() override { return 2; }
  std::string ExecutablePath() override;
  bool FileExists(const std::string& path) override;
  bool IsRemoteDrive(const std::string& root) override;

  uint32_t OpenManager() override { return 0; }
  void CloseManager() override {}
  bool ServiceExists(const std::string&) override { return true; }
  uint32_t CreateService(const std::string&, const std::string&, const std::string&, ServiceStartType) override {
    return kErrorServiceExists;
  }
  uint32_t DeleteService(const std::string&) override { return 0; }
  uint32_t StartService(const std::string&) override { return kErrorServiceAlreadyRunning; }
  uint32_t StopService(const std::string&) override { return 0; }
  uint32_t ChangeServiceConfig(const std::string&, ServiceStartType, const std::string&) override { return 0; }
  std::optional<ServiceStartType> QueryStartType(const std::string&) override {
    return ServiceStartType::kAutomatic;
  }

  DeviceHandle OpenDevice(const std::string& path, std::string* failure) override;
  void CloseDevice(DeviceHandle handle) override;

  // Why the kernel interfaces cannot serve the requests; empty when they can.
  std::string ProbeInterfaces();

 private:
  std::string root_;
};

}  // namespace Tamber_Platform::Linux

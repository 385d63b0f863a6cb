/*
 * Builds the Linux set of platform services by giving each slot of Services its Linux
 * implementation with default arguments. The hardware access, mutexes and SMBIOS source therefore
 * use the real device paths, /run/tamber and /sys/firmware/dmi/tables, not a test root.
 */
#include "platform/linux/affinity.h"
#include "platform/linux/clock_library.h"
#include "platform/linux/driver_host.h"
#include "platform/linux/hardware_access.h"
#include "platform/linux/mutexes.h"
#include "platform/linux/processes.h"
#include "platform/linux/smbios_source.h"
#include "platform/linux/time.h"
#include "platform/platform.h"

namespace Tamber_Platform {

// The caller owns the returned bundle, and the bundle owns each service in it.
std::unique_ptr<Services> MakeNativeServices() {
  auto services = std::make_unique<Services>();
  services->hardware = std::make_unique<Linux::HardwareAccess>();
  services->affinity = std::make_unique<Linux::Affinity>();
  services->time = std::make_unique<Linux::Time>();
  services->mutexes = std::make_unique<Linux::Mutexes>();
  services->driver = std::make_unique<Linux::DriverHost>();
  services->smbios = std::make_unique<Linux::SmbiosSource>();
  services->clock_library = std::make_unique<Linux::ClockLibraryHost>();
  services->processes = std::make_unique<Linux::Processes>();
  return services;
}

}  // namespace Tamber_Platform

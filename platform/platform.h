#pragma once

// The platform seam. Every privileged or operating-system service the
// hardware code needs is an interface here, installed once per process (the
// native Linux backend, or the simulated machine). Hardware code never talks
// to the kernel or the simulator directly: it calls Ring0 and the other
// wrappers in hardware/, which reach these interfaces through Get().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock_library.h"

namespace Tamber_Platform {

// ---------------------------------------------------------------------------
// Hardware access: what the kernel driver serves. Every operation addresses
// the logical processor it is given; Ring0 passes the processor the calling
// thread is pinned to (IAffinity::CurrentProcessor), as the driver would run
// the request there.
struct CpuidRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Every operation returns false (or nullopt) when the access is refused or
// fails, and leaves its out-values untouched then; none of them throws.
class IHardwareAccess {
 public:
  virtual ~IHardwareAccess() = default;

  // CPUID leaf/sub-leaf as executed on logical processor `cpu`. False when
  // the instruction cannot be run there (no such processor).
  virtual bool Cpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) = 0;

  // Model-specific registers of logical processor `cpu`; false on a fault
  // (unknown register, refused write) or when the access is not possible.
  virtual bool ReadMsr(unsigned cpu, uint32_t index, uint64_t& value) = 0;
  virtual bool WriteMsr(unsigned cpu, uint32_t index, uint64_t value) = 0;

  // I/O ports. A failed read is nullopt, never a 0 that looks like data.
  virtual std::optional<uint8_t> ReadPortByte(uint16_t port) = 0;
  virtual bool WritePortByte(uint16_t port, uint8_t value) = 0;

  // PCI configuration space; `address` is bus << 8 | device << 3 | function.
  // `size` is 1, 2 or 4; the value is little-endian in the low bytes (a
  // read zero-extends it). A function that does not exist, a register beyond
  // the function's configuration space or another size fails.
  virtual bool ReadPciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value) = 0;
  virtual bool WritePciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t value) = 0;

  // Physical memory: `unit` bytes (1, 2 or 4) times `count`, little-endian,
  // each unit accessed with its own width (memory-mapped registers care).
  virtual bool ReadPhysicalMemory(uint64_t address, uint32_t unit, uint32_t count, void* out) = 0;
  virtual bool WritePhysicalMemory(uint64_t address, uint32_t unit, uint32_t count, const void* data) = 0;

  // Lines for the driver's status log that say how the backend reaches the
  // hardware where it has a choice (empty when it has none).
  virtual std::string Describe() { return {}; }
};

// ---------------------------------------------------------------------------
// Affinity and threads.
class IThread {
 public:
  virtual ~IThread() = default;
  virtual void Join() = 0;  // waits for the body to end; idempotent
};

class IAffinity {
 public:
  virtual ~IAffinity() = default;

  // Number of logical processors (at most 64 are addressable by masks).
  virtual unsigned ProcessorCount() = 0;

  // The calling thread's mask. Setting returns the previous mask, or nullopt
  // when the mask is refused (empty, or not within the process's mask, which
  // rules out processors that do not exist); a refused mask leaves the
  // affinity unchanged.
  virtual uint64_t GetThreadAffinity() = 0;
  virtual std::optional<uint64_t> SetThreadAffinity(uint64_t mask) = 0;

  // The whole process's mask (every thread follows a change). Setting
  // refuses an empty mask or one naming a processor that does not exist.
  virtual std::optional<uint64_t> GetProcessAffinity() = 0;
  virtual bool SetProcessAffinity(uint64_t mask) = 0;

  // The logical processor the calling thread runs on now (for a thread
  // pinned to one processor: that processor).
  virtual unsigned CurrentProcessor() = 0;

  // Starts `body` on a new thread that is pinned to `mask` before it runs.
  // nullptr when the thread cannot be made or the mask is refused (the body
  // then never runs). Destroying the returned object joins the thread.
  virtual std::unique_ptr<IThread> StartPinnedThread(uint64_t mask, std::function<void()> body) = 0;
};

// ---------------------------------------------------------------------------
// Time. The simulator's time is virtual: Sleep advances it at once.
class ITime {
 public:
  virtual ~ITime() = default;
  virtual uint64_t MonotonicMilliseconds() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual int64_t PerformanceCounter() = 0;
  // Counts per second of PerformanceCounter (never 0).
  virtual int64_t PerformanceFrequency() = 0;
  // Time-stamp counter of logical processor `cpu`. Cheapest when the calling
  // thread is pinned to `cpu`; otherwise the counter is sampled on `cpu` when
  // the thread may run there, else on the processor the thread runs on.
  virtual uint64_t TimeStampCounter(unsigned cpu) = 0;
};

// ---------------------------------------------------------------------------
// Named mutexes shared with other programs on the machine. A mutex is owned
// by a thread, may be taken again by its owner (recursively: each Wait needs
// its Release), and only the owner can release it. A holder that ends (a
// thread that exits, a process that dies) without releasing leaves it
// abandoned: the next waiter obtains it with WaitResult::Abandoned, and owns
// it as with Acquired. Handles of one process and of different processes
// contend alike.
enum class WaitResult { Acquired, Abandoned, Timeout, Error };

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class INamedMutex {
 public:
  virtual ~INamedMutex() = default;  // closes the handle (does not release)
  // Waits at most `timeout_ms` (kInfinite: without limit; 0: tries once).
  virtual WaitResult Wait(uint32_t timeout_ms) = 0;
  virtual bool Release() = 0;  // false when the caller does not own it
  virtual const std::string& Name() const = 0;
};

class IMutexes {
 public:
  virtual ~IMutexes() = default;
  // Creates the mutex, or opens it when it exists; nullptr on failure.
  virtual std::unique_ptr<INamedMutex> Create(const std::string& name) = 0;
  // Opens an existing mutex; nullptr when there is none or access fails.
  virtual std::unique_ptr<INamedMutex> Open(const std::string& name) = 0;
};

// ---------------------------------------------------------------------------
// The driver's host: where the driver's file lives, the service manager that
// installs it, and the device that serves the requests.
enum class DriverModel {
  // A driver file installed as a service and opened as a device (the
  // simulated machine; a Windows backend would be one too).
  kServiceDriver,
  // The kernel's own interfaces serve the requests; nothing is installed
  // (Linux).
  kKernelInterfaces,
};

// Service start types and the error codes of the service manager (Windows'
// own numbers; the driver code reads 1073 and 1056, the others are what the
// hosts answer with).
enum class ServiceStartType : uint32_t { kBoot = 0, kSystem = 1, kAutomatic = 2, kDemand = 3, kDisabled = 4 };
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
inline constexpr uint32_t kErrorServiceDoesNotExist = 1060;
inline constexpr uint32_t kErrorServiceNotActive = 1062;
inline constexpr uint32_t kErrorServiceMarkedForDelete = 1072;
inline constexpr uint32_t kErrorServiceExists = 1073;

using DeviceHandle = int64_t;
inline constexpr DeviceHandle kInvalidDevice = -1;

class IDriverHost {
 public:
  virtual ~IDriverHost() = default;

  virtual DriverModel Model() = 0;
  // Windows platform id: 2 for NT-like hosts. Linux answers 2 as well: it
  // has per-thread affinity, which is what the driver code keys on it.
  virtual int PlatformId() = 0;

  // Paths, in the host's own form. For service drivers the separator is "\".
  virtual std::string ExecutablePath() = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // True when the drive whose root is given ("C:\") is a network drive.
  virtual bool IsRemoteDrive(const std::string& root) = 0;

  // Service manager. Each returns 0 for success or an error code.
  virtual uint32_t OpenManager() = 0;
  virtual void CloseManager() = 0;
  // True when the service can be opened with all access (it exists and the
  // manager grants access); the service operations below open it likewise.
  virtual bool ServiceExists(const std::string& name) = 0;
  virtual uint32_t CreateService(const std::string& name, const std::string& display_name,
                                 const std::string& image_path, ServiceStartType start) = 0;
  virtual uint32_t DeleteService(const std::string& name) = 0;
  virtual uint32_t StartService(const std::string& name) = 0;
  virtual uint32_t StopService(const std::string& name) = 0;
  virtual uint32_t ChangeServiceConfig(const std::string& name, ServiceStartType start,
                                       const std::string& image_path) = 0;
  virtual std::optional<ServiceStartType> QueryStartType(const std::string& name) = 0;

  // Opens the device; kInvalidDevice on failure, with a readable reason in
  // `failure` (when not null) for the status log. Every open needs its own
  // CloseDevice.
  virtual DeviceHandle OpenDevice(const std::string& path, std::string* failure) = 0;
  virtual void CloseDevice(DeviceHandle handle) = 0;
};

// ---------------------------------------------------------------------------
// Raw SMBIOS tables, as the firmware publishes them.
struct SmbiosTables {
  uint8_t major_version = 0;
  uint8_t minor_version = 0;
  // SMBIOS 3 entry point: the docrev byte; 2.x entry point: the BCD
  // revision of its DMI anchor.
  uint8_t dmi_revision = 0;
  std::vector<uint8_t> table;  // the structure table
};

class ISmbiosSource {
 public:
  virtual ~ISmbiosSource() = default;
  // False when the firmware publishes no tables (or they cannot be read).
  virtual bool Read(SmbiosTables& out) = 0;
};

// ---------------------------------------------------------------------------
// The installed services.
struct Services {
  std::unique_ptr<IHardwareAccess> hardware;
  std::unique_ptr<IAffinity> affinity;
  std::unique_ptr<ITime> time;
  std::unique_ptr<IMutexes> mutexes;
  std::unique_ptr<IDriverHost> driver;
  std::unique_ptr<ISmbiosSource> smbios;
  std::unique_ptr<IClockLibraryHost> clock_library;
};

// Installs the services for the whole process, replacing any installed
// before. Call it before any hardware code runs (start-up, test fixtures).
void Install(std::unique_ptr<Services> services);

// Removes the installed services (tests end with it).
void Uninstall();

// True when services are installed (Get would not have to install the
// native backend).
bool IsInstalled();

// The installed services. Installs the native backend on first use when
// nothing was installed.
Services& Get();

inline IHardwareAccess& Hardware() { return *Get().hardware; }
inline IAffinity& Affinity() { return *Get().affinity; }
inline ITime& Time() { return *Get().time; }
inline IMutexes& Mutexes() { return *Get().mutexes; }
inline IDriverHost& Driver() { return *Get().driver; }
inline ISmbiosSource& Smbios() { return *Get().smbios; }
inline IClockLibraryHost& ClockLibrary() { return *Get().clock_library; }

// The native backend of this operating system (Linux).
std::unique_ptr<Services> MakeNativeServices();

}  // namespace Tamber_Platform

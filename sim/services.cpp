// The platform interfaces served by a Machine. Each adapter keeps the machine
// alive.
#include "sim/machine.h"

namespace Tamber_Sim {
namespace {

using namespace Tamber_Platform;
using MachinePtr = std::shared_ptr<Machine>;

// Forwards each CPUID, MSR, port, PCI configuration and physical memory call unchanged to the
// Machine, so success or failure is whatever the Machine's own method reports.
class SimHardware final : public IHardwareAccess {
 public:
  explicit SimHardware(MachinePtr m) : m_(std::move(m)) {}
  bool Cpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) override {
    return m_->Cpuid(cpu, leaf, subleaf, out);
  }
  bool ReadMsr(unsigned cpu, uint32_t index, uint64_t& value) override { return m_->ReadMsr(cpu, index, value); }
  bool WriteMsr(unsigned cpu, uint32_t index, uint64_t value) override { return m_->WriteMsr(cpu, index, value); }
  bool AddressesProcessors() override { return m_->addresses_processors(); }
  std::optional<uint8_t> ReadPortByte(uint16_t port) override { return m_->ReadPort(port); }
  bool WritePortByte(uint16_t port, uint8_t value) override { return m_->WritePort(port, value); }
  bool ReadPciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value) override {
    return m_->ReadPci(address, reg, size, value);
  }
  bool WritePciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t value) override {
    return m_->WritePci(address, reg, size, value);
  }
  bool ReadPhysicalMemory(uint64_t address, uint32_t unit, uint32_t count, void* out) override {
    return m_->ReadMemory(address, unit, count, out);
  }
  bool WritePhysicalMemory(uint64_t address, uint32_t unit, uint32_t count, const void* data) override {
    return m_->WriteMemory(address, unit, count, data);
  }

 private:
  MachinePtr m_;
};

// Answers affinity queries from the machine: the processor count from its processor list, and
// masks, the current processor and pinned threads from its affinity model.
class SimAffinity final : public IAffinity {
 public:
  explicit SimAffinity(MachinePtr m) : m_(std::move(m)) {}
  unsigned ProcessorCount() override { return m_->processors().Count(); }
  uint64_t GetThreadAffinity() override { return m_->affinity().ThreadMask(); }
  // The optional result comes straight from the affinity model, so when it is empty is decided
  // there, not here.
  std::optional<uint64_t> SetThreadAffinity(uint64_t mask) override { return m_->affinity().SetThreadMask(mask); }
  std::optional<uint64_t> GetProcessAffinity() override { return m_->affinity().ProcessMask(); }
  bool SetProcessAffinity(uint64_t mask) override { return m_->affinity().SetProcessMask(mask); }
  unsigned CurrentProcessor() override { return m_->affinity().CurrentProcessor(); }
  // The thread body is moved into the affinity model, which starts it; the returned thread handle
  // belongs to the caller.
  std::unique_ptr<IThread> StartPinnedThread(uint64_t mask, std::function<void()> body) override {
    return m_->affinity().StartPinnedThread(mask, std::move(body));
  }

 private:
  MachinePtr m_;
};

// Serves every time query from the machine's VirtualClock, so callers see simulated time rather
// than the host's.
class SimTime final : public ITime {
 public:
  explicit SimTime(MachinePtr m) : m_(std::move(m)) {}
  uint64_t MonotonicMilliseconds() override { return m_->clock().Milliseconds(); }
  void Sleep(uint32_t milliseconds) override { m_->clock().Sleep(milliseconds); }
  int64_t PerformanceCounter() override { return m_->clock().PerformanceCounter(); }
  int64_t PerformanceFrequency() override { return m_->clock().PerformanceFrequency(); }
  // One counter for every processor (an invariant, synchronised TSC).
  uint64_t TimeStampCounter(unsigned) override {
    // The processor argument is ignored: every processor reads the one counter.
    VirtualClock& clock = m_->clock();
    // The counter is read before the clock moves, so the value returned is the time at which this
    // read began.
    const uint64_t tsc = clock.TimeStampCounter();
    // Each read costs TscReadNanoseconds of simulated time, so the next read of any clock sees the
    // time this read took.
    clock.AdvanceNanoseconds(clock.TscReadNanoseconds());
    return tsc;
  }

 private:
  MachinePtr m_;
};

// Creates and opens named mutexes through the machine's mutex registry, handing it the shared
// machine pointer along with each name.
class SimMutexService final : public IMutexes {
 public:
  explicit SimMutexService(MachinePtr m) : m_(std::move(m)) {}
  std::unique_ptr<INamedMutex> Create(const std::string& name) override { return m_->mutexes().Create(name, m_); }
  std::unique_ptr<INamedMutex> Open(const std::string& name) override { return m_->mutexes().Open(name, m_); }

 private:
  MachinePtr m_;
};

// Passes every driver and service-manager call to the machine's DriverHostState, returning its
// codes unchanged.
class SimDriverHost final : public IDriverHost {
 public:
  // h_ is bound through m_, not m, because m has already been moved from by the time h_ is
  // initialised; this works only because m_ is declared before h_.
  explicit SimDriverHost(MachinePtr m) : m_(std::move(m)), h_(m_->driver_host()) {}
  DriverModel Model() override { return h_.Model(); }
  int PlatformId() override { return h_.PlatformId(); }
  std::string ExecutablePath() override { return h_.ExecutablePath(); }
  bool FileExists(const std::string& path) override { return h_.FileExists(path); }
  bool IsRemoteDrive(const std::string& root) override { return h_.IsRemoteDrive(root); }
  uint32_t OpenManager() override { return h_.OpenManager(); }
  void CloseManager() override { h_.CloseManager(); }
  bool ServiceExists(const std::string& name) override { return h_.ServiceExists(name); }
  uint32_t CreateService(const std::string& name, const std::string& display_name, const std::string& image_path,
                         ServiceStartType start) override {
    return h_.CreateService(name, display_name, image_path, start);
  }
  uint32_t DeleteService(const std::string& name) override { return h_.DeleteService(name); }
  uint32_t StartService(const std::string& name) override { return h_.StartService(name); }
  uint32_t StopService(const std::string& name) override { return h_.StopService(name); }
  uint32_t ChangeServiceConfig(const std::string& name, ServiceStartType start,
                               const std::string& image_path) override {
    return h_.ChangeServiceConfig(name, start, image_path);
  }
  std::optional<ServiceStartType> QueryStartType(const std::string& name) override {
    return h_.QueryStartType(name);
  }
  DeviceHandle OpenDevice(const std::string& path, std::string* failure) override {
    return h_.OpenDevice(path, failure);
  }
  void CloseDevice(DeviceHandle handle) override { h_.CloseDevice(handle); }

 private:
  MachinePtr m_;
  // A reference into the machine, valid as long as m_ holds that machine.
  DriverHostState& h_;
};

// Copies the machine's SMBIOS tables out.
class SimSmbios final : public ISmbiosSource {
 public:
  explicit SimSmbios(MachinePtr m) : m_(std::move(m)) {}
  bool Read(SmbiosTables& out) override {
    // With no tables on the machine, out is left untouched and false is returned.
    if (!m_->smbios()) return false;
    out = *m_->smbios();
    return true;
  }

 private:
  MachinePtr m_;
};

// One connection to the machine's clock-control library.
class SimClockLibraryConnection final : public IClockLibrary {
 public:
  // As in SimDriverHost, l_ is bound through m_, which is declared first and keeps the library
  // object alive.
  explicit SimClockLibraryConnection(MachinePtr m) : m_(std::move(m)), l_(m_->clock_library()) {}
  // Tells the library that this connection is gone, so each connection made by
  // SimClockLibraryHost::Create is matched by one Released call.
  ~SimClockLibraryConnection() override { l_.Released(); }
  CallResult GetInformation(ClockLibraryVersion& version, uint8_t& clock_count, uint32_t& status) override {
    return l_.GetInformation(version, clock_count, status);
  }
  CallResult GetClockRange(uint8_t clock, ClockLibraryRange& range, uint32_t& status) override {
    return l_.GetClockRange(clock, range, status);
  }
  CallResult GetClockSettings(uint8_t clock, ClockLibrarySettings& settings, uint32_t& status) override {
    return l_.GetClockSettings(clock, settings, status);
  }
  CallResult SetClockSettings(uint8_t clock, const ClockLibrarySettings& settings, uint32_t& status) override {
    return l_.SetClockSettings(clock, settings, status);
  }
  CallResult GetClockSettings28(uint8_t clock, ClockLibrarySettings28& settings, uint32_t& status) override {
    return l_.GetClockSettings28(clock, settings, status);
  }
  CallResult SetClockSettings28(uint8_t clock, const ClockLibrarySettings28& settings, uint32_t& status) override {
    return l_.SetClockSettings28(clock, settings, status);
  }

 private:
  MachinePtr m_;
  SimClockLibrary& l_;
};

// Reports support and runs the installer through the machine's clock library, and makes a
// connection object for each successful Create.
class SimClockLibraryHost final : public IClockLibraryHost {
 public:
  explicit SimClockLibraryHost(MachinePtr m) : m_(std::move(m)) {}
  bool IsSupported() override { return m_->clock_library().IsSupported(); }
  std::unique_ptr<IClockLibrary> Create() override {
    // When the library's Create fails, no connection is made, so no Released call will follow.
    if (!m_->clock_library().Create()) return nullptr;
    return std::make_unique<SimClockLibraryConnection>(m_);
  }
  bool InstallerExists(const std::string& folder) override { return m_->clock_library().InstallerExists(folder); }
  InstallerLaunch RunInstaller(const std::string& folder) override { return m_->clock_library().RunInstaller(folder); }

 private:
  MachinePtr m_;
};

// Enumerates processes and reads or sets their affinity through the machine's process table, which
// is given the mask of all simulated processors.
class SimProcessService final : public IProcesses {
 public:
  explicit SimProcessService(MachinePtr m) : m_(std::move(m)) {}
  bool Enumerate(std::vector<uint32_t>& ids, size_t max) override { return m_->processes().Enumerate(ids, max); }
  std::optional<std::string> ImageName(uint32_t pid) override { return m_->processes().ImageName(pid); }
  std::optional<uint64_t> GetAffinity(uint32_t pid) override { return m_->processes().GetAffinity(pid, AllProcessors()); }
  SetResult SetAffinity(uint32_t pid, uint64_t mask) override {
    return m_->processes().SetAffinity(pid, mask, AllProcessors());
  }

 private:
  // Builds a mask with one bit per processor. For example, 6 processors give (1 << 6) - 1 = 0x3F,
  // and 0 processors give 0. From 64 processors on, the mask is all 64 bits, because shifting a
  // 64-bit value by 64 or more is undefined.
  uint64_t AllProcessors() const {
    const unsigned count = m_->processors().Count();
    return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  }
  MachinePtr m_;
};

}  // namespace

// Builds one adapter for each platform interface, all sharing this machine, so the machine lives
// until the last adapter is destroyed, even after other owners let go.
std::unique_ptr<Services> Machine::MakeServices() {
  MachinePtr self = shared_from_this();  // throws std::bad_weak_ptr unless made by make_shared
  auto services = std::make_unique<Services>();
  services->hardware = std::make_unique<SimHardware>(self);
  services->affinity = std::make_unique<SimAffinity>(self);
  services->time = std::make_unique<SimTime>(self);
  services->mutexes = std::make_unique<SimMutexService>(self);
  services->driver = std::make_unique<SimDriverHost>(self);
  services->smbios = std::make_unique<SimSmbios>(self);
  services->clock_library = std::make_unique<SimClockLibraryHost>(self);
  services->processes = std::make_unique<SimProcessService>(self);
  return services;
}

}  // namespace Tamber_Sim

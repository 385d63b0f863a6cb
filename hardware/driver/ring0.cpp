/*
 * Keeps the single process-wide driver state and the hardware access built on it. Open detects the
 * platform and the processor's CPUID, MSR and TSC support once, then locates, installs and opens
 * the driver with retries. On every call Open also gets the ISA-bus mutex again. Close undoes
 * this, optionally removing the service. Each access function (MSR, CPUID, I/O port, physical
 * memory, PCI configuration, MCHBAR, extended CMOS) forwards to the platform hardware interface
 * once the device is open, and returns false, 0 or nullopt otherwise.
 */
#include "hardware/driver/ring0.h"

#include <atomic>

#include "common/text.h"

namespace Ring0 {
namespace {

using Tamber_Platform::CpuidRegisters;
using Tamber_Platform::DeviceHandle;
using Tamber_Platform::DriverModel;
using Tamber_Platform::INamedMutex;
using Tamber_Platform::kInvalidDevice;

constexpr uint32_t kMchBarAddress = 0x0000;  // bus 0, device 0, function 0
constexpr uint32_t kMchBarRegister = 0x48;
constexpr uint32_t kMchBarHighRegister = 0x4C;
constexpr uint32_t kAllCoreRatioAddress = 0xFF50;  // bus 0xFF, device 10, function 0
constexpr uint32_t kAllCoreRatioRegister = 0xD8;
// Extended CMOS is reached by writing an index to 0x72 and reading 0x73, with writes to 0xEB
// spacing the accesses.
constexpr uint16_t kCmosIndexPort = 0x72;
constexpr uint16_t kCmosDataPort = 0x73;
constexpr uint16_t kDelayPort = 0xEB;
constexpr uint8_t kStrapIndex = 0x83;

struct State {
  // Read by the ratio worker threads while the user-interface thread owns
  // everything else.
  std::atomic<DeviceHandle> device{kInvalidDevice};
  // Set only after InstallAndOpenDriver succeeds. While it is false, each Open repeats detection
  // and installation.
  bool initialised = false;
  bool nt = false;
  bool cpuid = false;
  bool msr = false;
  bool tsc = false;
  // The last result of SelectDriverFile or InstallAndOpenDriver, which is what Open returns.
  int status = kStatusOk;
  std::string driver_file_name;
  std::string driver_path;
  std::shared_ptr<INamedMutex> isa_mutex;
  // The service record. Its device may be the same handle as `device`, so closing must not close
  // it twice.
  std::unique_ptr<Driver::DriverRecord> record;
  std::string status_log;
};

State& S() {
  // A function-local static, so the state is constructed on first use.
  static State state;
  return state;
}

bool DeviceOpen() { return S().device.load() != kInvalidDevice; }

// Keeps the record's device as the driver's device.
void KeepDevice() { S().device = S().record->device; }

// Created once. In the kernel-interfaces path it is created before any driver path is computed, so
// its driver_path stays empty.
void EnsureRecord() {
  State& s = S();
  if (!s.record) {
    s.record = std::make_unique<Driver::DriverRecord>();
    s.record->service_name = Driver::kServiceName;
    s.record->driver_path = s.driver_path;
  }
}

// Closes the record's handle only when it differs from the kept device, then forgets it either
// way.
void CloseRecordDevice() {
  State& s = S();
  if (s.record && s.record->device != kInvalidDevice) {
    // The driver's own handle is the record's when it was kept.
    if (s.record->device != s.device.load()) Tamber_Platform::Driver().CloseDevice(s.record->device);
    s.record->device = kInvalidDevice;
  }
}

}  // namespace

int SelectDriverFile() {
  State& s = S();
  // Id 2 is the same value Open treats as nt.
  switch (Tamber_Platform::Driver().PlatformId()) {
    case 2:
      s.driver_file_name = kDriverFileName;
      return kStatusOk;
    case 0:
    case 1:  // the old consumer line: never on this platform, and unsupported
      return kStatusUnsupportedPlatform;
    default:
      return kStatusOtherPlatform;
  }
}

int InstallAndOpenDriver() {
  State& s = S();
  Tamber_Platform::IDriverHost& host = Tamber_Platform::Driver();

  if (host.Model() == DriverModel::kKernelInterfaces) {
    // Linux stand-in: the kernel's own interfaces serve the requests, so
    // there is no file to find and no service to install. The device is
    // opened directly; when the interfaces are not usable the host says
    // why, and the reason goes into the status log.
    EnsureRecord();
    std::string reason;
    if (Driver::OpenDevice(*s.record, &reason)) {
      KeepDevice();
      return kStatusOk;
    }
    if (reason.empty()) reason = "the kernel's hardware interfaces cannot be opened";
    s.status_log += "Status: " + reason + "\n";
    return kStatusOpenFailed;
  }

  const std::string executable = host.ExecutablePath();
  // With no backslash the folder is empty, the path then starts with a backslash, and the remote
  // check would refuse it.
  const size_t cut = executable.rfind('\\');
  const std::string folder = cut == std::string::npos ? std::string() : executable.substr(0, cut);
  s.driver_path = Tamber::Text::Format("%s\\%s\\%s", folder.c_str(), kDriverFolder, s.driver_file_name.c_str());

  if (!host.FileExists(s.driver_path)) return kStatusDriverFileMissing;
  if (s.driver_path[0] == '\\') return kStatusRemoteDrive;  // UNC path
  // The drive root is built from the first character, for example "C:\\".
  if (host.IsRemoteDrive(s.driver_path.substr(0, 1) + ":\\")) return kStatusRemoteDrive;

  EnsureRecord();
  Driver::DriverRecord& record = *s.record;
  // The first try installs for every boot and opens the device.
  if (Driver::Manage(record, Driver::ManageMode::kInstallForEveryBoot) && Driver::OpenDevice(record)) {
    KeepDevice();
    return kStatusOk;
  }
  // A failed Manage can still leave a device that opens.
  if (Driver::OpenDevice(record)) {
    KeepDevice();
    return kStatusOk;
  }
  // Last resort: remove, then install and start on demand; if that fails, remove again.
  Driver::Manage(record, Driver::ManageMode::kRemove);
  if (!Driver::Manage(record, Driver::ManageMode::kInstallAndStart)) {
    Driver::Manage(record, Driver::ManageMode::kRemove);
    s.status_log += "Status: Opening driver failed after install\n";
    return kStatusOpenFailed;
  }
  if (!Driver::OpenDevice(record)) {
    s.status_log += "Status: Opening driver failed after reinstall\n";
    return kStatusOpenFailed;
  }
  KeepDevice();
  return kStatusOk;
}

bool Open() {
  State& s = S();
  if (!s.initialised) {
    s.nt = Tamber_Platform::Driver().PlatformId() == 2;
    // CPUID on the processor the thread runs on; a failure stands for the
    // fault of a processor without the instruction.
    Tamber_Platform::IHardwareAccess& hardware = Tamber_Platform::Hardware();
    const unsigned cpu = Tamber_Platform::Affinity().CurrentProcessor();
    CpuidRegisters regs;
    // Said once, however often an open that failed is tried again.
    const std::string access = hardware.Describe();
    if (s.status_log.find(access) == std::string::npos) s.status_log += access;
    s.cpuid = hardware.Cpuid(cpu, 0, 0, regs);
    s.msr = false;
    s.tsc = false;
    if (s.cpuid && hardware.Cpuid(cpu, 1, 0, regs)) {
      // CPUID leaf 1 EDX bit 5 reports MSR support and bit 4 reports TSC support.
      s.msr = (regs.edx >> 5 & 1) != 0;
      s.tsc = (regs.edx >> 4 & 1) != 0;
    }

    s.status = SelectDriverFile();
    if (s.status == kStatusOk) {
      uint32_t delay_ms = 0;
      // Up to four attempts, with sleeps of 0, 100, 200 and 300 ms after each failure, including
      // the last.
      for (int attempt = 0; attempt < 4; ++attempt) {
        s.status = InstallAndOpenDriver();
        if (s.status == kStatusOk) {
          s.initialised = true;
          break;
        }
        Tamber_Platform::Time().Sleep(delay_ms);
        delay_ms += 100;
      }
    }
  }

  // Every call creates or opens the mutex again; the new handle replaces (and
  // closes) the one held before.
  Tamber_Platform::IMutexes& mutexes = Tamber_Platform::Mutexes();
  // Create is tried before Open. A missing mutex is only logged: Open's result depends on the
  // status alone.
  std::unique_ptr<INamedMutex> mutex = mutexes.Create(kIsaBusMutexName);
  if (!mutex) mutex = mutexes.Open(kIsaBusMutexName);
  if (!mutex) {
    const std::string why = mutexes.LastFailure();
    AppendStatus("the ISA-bus mutex cannot be had" + (why.empty() ? std::string() : " (" + why + ")") +
                 "; the Super I/O chips are not used");
  }
  s.isa_mutex = std::move(mutex);

  return s.status == kStatusOk;
}

void Close(bool remove_driver) {
  State& s = S();
  if (s.initialised) {
    Tamber_Platform::Driver().CloseDevice(s.device.load());
    // Clears the record's alias of the kept handle, so CloseRecordDevice below does not close it
    // again.
    if (s.record && s.record->device == s.device.load()) s.record->device = kInvalidDevice;
    s.device = kInvalidDevice;
    if (remove_driver && s.record) Driver::Manage(*s.record, Driver::ManageMode::kRemove);
    s.isa_mutex.reset();
    s.initialised = false;
  }
  // These run even when Open never succeeded, so a record left by a failed install is released.
  CloseRecordDevice();
  s.record.reset();
}

void ResetForTesting() {
  State& s = S();
  // Handles are closed only when the platform is installed; otherwise the fields are just cleared.
  if (Tamber_Platform::IsInstalled()) {
    CloseRecordDevice();
    if (DeviceOpen()) Tamber_Platform::Driver().CloseDevice(s.device.load());
  }
  s.device = kInvalidDevice;
  s.initialised = s.nt = s.cpuid = s.msr = s.tsc = false;
  s.status = kStatusOk;
  s.driver_file_name.clear();
  s.driver_path.clear();
  s.isa_mutex.reset();
  s.record.reset();
  s.status_log.clear();
}

// --- State ------------------------------------------------------------------

DeviceHandle GetDeviceHandle() { return S().device.load(); }
bool IsOpen() { return DeviceOpen(); }
bool IsInitialised() { return S().initialised; }
bool IsNt() { return S().nt; }
bool IsCpuid() { return S().cpuid; }
bool IsMsr() { return S().msr; }
bool IsTsc() { return S().tsc; }
int GetStatus() { return S().status; }
const std::string& GetDriverFileName() { return S().driver_file_name; }
const std::string& GetDriverPath() { return S().driver_path; }
const std::string& GetStatusLog() { return S().status_log; }
void AppendStatus(const std::string& text) { S().status_log += "Status: " + text + "\n"; }
bool HasDriverRecord() { return S().record != nullptr; }
Driver::DriverRecord* GetDriverRecord() { return S().record.get(); }
INamedMutex* GetIsaBusMutex() { return S().isa_mutex.get(); }
std::shared_ptr<INamedMutex> GetIsaBusMutexShared() { return S().isa_mutex; }

// --- Access -----------------------------------------------------------------

bool ReadMsr(uint32_t index, uint32_t* low, uint32_t* high) {
  // Reads on whatever processor the thread is on, so callers pin the thread first.
  if (!DeviceOpen() || !low || !high || !S().msr) return false;
  uint64_t value = 0;
  if (!Tamber_Platform::Hardware().ReadMsr(Tamber_Platform::Affinity().CurrentProcessor(), index, value))
    return false;
  *low = static_cast<uint32_t>(value);
  *high = static_cast<uint32_t>(value >> 32);
  return true;
}

bool ReadMsrOn(uint32_t cpu, uint32_t index, uint32_t* low, uint32_t* high) {
  if (!DeviceOpen() || !low || !high || !S().msr) return false;
  Tamber_Platform::IHardwareAccess& hardware = Tamber_Platform::Hardware();
  uint64_t value = 0;
  // A host that addresses processors reads `cpu` directly. Off nt, the current processor is read
  // and `cpu` is not used. On nt, the thread is pinned to `cpu`, read and restored.
  if (hardware.AddressesProcessors() || !S().nt) {
    if (!hardware.ReadMsr(hardware.AddressesProcessors() ? cpu : Tamber_Platform::Affinity().CurrentProcessor(),
                          index, value))
      return false;
  } else {
    Tamber_Platform::IAffinity& affinity = Tamber_Platform::Affinity();
    // The mask uses cpu & 63 so the shift stays defined. A cpu of 64 or more is refused after the
    // affinity is restored.
    const std::optional<uint64_t> previous = affinity.SetThreadAffinity(uint64_t{1} << (cpu & 63));
    if (!previous || cpu >= 64) {
      if (previous) affinity.SetThreadAffinity(*previous);
      return false;
    }
    const bool read = hardware.ReadMsr(affinity.CurrentProcessor(), index, value);
    affinity.SetThreadAffinity(*previous);
    if (!read) return false;
  }
  *low = static_cast<uint32_t>(value);
  *high = static_cast<uint32_t>(value >> 32);
  return true;
}

bool WriteMsr(uint32_t index, uint32_t low, uint32_t high) {
  if (!DeviceOpen() || !S().msr) return false;
  // high becomes bits 63:32 and low bits 31:0 of the MSR value.
  const uint64_t value = static_cast<uint64_t>(high) << 32 | low;
  return Tamber_Platform::Hardware().WriteMsr(Tamber_Platform::Affinity().CurrentProcessor(), index, value);
}

bool CpuidTx(uint32_t leaf, uint32_t subleaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx,
             uint64_t affinity_mask) {
  State& s = S();
  Tamber_Platform::IAffinity& affinity = Tamber_Platform::Affinity();
  std::optional<uint64_t> previous;
  // Only nt moves the thread. A refused mask fails before any read, and the old affinity is
  // restored on every later path.
  if (s.nt) {
    previous = affinity.SetThreadAffinity(affinity_mask);
    if (!previous) return false;
  }
  bool ok = false;
  if (eax && ebx && ecx && edx && s.cpuid) {
    CpuidRegisters regs;
    ok = Tamber_Platform::Hardware().Cpuid(affinity.CurrentProcessor(), leaf, subleaf, regs);
    if (ok) {
      *eax = regs.eax;
      *ebx = regs.ebx;
      *ecx = regs.ecx;
      *edx = regs.edx;
    }
  }
  if (previous) affinity.SetThreadAffinity(*previous);
  return ok;
}

std::optional<uint8_t> ReadIoPortByteChecked(uint16_t port) {
  if (!DeviceOpen()) return std::nullopt;
  return Tamber_Platform::Hardware().ReadPortByte(port);
}

// A failed read and a byte of 0 look the same here.
uint8_t ReadIoPortByte(uint16_t port) { return ReadIoPortByteChecked(port).value_or(0); }

bool WriteIoPortByte(uint16_t port, uint8_t value) {
  if (!DeviceOpen()) return false;
  return Tamber_Platform::Hardware().WritePortByte(port, value);
}

int ReadPhysicalMemory(uint64_t address, uint32_t* value) {
  if (!value || !DeviceOpen()) return 0;
  uint32_t read = 0;
  if (!Tamber_Platform::Hardware().ReadPhysicalMemory(address, 4, 1, &read)) return 0;
  *value = read;
  // Returns the number of bytes read: 4, or 0 on any failure.
  return 4;
}

bool WritePhysicalMemory(uint64_t address, uint8_t value) {
  if (!DeviceOpen()) return false;
  return Tamber_Platform::Hardware().WritePhysicalMemory(address, 1, 1, &value);
}

bool ReadPciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t* value) {
  // Only 1, 2 or 4 byte sizes are accepted.
  if (!value || (size != 1 && size != 2 && size != 4) || !DeviceOpen()) return false;
  uint32_t read = 0;
  if (!Tamber_Platform::Hardware().ReadPciConfig(address, reg, size, read)) return false;
  *value = read;
  return true;
}

bool ReadPciConfigWord(uint32_t address, uint32_t reg, uint16_t* value) {
  // A word read needs an even register.
  if (!value || (reg & 1) != 0) return false;
  uint32_t read = 0;
  if (!ReadPciConfig(address, reg, 2, &read)) return false;
  *value = static_cast<uint16_t>(read);
  return true;
}

bool WritePciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t value) {
  if ((size != 1 && size != 2 && size != 4) || !DeviceOpen()) return false;
  return Tamber_Platform::Hardware().WritePciConfig(address, reg, size, value);
}

bool WritePciConfigByte(uint8_t value) {
  // Only the value is the caller's; the address and register are fixed.
  return WritePciConfig(kAllCoreRatioAddress, kAllCoreRatioRegister, 1, value);
}

bool GetMchBar64(uint64_t* base) {
  uint32_t low = 0, high = 0;
  if (!base || !ReadPciConfig(kMchBarAddress, kMchBarRegister, 4, &low)) return false;
  // Bit 0 clear means no base is reported.
  if ((low & 1) == 0) return false;
  // The high half is part of the address: without it the base is not known.
  if (!ReadPciConfig(kMchBarAddress, kMchBarHighRegister, 4, &high)) return false;
  *base = uint64_t{high} << 32 | (low & 0xFFFF8000u);
  return true;
}

bool GetMchBar(uint32_t* base) {
  uint64_t full = 0;
  if (!base || !GetMchBar64(&full)) return false;
  // A window above 4 GiB has no 32-bit address: none rather than a
  // truncated one that points elsewhere.
  if (full > 0xFFFFFFFFu) return false;
  *base = static_cast<uint32_t>(full);
  return true;
}

std::optional<uint8_t> ReadExtendedCmosByte() {
  // Index first, then the delay write, then the data read. Any failed write, or a closed device,
  // gives nullopt.
  if (!WriteIoPortByte(kCmosIndexPort, kStrapIndex) || !WriteIoPortByte(kDelayPort, kStrapIndex)) return std::nullopt;
  const std::optional<uint8_t> value = ReadIoPortByteChecked(kCmosDataPort);
  // The closing delay only spaces the next access; the byte is read by then.
  if (value) WriteIoPortByte(kDelayPort, *value);
  return value;
}

}  // namespace Ring0

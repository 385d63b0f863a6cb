#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hardware/driver/driver.h"
#include "hardware/driver/mutex_guard.h"
#include "platform/driver_requests.h"
#include "platform/platform.h"

// Privileged hardware access: opening and closing the driver, and the access
// operations every hardware class uses (MSRs, CPUID on a chosen processor,
// I/O ports, PCI configuration space, physical memory). Free operations over
// one process-wide state; they reach the hardware through the installed
// platform services.
//
// Every access operation that needs the driver returns false (or 0) without
// issuing anything while the device is not open. MSR accesses go to the
// logical processor the calling thread runs on: pin the thread first to
// address a given processor.
namespace Ring0 {

inline constexpr const char* kDriverFileName = "WinRing0x64.sys";
inline constexpr const char* kDriverFolder = "WinRing0";
inline constexpr const char* kIsaBusMutexName = "Global\\Access_ISABUS.HTP.Method";

// Status codes of SelectDriverFile and InstallAndOpenDriver.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusUnsupportedPlatform = 1;
inline constexpr int kStatusOpenFailed = 2;
inline constexpr int kStatusDriverFileMissing = 3;
inline constexpr int kStatusRemoteDrive = 5;
inline constexpr int kStatusOtherPlatform = 9;

// Opens the driver once (up to four tries, 0, 100, 200 and 300 ms apart) and
// creates or opens the ISA-bus mutex on every call. True when the status is 0.
bool Open();
// Closes the device and the mutex when the driver was opened (removing the
// service with `remove_driver` unless it starts with the system), and frees
// the driver record in any case.
void Close(bool remove_driver);

// Steps of Open, exposed for tests.
int SelectDriverFile();
int InstallAndOpenDriver();

// State.
Tamber_Platform::DeviceHandle GetDeviceHandle();
bool IsOpen();  // the device handle is valid
bool IsInitialised();
bool IsNt();
bool IsCpuid();
bool IsMsr();
bool IsTsc();
int GetStatus();
const std::string& GetDriverFileName();
const std::string& GetDriverPath();
const std::string& GetStatusLog();
// Appends a line ("Status: " + text + "\n") to the status log.
void AppendStatus(const std::string& text);
bool HasDriverRecord();
Driver::DriverRecord* GetDriverRecord();
// The ISA-bus mutex, or null. The shared form keeps the handle alive for a
// holder even when a later Open replaces it.
Tamber_Platform::INamedMutex* GetIsaBusMutex();
std::shared_ptr<Tamber_Platform::INamedMutex> GetIsaBusMutexShared();

// Access operations.
bool ReadMsr(uint32_t index, uint32_t* low, uint32_t* high);
bool WriteMsr(uint32_t index, uint32_t low, uint32_t high);
// An MSR of logical processor `cpu`. Where the platform reaches a
// processor's registers from anywhere (Linux's per-processor device), the
// calling thread stays where it is; otherwise it is pinned to the processor
// for the read (on NT-like hosts) and gets its previous mask back. False
// when the pin is refused or the read fails.
bool ReadMsrOn(uint32_t cpu, uint32_t index, uint32_t* low, uint32_t* high);
// CPUID on the processors of `affinity_mask`: the calling thread is pinned to
// it for the instruction (on NT-like hosts) and gets its previous mask back.
// False when the mask is refused, a pointer is null or CPUID is not usable.
bool CpuidTx(uint32_t leaf, uint32_t subleaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx,
             uint64_t affinity_mask);
// 0 for a failed read, which looks like data: code that must tell the two
// apart (status polling) uses the checked form.
uint8_t ReadIoPortByte(uint16_t port);
std::optional<uint8_t> ReadIoPortByteChecked(uint16_t port);
bool WriteIoPortByte(uint16_t port, uint8_t value);
// 4 when the dword was read, else 0.
int ReadPhysicalMemory(uint64_t address, uint32_t* value);
bool WritePhysicalMemory(uint64_t address, uint8_t value);
// The address the PCI operations take: bus << 8 | device << 3 | function.
constexpr uint32_t PciAddress(uint32_t bus, uint32_t device, uint32_t function) {
  return Tamber_Platform::DriverRequests::PciAddress(bus, device, function);
}
// `address` is bus << 8 | device << 3 | function; size 1, 2 or 4 (the value
// zero-extended).
bool ReadPciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t* value);
// False for an odd register, without a request.
bool ReadPciConfigWord(uint32_t address, uint32_t reg, uint16_t* value);
bool WritePciConfig(uint32_t address, uint32_t reg, uint32_t size, uint32_t value);
// Writes register 0xD8 of bus 0xFF, device 10, function 0.
bool WritePciConfigByte(uint8_t value);
// The MCHBAR base: register 0x48 of 0:0.0 with its low 15 bits cleared
// (bit 0 is the enable bit) and register 0x4C above it. False when either
// read fails or the enable bit is clear.
bool GetMchBar64(uint64_t* base);
// The same for callers that address 32 bits; false besides when the base
// lies above 4 GiB.
bool GetMchBar(uint32_t* base);
// The byte at index 0x83 of the extended CMOS bank; none while the device
// is not open or when the index write, the delay write or the data read
// fails (the accesses stop at the first failure).
std::optional<uint8_t> ReadExtendedCmosByte();

// Back to the start state (device and mutex closed, record freed, flags,
// status and status log cleared), for tests.
void ResetForTesting();

// Holds the ISA-bus mutex for a scope: waits at most `timeout_ms`. Callers
// skip their work when the guard is not ok(): the mutex was not obtained in
// time, or it does not exist (it could not be had, and the status log says
// why: without it the bus is not used).
class IsaBusGuard : public Tamber_Hardware::NamedMutexGuard {
 public:
  explicit IsaBusGuard(uint32_t timeout_ms)
      : NamedMutexGuard(GetIsaBusMutexShared(), timeout_ms, Missing::kRefuse) {}
};

}  // namespace Ring0

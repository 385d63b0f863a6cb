#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "sim/access_log.h"
#include "sim/clock/clock_library.h"
#include "sim/devices/extended_cmos.h"
#include "sim/driver_host.h"
#include "sim/faults.h"
#include "sim/named_mutexes.h"
#include "sim/pci_space.h"
#include "sim/physical_memory.h"
#include "sim/port_space.h"
#include "sim/processes.h"
#include "sim/processors.h"
#include "sim/thread_affinity.h"
#include "sim/virtual_clock.h"

namespace Tamber_Sim {

inline constexpr int kAnyCpu = -1;
inline constexpr int kAnyRegister = -1;

// Failures injected into the machine's hardware. Each fails the next `times`
// matching accesses (kAlways: until cleared); failed accesses are logged with
// ok = false.
struct HardwareFaults {
  FaultTable<int> cpuid;                                 // by processor (or kAnyCpu)
  FaultTable<std::pair<uint32_t, int>> cpuid_leaf;       // (leaf, processor or kAnyCpu)
  FaultTable<std::pair<uint32_t, int>> msr_read;         // (index, processor or kAnyCpu)
  FaultTable<std::pair<uint32_t, int>> msr_write;
  FaultTable<uint16_t> port_read;
  FaultTable<uint16_t> port_write;
  FaultTable<std::pair<uint32_t, int>> pci_read;         // (address, register or kAnyRegister)
  FaultTable<std::pair<uint32_t, int>> pci_write;
  FaultTable<uint64_t> memory_read;                      // by address
  FaultTable<uint64_t> memory_write;

  void FailCpuid(int cpu = kAnyCpu, int times = kAlways) { cpuid.Add(cpu, times); }
  void FailCpuidLeaf(uint32_t leaf, int cpu = kAnyCpu, int times = kAlways) { cpuid_leaf.Add({leaf, cpu}, times); }
  void FailMsrRead(uint32_t index, int cpu = kAnyCpu, int times = kAlways) { msr_read.Add({index, cpu}, times); }
  void FailMsrWrite(uint32_t index, int cpu = kAnyCpu, int times = kAlways) { msr_write.Add({index, cpu}, times); }
  // `after`: that many accesses to the port go through first.
  void FailPortRead(uint16_t port, int times = kAlways, int after = 0) { port_read.Add(port, times, after); }
  void FailPortWrite(uint16_t port, int times = kAlways, int after = 0) { port_write.Add(port, times, after); }
  void FailPciRead(uint32_t address, int reg = kAnyRegister, int times = kAlways) { pci_read.Add({address, reg}, times); }
  void FailPciWrite(uint32_t address, int reg = kAnyRegister, int times = kAlways) {
    pci_write.Add({address, reg}, times);
  }
  void FailMemoryRead(uint64_t address, int times = kAlways) { memory_read.Add(address, times); }
  void FailMemoryWrite(uint64_t address, int times = kAlways) { memory_write.Add(address, times); }
  void Clear();
};

// A simulated PC behind the platform interfaces: processors, I/O ports, PCI
// configuration space, physical memory, the driver's host, named mutexes,
// affinity, virtual time, the SMBIOS tables and the clock-control library.
// Deterministic: nothing moves unless the code under test or the test moves
// it.
//
// Make it with std::make_shared (MakeServices needs shared ownership): the
// services keep the machine alive, and a test keeps its own pointer to
// inspect the machine and inject faults after installing them.
//
// A new machine is a plain desktop PC: one package of 4 cores with 2 threads
// each (numbered core by core), an Intel CPUID table with MSR and TSC
// support, the extended CMOS bank at 0x72/0x73 and the delay port 0xEB, a
// host bridge at 0:0.0 whose MCHBAR register (0x48) holds 0xFED10001, the
// driver host of a Windows PC with the program at kDefaultExecutable and the
// driver file beside it, no SMBIOS tables, and an operating system that has
// the clock-control library without it or its installer being installed,
// and a desktop session of its own processes (SimProcesses::Desktop).
class Machine : public std::enable_shared_from_this<Machine> {
 public:
  static constexpr const char* kDefaultExecutable = "C:\\Program Files\\Tamber\\Tamber.exe";
  static constexpr const char* kDefaultDriverFile = "C:\\Program Files\\Tamber\\WinRing0\\WinRing0x64.sys";
  static constexpr uint32_t kDefaultMchBar = 0xFED10001;

  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The platform services served by this machine.
  std::unique_ptr<Tamber_Platform::Services> MakeServices();

  VirtualClock& clock() { return clock_; }
  Processors& processors() { return processors_; }
  PortSpace& ports() { return ports_; }
  PciSpace& pci() { return pci_; }
  PhysicalMemory& memory() { return memory_; }
  ThreadAffinity& affinity() { return affinity_; }
  DriverHostState& driver_host() { return driver_host_; }
  SimMutexes& mutexes() { return mutexes_; }
  AccessLog& log() { return log_; }
  HardwareFaults& faults() { return faults_; }
  ExtendedCmos& cmos() { return *cmos_; }
  DelayPort& delay_port() { return *delay_port_; }
  std::optional<Tamber_Platform::SmbiosTables>& smbios() { return smbios_; }
  SimClockLibrary& clock_library() { return clock_library_; }
  SimProcesses& processes() { return processes_; }

  // Whether MSR requests reach the processor they name without the caller
  // running there, as Linux's per-processor device files do; off by
  // default, as with a driver that serves a request on the processor it
  // runs on.
  void SetAddressesProcessors(bool addresses) { addresses_processors_ = addresses; }
  bool addresses_processors() const { return addresses_processors_; }

  // The hardware requests, with faults applied and every request logged
  // (what the services call). A memory read stops at the first unit that
  // fails and leaves that unit and those after it in `out` as they were.
  bool Cpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, Tamber_Platform::CpuidRegisters& out);
  bool ReadMsr(unsigned cpu, uint32_t index, uint64_t& value);
  bool WriteMsr(unsigned cpu, uint32_t index, uint64_t value);
  std::optional<uint8_t> ReadPort(uint16_t port);
  bool WritePort(uint16_t port, uint8_t value);
  bool ReadPci(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value);
  bool WritePci(uint32_t address, uint32_t reg, uint32_t size, uint32_t value);
  bool ReadMemory(uint64_t address, uint32_t unit, uint32_t count, void* out);
  bool WriteMemory(uint64_t address, uint32_t unit, uint32_t count, const void* data);

 private:
  VirtualClock clock_;
  Processors processors_;
  PortSpace ports_;
  PciSpace pci_;
  PhysicalMemory memory_;
  ThreadAffinity affinity_;
  DriverHostState driver_host_;
  SimMutexes mutexes_;
  AccessLog log_;
  bool addresses_processors_ = false;
  HardwareFaults faults_;
  ExtendedCmos* cmos_ = nullptr;
  DelayPort* delay_port_ = nullptr;
  std::optional<Tamber_Platform::SmbiosTables> smbios_;
  SimClockLibrary clock_library_;
  SimProcesses processes_;
};

}  // namespace Tamber_Sim

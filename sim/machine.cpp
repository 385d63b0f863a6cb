/*
 * Routes each hardware request of the simulated machine through the injected fault tables to the
 * backing model, and records it in the access log. Every request method builds an Access record
 * first and checks the fault tables, specific key before wildcard, so a hit skips the model call.
 * It stores the result only on success and logs the record whether or not the request succeeded.
 * The constructor wires the default devices into the port space, the PCI space and the driver
 * host.
 */
#include "sim/machine.h"

#include <cstring>

namespace Tamber_Sim {

void HardwareFaults::Clear() {
  cpuid.Clear();
  cpuid_leaf.Clear();
  msr_read.Clear();
  msr_write.Clear();
  port_read.Clear();
  port_write.Clear();
  pci_read.Clear();
  pci_write.Clear();
  memory_read.Clear();
  memory_write.Clear();
}

// affinity_ asks processors_ for the all-processors mask through a callback, and mutexes_ keeps a
// reference to clock_. Both depend on processors_ and clock_ being declared, and so built, before
// them.
Machine::Machine()
    : affinity_([this] { return processors_.topology().AllMask(); }), mutexes_(clock_) {
  // Keeps the devices that Attach returns, so cmos() and delay_port() can reach them without a
  // lookup.
  cmos_ = &ports_.Attach<ExtendedCmos>(ExtendedCmos::kIndexPort, ExtendedCmos::kPortCount);
  delay_port_ = &ports_.Attach<DelayPort>(DelayPort::kPort, 1);
  // Host bridge at bus 0, device 0, function 0, which is PCI address 0. Its fields are set with
  // Set16/Set32, bypassing write masks; SetClass(0x060000, 0x07) stores 0x06000007 at 0x08.
  PciFunction& host_bridge = pci_.Add(0, 0, 0);
  host_bridge.SetVendorDevice(0x8086, 0x3EC2);
  host_bridge.SetClass(0x060000, 0x07);
  host_bridge.Set32(0x48, kDefaultMchBar);
  driver_host_.SetExecutablePath(kDefaultExecutable);
  driver_host_.AddFile(kDefaultExecutable);
  driver_host_.AddFile(kDefaultDriverFile);
}

namespace {
// Packs ebx above eax, so the logged value carries only the first two registers; for example, eax
// 0x1 and ebx 0x2 give 0x0000000200000001.
uint64_t Low64(const Tamber_Platform::CpuidRegisters& r) { return uint64_t{r.ebx} << 32 | r.eax; }
}  // namespace

bool Machine::Cpuid(unsigned cpu, uint32_t leaf, uint32_t subleaf, Tamber_Platform::CpuidRegisters& out) {
  // Size 16 is the byte count of the four 32-bit registers.
  Access a{AccessKind::kCpuid, cpu, leaf, subleaf, 16};
  Tamber_Platform::CpuidRegisters regs;
  // Checks run in order: processor fault for this cpu, then for any cpu, then leaf fault for this
  // cpu, then for any cpu. Short-circuiting means a later table is not consulted once an earlier
  // one hits.
  a.ok = !faults_.cpuid.Hit(static_cast<int>(cpu)) && !faults_.cpuid.Hit(kAnyCpu) &&
         !faults_.cpuid_leaf.Hit({leaf, static_cast<int>(cpu)}) && !faults_.cpuid_leaf.Hit({leaf, kAnyCpu}) &&
         processors_.Cpuid(cpu, leaf, subleaf, regs);
  if (a.ok) {
    // out is written only on success, so on failure the caller's registers are left as they were.
    out = regs;
    a.value = Low64(regs);
  }
  log_.Add(a);
  return a.ok;
}

bool Machine::ReadMsr(unsigned cpu, uint32_t index, uint64_t& value) {
  Access a{AccessKind::kMsrRead, cpu, index, 0, 8};
  uint64_t read = 0;
  // An (index, cpu) fault is checked before the (index, kAnyCpu) fault, and either one stops the
  // processor read.
  a.ok = !faults_.msr_read.Hit({index, static_cast<int>(cpu)}) && !faults_.msr_read.Hit({index, kAnyCpu}) &&
         processors_.ReadMsr(cpu, index, read);
  if (a.ok) {
    value = read;
    a.value = read;
  }
  log_.Add(a);
  return a.ok;
}

bool Machine::WriteMsr(unsigned cpu, uint32_t index, uint64_t value) {
  Access a{AccessKind::kMsrWrite, cpu, index, 0, 8, value};
  a.ok = !faults_.msr_write.Hit({index, static_cast<int>(cpu)}) && !faults_.msr_write.Hit({index, kAnyCpu}) &&
         processors_.WriteMsr(cpu, index, value);
  log_.Add(a);
  return a.ok;
}

std::optional<uint8_t> Machine::ReadPort(uint16_t port) {
  // Port requests carry no processor, so they are logged against the processor the affinity
  // reports as current.
  Access a{AccessKind::kPortRead, affinity_.CurrentProcessor(), port, 0, 1};
  std::optional<uint8_t> value;
  // An injected fault leaves value empty; an empty result from the port space also counts as a
  // failure, logged with value 0.
  if (!faults_.port_read.Hit(port)) value = ports_.Read(port);
  a.ok = value.has_value();
  a.value = value.value_or(0);
  log_.Add(a);
  return value;
}

bool Machine::WritePort(uint16_t port, uint8_t value) {
  Access a{AccessKind::kPortWrite, affinity_.CurrentProcessor(), port, 0, 1, value};
  // Only an injected fault makes a port write report failure.
  a.ok = !faults_.port_write.Hit(port);
  if (a.ok) ports_.Write(port, value);
  log_.Add(a);
  return a.ok;
}

bool Machine::ReadPci(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value) {
  Access a{AccessKind::kPciRead, affinity_.CurrentProcessor(), address, reg, size};
  uint32_t read = 0;
  // A (address, kAnyRegister) entry fails every register of that function, after the
  // exact-register entry is checked.
  a.ok = !faults_.pci_read.Hit({address, static_cast<int>(reg)}) && !faults_.pci_read.Hit({address, kAnyRegister}) &&
         pci_.Read(address, reg, size, read);
  if (a.ok) {
    value = read;
    a.value = read;
  }
  log_.Add(a);
  return a.ok;
}

bool Machine::WritePci(uint32_t address, uint32_t reg, uint32_t size, uint32_t value) {
  Access a{AccessKind::kPciWrite, affinity_.CurrentProcessor(), address, reg, size, value};
  a.ok = !faults_.pci_write.Hit({address, static_cast<int>(reg)}) &&
         !faults_.pci_write.Hit({address, kAnyRegister}) && pci_.Write(address, reg, size, value);
  log_.Add(a);
  return a.ok;
}

bool Machine::ReadMemory(uint64_t address, uint32_t unit, uint32_t count, void* out) {
  // Bad arguments are rejected before any unit is attempted, so nothing is logged for them.
  if ((unit != 1 && unit != 2 && unit != 4) || count == 0 || !out) return false;
  auto* bytes = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < count; ++i) {
    // Computed in 64 bits per unit; for example, address 0x1000 with unit 4 gives 0x100C at i = 3.
    // Fault keys must match this exact unit address.
    const uint64_t at = address + static_cast<uint64_t>(i) * unit;
    Access a{AccessKind::kMemoryRead, affinity_.CurrentProcessor(), at, 0, unit};
    uint32_t value = 0;
    a.ok = !faults_.memory_read.Hit(at) && memory_.Read(at, unit, value);
    a.value = value;
    log_.Add(a);
    // Stops at the first failed unit. Earlier units are already copied to out; this unit and the
    // later ones are untouched.
    if (!a.ok) return false;
    // Copies the low `unit` bytes of value into the caller's buffer.
    std::memcpy(bytes + static_cast<size_t>(i) * unit, &value, unit);  // little-endian host
  }
  return true;
}

bool Machine::WriteMemory(uint64_t address, uint32_t unit, uint32_t count, const void* data) {
  // Same argument rules as ReadMemory.
  if ((unit != 1 && unit != 2 && unit != 4) || count == 0 || !data) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = address + static_cast<uint64_t>(i) * unit;
    uint32_t value = 0;
    // Builds the unit from the caller's bytes; for example, bytes 01 02 with unit 2 become 0x0201.
    std::memcpy(&value, bytes + static_cast<size_t>(i) * unit, unit);
    Access a{AccessKind::kMemoryWrite, affinity_.CurrentProcessor(), at, 0, unit, value};
    a.ok = !faults_.memory_write.Hit(at) && memory_.Write(at, unit, value);
    log_.Add(a);
    // Units already written before a failure stay written.
    if (!a.ok) return false;
  }
  return true;
}

}  // namespace Tamber_Sim

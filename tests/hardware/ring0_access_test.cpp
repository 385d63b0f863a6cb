// The access operations: what reaches the machine, on which processor, and
// what is refused before any request is made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hardware/driver/ring0.h"
#include "tests/support/simulated_machine.h"

namespace {

using Tamber_Platform::WaitResult;
using Tamber_Sim::Access;
using Tamber_Sim::AccessKind;
using Tamber_Sim::MsrScope;

class Ring0AccessTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void OpenDriver() {
    // A failed ASSERT inside this void helper returns only from the helper, so the calling test
    // keeps running; its later expectations then report the closed-driver behaviour.
    ASSERT_TRUE(Ring0::Open());
    // Clearing here lets every test that opens through this helper count only its own accesses,
    // which is what the Count() == 0 checks rely on.
    machine().log().Clear();  // the CPUID probes of Open
  }
  std::vector<Access> Log() { return machine().log().Entries(); }
};

// Every operation that needs the driver, with a description for messages.
struct Operation {
  const char* name;
  // Each lambda folds its operation's result into a bool, so one loop can check success or refusal
  // for all of them.
  std::function<bool()> run;  // true when the operation reported success (or a non-zero value)
};

// The arguments are picked so that each call succeeds on the machine set up in
// EveryOperationWorksOnAnOpenDriverAndNotAfterClose. For example, ReadPhysicalMemory reports a
// byte count, which is 4 on success, and ReadPciConfigWord uses the even register 0.
std::vector<Operation> DriverOperations() {
  return {
      {"ReadMsr", [] { uint32_t lo = 0, hi = 0; return Ring0::ReadMsr(0x10, &lo, &hi); }},
      {"WriteMsr", [] { return Ring0::WriteMsr(0x10, 1, 2); }},
      {"ReadIoPortByte", [] { return Ring0::ReadIoPortByte(0x300) != 0; }},  // floats at 0xFF
      {"ReadIoPortByteChecked", [] { return Ring0::ReadIoPortByteChecked(0x300).has_value(); }},
      {"WriteIoPortByte", [] { return Ring0::WriteIoPortByte(0x72, 0x83); }},
      {"ReadPhysicalMemory", [] { uint32_t v = 0; return Ring0::ReadPhysicalMemory(0x1000, &v) != 0; }},
      {"WritePhysicalMemory", [] { return Ring0::WritePhysicalMemory(0x1000, 7); }},
      {"ReadPciConfig", [] { uint32_t v = 0; return Ring0::ReadPciConfig(0, 0, 4, &v); }},
      {"ReadPciConfigWord", [] { uint16_t v = 0; return Ring0::ReadPciConfigWord(0, 0, &v); }},
      {"WritePciConfig", [] { return Ring0::WritePciConfig(0, 0x40, 4, 1); }},
      {"WritePciConfigByte", [] { return Ring0::WritePciConfigByte(40); }},
      {"GetMchBar", [] { uint32_t v = 0; return Ring0::GetMchBar(&v); }},
      {"GetMchBar64", [] { uint64_t v = 0; return Ring0::GetMchBar64(&v); }},
      {"ReadExtendedCmosByte", [] { return Ring0::ReadExtendedCmosByte().has_value(); }},
  };
}

TEST_F(Ring0AccessTest, NothingReachesTheMachineWhileTheDriverIsClosed) {
  // CMOS data and an MSR are provided so a refusal can only come from the closed driver, not from
  // a missing target.
  machine().cmos().Set(0x83, 0x5A);
  machine().processors().DefineMsr(0x10, MsrScope::kThread, 1);
  for (const Operation& op : DriverOperations()) {
    EXPECT_FALSE(op.run()) << op.name;
  }
  EXPECT_EQ(machine().log().Count(), 0u) << machine().log().ToString();

  // The same after a failed open and after a close.
  machine().driver_host().RemoveFile(Tamber_Sim::Machine::kDefaultDriverFile);
  ASSERT_FALSE(Ring0::Open());
  // The failed Open may still have probed CPUID, so the log is cleared before counting what the
  // operations send.
  machine().log().Clear();
  for (const Operation& op : DriverOperations()) EXPECT_FALSE(op.run()) << op.name;
  EXPECT_EQ(machine().log().Count(), 0u) << machine().log().ToString();
}

TEST_F(Ring0AccessTest, EveryOperationWorksOnAnOpenDriverAndNotAfterClose) {
  machine().cmos().Set(0x83, 0x5A);
  machine().processors().DefineMsr(0x10, MsrScope::kThread, 1);
  machine().memory().Poke32(0x1000, 0x12345678);
  // Bus 0xFF device 10 function 0 is the fixed target of WritePciConfigByte, so without it that
  // operation would fail here.
  machine().pci().Add(0xFF, 10, 0);
  OpenDriver();
  for (const Operation& op : DriverOperations()) EXPECT_TRUE(op.run()) << op.name;
  Ring0::Close(false);
  machine().log().Clear();
  for (const Operation& op : DriverOperations()) EXPECT_FALSE(op.run()) << op.name;
  EXPECT_EQ(machine().log().Count(), 0u);
}

TEST_F(Ring0AccessTest, MsrAccessNeedsTheProcessorsMsrFeature) {
  // Cleared before OpenDriver because Open's CPUID probes are where the driver learns the feature;
  // clearing it afterwards would be too late to matter.
  machine().processors().cpuid_table().SetBits(1, 0, 3, 1u << 5, false);
  machine().processors().DefineMsr(0x10, MsrScope::kThread, 1);
  OpenDriver();
  uint32_t lo = 7, hi = 7;
  EXPECT_FALSE(Ring0::ReadMsr(0x10, &lo, &hi));
  EXPECT_FALSE(Ring0::WriteMsr(0x10, 1, 2));
  EXPECT_EQ(lo, 7u);
  EXPECT_EQ(hi, 7u);
  // MSR requests are refused before reaching the processor, so no MSR read or write entry exists,
  // while other log kinds are not checked.
  EXPECT_TRUE(machine().log().Entries({AccessKind::kMsrRead, AccessKind::kMsrWrite}).empty());
}

TEST_F(Ring0AccessTest, MsrReadRefusesNullOutputsAndLeavesOutputsOnFailure) {
  // The 64-bit value splits into lo = 0x55667788 (bits 0 to 31) and hi = 0x11223344 (bits 32 to
  // 63), as checked below.
  machine().processors().DefineMsr(0x10, MsrScope::kThread, 0x1122334455667788);
  OpenDriver();
  uint32_t lo = 0, hi = 0;
  EXPECT_FALSE(Ring0::ReadMsr(0x10, nullptr, &hi));
  EXPECT_FALSE(Ring0::ReadMsr(0x10, &lo, nullptr));
  // Both null cases are refused before any request, so nothing is logged.
  EXPECT_EQ(machine().log().Count(), 0u);

  ASSERT_TRUE(Ring0::ReadMsr(0x10, &lo, &hi));
  EXPECT_EQ(lo, 0x55667788u);
  EXPECT_EQ(hi, 0x11223344u);

  machine().faults().FailMsrRead(0x10);
  // Sentinel 9 shows that a failed read writes neither output.
  lo = hi = 9;
  EXPECT_FALSE(Ring0::ReadMsr(0x10, &lo, &hi));
  EXPECT_EQ(lo, 9u);
  EXPECT_EQ(hi, 9u);
  // A register the processor does not have faults the same way.
  EXPECT_FALSE(Ring0::ReadMsr(0x9999, &lo, &hi));
}

TEST_F(Ring0AccessTest, MsrAccessGoesToTheProcessorTheThreadIsPinnedTo) {
  machine().processors().DefineMsr(0x19C, MsrScope::kThread, 0);
  OpenDriver();
  auto& affinity = Tamber_Platform::Affinity();
  // A mask of 1 << 5 = 0x20 pins the thread to processor 5, and the returned previous mask is
  // restored at the end.
  auto previous = affinity.SetThreadAffinity(uint64_t{1} << 5);
  ASSERT_TRUE(previous);
  EXPECT_TRUE(Ring0::WriteMsr(0x19C, 0xAB, 0xCD));
  uint32_t lo = 0, hi = 0;
  EXPECT_TRUE(Ring0::ReadMsr(0x19C, &lo, &hi));
  affinity.SetThreadAffinity(*previous);

  auto msr = machine().log().Entries({AccessKind::kMsrRead, AccessKind::kMsrWrite});
  ASSERT_EQ(msr.size(), 2u);
  EXPECT_EQ(msr[0].cpu, 5u);
  // The write packs hi:lo as (0xCD << 32) | 0xAB = 0x000000CD000000AB.
  EXPECT_EQ(msr[0].value, 0x000000CD000000ABu);
  EXPECT_EQ(msr[1].cpu, 5u);
  // Only processor 5's copy changed.
  auto& procs = machine().processors();
  // With thread scope every processor keeps its own copy, so processor 0 still holds the defined
  // value 0.
  EXPECT_EQ(procs.FindStoredMsr(0x19C)->Peek(procs.topology().Processor(5)), 0x000000CD000000ABu);
  EXPECT_EQ(procs.FindStoredMsr(0x19C)->Peek(procs.topology().Processor(0)), 0u);
}

TEST_F(Ring0AccessTest, PciWordReadOfAnOddRegisterIsRefusedWithoutARequest) {
  machine().pci().Find(0)->Set16(0x02, 0x3EC2);
  OpenDriver();
  uint16_t value = 0;
  // Offset 3 is odd and so cannot start a 16-bit read; this call and the null output below are
  // both refused without a request.
  EXPECT_FALSE(Ring0::ReadPciConfigWord(0, 0x03, &value));
  EXPECT_FALSE(Ring0::ReadPciConfigWord(0, 0x02, nullptr));
  EXPECT_EQ(machine().log().Count(), 0u);
  EXPECT_TRUE(Ring0::ReadPciConfigWord(0, 0x02, &value));
  EXPECT_EQ(value, 0x3EC2);
}

TEST_F(Ring0AccessTest, PciReadOfAnAbsentFunctionFailsAndLeavesTheValue) {
  OpenDriver();
  uint32_t value = 0x1234;
  // The request for bus 0, device 31, function 4 is made and logged, but it fails, so the value
  // stays 0x1234.
  EXPECT_FALSE(Ring0::ReadPciConfig(Tamber_Sim::PciAddress(0, 31, 4), 0x08, 4, &value));
  EXPECT_EQ(value, 0x1234u);
  // Because the size-3 read never becomes a request, the log holds just the one PCI read above.
  EXPECT_FALSE(Ring0::ReadPciConfig(0, 0x08, 3, &value));  // no such size: refused before a request
  EXPECT_EQ(machine().log().Entries({AccessKind::kPciRead}).size(), 1u);
}

TEST_F(Ring0AccessTest, MchBarNeedsItsEnableBitAndBothHalves) {
  struct Case {
    uint32_t low, high;
    bool ok64;
    uint64_t base64;
    bool ok32;  // the 32-bit form: only a base below 4 GiB
  };
  // Bit 0 of the low half enables the base, and the low 15 bits are masked off. For example,
  // 0xFED17FFF becomes 0xFED10000. With high = 0x2 the base is 0x2FED10000, which is above 4 GiB,
  // so only the 64-bit form succeeds. A base of 0 with the enable bit set still counts as success.
  const Case cases[] = {
      {0xFED10001, 0, true, 0xFED10000, true},
      {0xFED17FFF, 0, true, 0xFED10000, true},  // the low 15 bits go
      {0xFED10000, 0, false, 0, false},
      {0x00000001, 0, true, 0, true},
      {0xFED10001, 0x2, true, 0x2FED10000, false},  // no truncated address
      {0xFED10000, 0x2, false, 0, false},
  };
  OpenDriver();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.high << ":" << c.low);
    // Registers 0x48 and 0x4C of bus 0 device 0 hold the low and high halves.
    machine().pci().Find(0)->Set32(0x48, c.low);
    machine().pci().Find(0)->Set32(0x4C, c.high);
    // 0xDEAD marks an output that a failed call must leave untouched.
    uint64_t base64 = 0xDEAD;
    EXPECT_EQ(Ring0::GetMchBar64(&base64), c.ok64);
    EXPECT_EQ(base64, c.ok64 ? c.base64 : 0xDEADu);
    uint32_t base = 0xDEAD;
    EXPECT_EQ(Ring0::GetMchBar(&base), c.ok32);
    // The cast keeps the low 32 bits of the expected base for comparison with the 32-bit form.
    EXPECT_EQ(base, c.ok32 ? static_cast<uint32_t>(c.base64) : 0xDEADu);
  }
  // Either half unreadable: no base at all.
  machine().pci().Find(0)->Set32(0x48, 0xFED10001);
  machine().pci().Find(0)->Set32(0x4C, 0);
  for (int failing : {0x48, 0x4C}) {
    SCOPED_TRACE(failing);
    machine().faults().FailPciRead(0, failing);
    uint32_t base = 0xDEAD;
    uint64_t base64 = 0xDEAD;
    EXPECT_FALSE(Ring0::GetMchBar(&base));
    EXPECT_FALSE(Ring0::GetMchBar64(&base64));
    EXPECT_EQ(base, 0xDEADu);
    EXPECT_EQ(base64, 0xDEADu);
    // Faults are cleared each time so that only one half fails per iteration.
    machine().faults().Clear();
  }
  EXPECT_FALSE(Ring0::GetMchBar(nullptr));
  EXPECT_FALSE(Ring0::GetMchBar64(nullptr));
}

TEST_F(Ring0AccessTest, AllCoreRatioByteGoesToRegisterD8OfBusFFDevice10) {
  auto& f = machine().pci().Add(0xFF, 10, 0);
  OpenDriver();
  EXPECT_TRUE(Ring0::WritePciConfigByte(42));
  EXPECT_EQ(f.Get8(0xD8), 42);
  auto writes = machine().log().Entries({AccessKind::kPciWrite});
  ASSERT_EQ(writes.size(), 1u);
  // The target packs bus << 8 | device << 3 | function: 0xFF << 8 | 10 << 3 | 0 = 0xFF50.
  EXPECT_EQ(writes[0].target, 0xFF50u);
  EXPECT_EQ(writes[0].offset, 0xD8u);
  EXPECT_EQ(writes[0].size, 1u);
}

TEST_F(Ring0AccessTest, ExtendedCmosByteIsReadThroughIndexDataAndDelayPorts) {
  machine().cmos().Set(0x83, 0x02);
  OpenDriver();
  EXPECT_EQ(Ring0::ReadExtendedCmosByte(), std::optional<uint8_t>(0x02));
  // The expected order is: index 0x83 to port 0x72, a write to delay port 0xEB, the data read from
  // 0x73, then another delay write. Each delay write carries the last value moved, first 0x83 and
  // then 0x02.
  const std::vector<Access> expected = {
      {AccessKind::kPortWrite, 0, 0x72, 0, 1, 0x83, true},
      {AccessKind::kPortWrite, 0, 0xEB, 0, 1, 0x83, true},
      {AccessKind::kPortRead, 0, 0x73, 0, 1, 0x02, true},
      {AccessKind::kPortWrite, 0, 0xEB, 0, 1, 0x02, true},
  };
  EXPECT_EQ(machine().log().Entries({AccessKind::kPortRead, AccessKind::kPortWrite}), expected)
      << machine().log().ToString();
}

TEST_F(Ring0AccessTest, AFailedExtendedCmosAccessGivesNoByteAndStopsThere) {
  using Tamber_Sim::Machine;
  struct Case {
    const char* what;
    std::function<void(Machine&)> fail;
    std::vector<Access> accesses;  // what reaches the ports, the failed one last
  };
  // Each fault covers one access, and the listed accesses end at the failed one with its success
  // flag false, showing that nothing follows a failure.
  const Case cases[] = {
      {"index write", [](Machine& m) { m.faults().FailPortWrite(0x72, 1); },
       {{AccessKind::kPortWrite, 0, 0x72, 0, 1, 0x83, false}}},
      {"delay write", [](Machine& m) { m.faults().FailPortWrite(0xEB, 1); },
       {{AccessKind::kPortWrite, 0, 0x72, 0, 1, 0x83, true}, {AccessKind::kPortWrite, 0, 0xEB, 0, 1, 0x83, false}}},
      {"data read", [](Machine& m) { m.faults().FailPortRead(0x73, 1); },
       {{AccessKind::kPortWrite, 0, 0x72, 0, 1, 0x83, true},
        {AccessKind::kPortWrite, 0, 0xEB, 0, 1, 0x83, true},
        {AccessKind::kPortRead, 0, 0x73, 0, 1, 0x00, false}}},
  };
  // The stored byte is 0, so a successful retry returning 0 is distinct from the nullopt of a
  // failure.
  machine().cmos().Set(0x83, 0x00);
  OpenDriver();
  for (const Case& c : cases) {
    // Cleared per case so that only this case's port accesses are compared.
    machine().log().Clear();
    c.fail(machine());
    EXPECT_EQ(Ring0::ReadExtendedCmosByte(), std::nullopt) << c.what;
    EXPECT_EQ(machine().log().Entries({AccessKind::kPortRead, AccessKind::kPortWrite}), c.accesses)
        << c.what << "\n" << machine().log().ToString();
    // The fault was for one access: the byte, 0, reads again.
    EXPECT_EQ(Ring0::ReadExtendedCmosByte(), std::optional<uint8_t>(0x00)) << c.what;
  }
}

TEST_F(Ring0AccessTest, FailedPortReadIsDistinguishableFromAPortReadingZero) {
  OpenDriver();
  machine().cmos().Set(0x00, 0x00);
  // Selecting CMOS index 0, which holds 0, through port 0x72 makes port 0x73 read a genuine zero.
  ASSERT_TRUE(Ring0::WriteIoPortByte(0x72, 0x00));
  EXPECT_EQ(Ring0::ReadIoPortByteChecked(0x73), std::optional<uint8_t>(0));
  EXPECT_EQ(Ring0::ReadIoPortByte(0x73), 0);

  machine().faults().FailPortRead(0x73);
  EXPECT_EQ(Ring0::ReadIoPortByteChecked(0x73), std::nullopt);
  // The unchecked read returns 0 for a failure too, which is why the checked form exists.
  EXPECT_EQ(Ring0::ReadIoPortByte(0x73), 0);  // the unchecked form cannot tell
  // Nobody answers at an unclaimed port: it floats high.
  EXPECT_EQ(Ring0::ReadIoPortByteChecked(0x300), std::optional<uint8_t>(0xFF));
}

TEST_F(Ring0AccessTest, PhysicalMemoryIsReadAsDwordsAndWrittenAsBytes) {
  machine().memory().Poke32(0xFED15990, 0x0000002A);
  OpenDriver();
  uint32_t value = 0;
  // The return value is the number of bytes read, 4 for the dword.
  EXPECT_EQ(Ring0::ReadPhysicalMemory(0xFED15990, &value), 4);
  EXPECT_EQ(value, 0x2Au);
  EXPECT_EQ(Ring0::ReadPhysicalMemory(0xFED15990, nullptr), 0);
  EXPECT_TRUE(Ring0::WritePhysicalMemory(0xFED15990, 0x30));
  // Only the lowest byte is written; since the upper bytes of 0x2A were already zero, the dword
  // reads 0x30.
  EXPECT_EQ(machine().memory().Peek32(0xFED15990), 0x30u);

  auto log = machine().log().Entries({AccessKind::kMemoryRead, AccessKind::kMemoryWrite});
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].size, 4u);
  EXPECT_EQ(log[1].size, 1u);

  // After this fault the read returns 0 bytes and leaves the sentinel 77 in place.
  machine().faults().FailMemoryRead(0xFED15990);
  value = 77;
  EXPECT_EQ(Ring0::ReadPhysicalMemory(0xFED15990, &value), 0);
  EXPECT_EQ(value, 77u);
}

TEST_F(Ring0AccessTest, CpuidRunsOnTheMasksProcessorAndRestoresTheThreadsMask) {
  ASSERT_TRUE(Ring0::Open());  // CPUID needs the flag Open sets, not the device
  machine().log().Clear();
  auto& affinity = Tamber_Platform::Affinity();
  const uint64_t before = affinity.GetThreadAffinity();
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  // A mask of 1 << 3 = 0x8 runs CPUID on processor 3 only; the thread's own mask is restored
  // afterwards.
  ASSERT_TRUE(Ring0::CpuidTx(1, 0, &eax, &ebx, &ecx, &edx, uint64_t{1} << 3));
  EXPECT_EQ(affinity.GetThreadAffinity(), before);
  // Processor 3 of 4 cores x 2 threads, numbered core by core: core 1,
  // thread 1, APIC id 3.
  EXPECT_EQ(ebx >> 24, 3u);
  auto cpuid = machine().log().Entries({AccessKind::kCpuid});
  ASSERT_EQ(cpuid.size(), 1u);
  EXPECT_EQ(cpuid[0].cpu, 3u);
}

TEST_F(Ring0AccessTest, CpuidWithARefusedMaskFailsAndLeavesTheAffinityAlone) {
  ASSERT_TRUE(Ring0::Open());
  machine().log().Clear();
  auto& affinity = Tamber_Platform::Affinity();
  // 0x6 pins the thread to processors 1 and 2, a mask distinct from the full mask, so an unwanted
  // change would show.
  ASSERT_TRUE(affinity.SetThreadAffinity(0x6));
  const unsigned changes = machine().affinity().ThreadMaskChanges();
  uint32_t eax = 0xEE, ebx = 0, ecx = 0, edx = 0;
  // An empty mask, processor 8 and processor 40 are all outside the machine's 8 processors. Each
  // is refused before the thread mask is touched, so neither the change count nor the log moves.
  for (uint64_t mask : {uint64_t{0}, uint64_t{1} << 8, uint64_t{1} << 40}) {
    EXPECT_FALSE(Ring0::CpuidTx(0, 0, &eax, &ebx, &ecx, &edx, mask)) << mask;
  }
  EXPECT_EQ(eax, 0xEEu);
  EXPECT_EQ(affinity.GetThreadAffinity(), 0x6u);
  EXPECT_EQ(machine().affinity().ThreadMaskChanges(), changes);
  EXPECT_EQ(machine().log().Count(), 0u);
}

// A processor's MSR: where the platform addresses processors (Linux's
// per-processor device) the thread is not moved; otherwise it is pinned for
// the read and given its mask back. A processor that does not exist fails.
TEST_F(Ring0AccessTest, ReadMsrOnReachesTheProcessorMovingTheThreadOnlyWhereItMust) {
  ASSERT_TRUE(Ring0::Open());
  Tamber_Sim::StoredMsr& reg = machine().processors().DefineMsr(0x19C, Tamber_Sim::MsrScope::kThread, 0);
  // Each processor's copy holds 0x1000 + its index, so a low word of 0x1005 proves the read
  // reached processor 5.
  for (const auto& lp : machine().processors().topology().Processors())
    reg.Poke(lp, 0x1000 + lp.index);
  auto& affinity = Tamber_Platform::Affinity();
  ASSERT_TRUE(affinity.SetThreadAffinity(0x1));
  for (const bool addresses : {true, false}) {
    SCOPED_TRACE(addresses ? "addressed" : "pinned");
    machine().SetAddressesProcessors(addresses);
    const unsigned changes = machine().affinity().ThreadMaskChanges();
    uint32_t low = 0, high = 0;
    ASSERT_TRUE(Ring0::ReadMsrOn(5, 0x19C, &low, &high));
    EXPECT_EQ(low, 0x1005u);
    EXPECT_EQ(affinity.GetThreadAffinity(), 0x1u);
    // The pinned path changes the mask twice, once to pin and once to restore, while the addressed
    // path changes it not at all.
    EXPECT_EQ(machine().affinity().ThreadMaskChanges() - changes, addresses ? 0u : 2u);
    low = 0xEE;
    // Processor 40 does not exist, so the call fails without writing the output or leaving the
    // thread moved.
    EXPECT_FALSE(Ring0::ReadMsrOn(40, 0x19C, &low, &high));
    EXPECT_EQ(low, 0xEEu);
    EXPECT_EQ(affinity.GetThreadAffinity(), 0x1u);
  }
}

TEST_F(Ring0AccessTest, CpuidNeedsAllOutputsAndTheCpuidFlag) {
  uint32_t a = 0, b = 0, c = 0, d = 0;
  // Before Open the CPUID flag is clear, so the call fails even with valid outputs.
  EXPECT_FALSE(Ring0::CpuidTx(0, 0, &a, &b, &c, &d, 1));  // not opened: flag clear
  ASSERT_TRUE(Ring0::Open());
  machine().log().Clear();
  EXPECT_FALSE(Ring0::CpuidTx(0, 0, nullptr, &b, &c, &d, 1));
  EXPECT_FALSE(Ring0::CpuidTx(0, 0, &a, &b, &c, nullptr, 1));
  EXPECT_EQ(machine().log().Count(), 0u);
  // The refused calls never pinned the thread, so it still has the full mask it started with.
  EXPECT_EQ(Tamber_Platform::Affinity().GetThreadAffinity(), machine().processors().topology().AllMask());
}

// --- The ISA-bus guard ---------------------------------------------------------

TEST_F(Ring0AccessTest, IsaBusGuardTakesAndReleasesTheMutex) {
  ASSERT_TRUE(Ring0::Open());
  {
    // The guard takes the mutex on construction, waiting up to its timeout, and releases it when
    // it leaves scope, as the check after the block shows.
    Ring0::IsaBusGuard guard(100);
    EXPECT_TRUE(guard.ok());
    EXPECT_EQ(guard.result(), WaitResult::Acquired);
    EXPECT_TRUE(machine().mutexes().OwnedByThisProcess(Ring0::kIsaBusMutexName));
  }
  EXPECT_FALSE(machine().mutexes().OwnedByThisProcess(Ring0::kIsaBusMutexName));
}

TEST_F(Ring0AccessTest, IsaBusGuardSkipsAfterItsTimeoutWhenAnotherProgramHoldsTheBus) {
  ASSERT_TRUE(Ring0::Open());
  machine().mutexes().HoldByOtherProgram(Ring0::kIsaBusMutexName);
  const uint64_t before = machine().clock().Milliseconds();
  {
    Ring0::IsaBusGuard guard(10);
    EXPECT_FALSE(guard.ok());
    EXPECT_EQ(guard.result(), WaitResult::Timeout);
  }
  // The simulated clock advances by exactly the 10 ms timeout, so the guard waited its full time
  // before giving up.
  EXPECT_EQ(machine().clock().Milliseconds() - before, 10u);
}

TEST_F(Ring0AccessTest, IsaBusGuardOwnsAnAbandonedMutexAndReleasesIt) {
  ASSERT_TRUE(Ring0::Open());
  machine().mutexes().AbandonByOtherProgram(Ring0::kIsaBusMutexName);
  {
    Ring0::IsaBusGuard guard(10);
    // An abandoned mutex is taken over and counts as ok, with result Abandoned telling the holder
    // its state may be inconsistent.
    EXPECT_TRUE(guard.ok());
    EXPECT_EQ(guard.result(), WaitResult::Abandoned);
  }
  EXPECT_FALSE(machine().mutexes().OwnedByThisProcess(Ring0::kIsaBusMutexName));
  // Once released, the mutex is in the normal state, so the next guard reports Acquired.
  Ring0::IsaBusGuard again(10);
  EXPECT_EQ(again.result(), WaitResult::Acquired);
}

// No ISA-bus mutex (never made, or it could not be had): the Super I/O
// work does not go ahead unguarded.
TEST_F(Ring0AccessTest, IsaBusGuardRefusesWhenThereIsNoMutex) {
  // With no mutex to wait on, the guard is not ok rather than letting the work proceed unguarded.
  Ring0::IsaBusGuard guard(10);  // the driver was never opened
  EXPECT_FALSE(guard.ok());
}

TEST_F(Ring0AccessTest, IsaBusGuardSurvivesAReopenThatReplacesTheHandle) {
  ASSERT_TRUE(Ring0::Open());
  {
    Ring0::IsaBusGuard guard(10);
    ASSERT_TRUE(guard.ok());
    // The guard keeps what it needs to release the mutex it took, so replacing the stored handle
    // does not leave it owned, as the check after the block shows.
    ASSERT_TRUE(Ring0::Open());  // replaces the stored handle
  }
  EXPECT_FALSE(machine().mutexes().OwnedByThisProcess(Ring0::kIsaBusMutexName));
}

}  // namespace

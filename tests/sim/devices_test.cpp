// Port space, PCI space, physical memory and affinity of the simulated
// machine.
#include <gtest/gtest.h>

#include <atomic>

#include "sim/machine.h"

namespace Tamber_Sim {
namespace {

// Exercises the simulated machine's address spaces one at a time: a port space where attached
// devices claim ranges and unclaimed ports read 0xFF, PCI configuration space with per-function
// write masks, sparse physical memory with device windows, processor affinity masks, and the
// driver-host service rules. Calls made through the machine (WritePort, ReadPort, ReadMemory) pass
// the machine's fault injector and access log before any device, so an injected failure leaves the
// device untouched while still being logged. Recorder and Counter are probe devices whose answers
// encode the offset they were handed, which shows that devices see offsets from their base rather
// than absolute addresses.
class Recorder final : public IPortDevice {
 public:
  // Answers 0x10 plus the offset, so the first claimed port reads 0x10 and the second 0x11.
  uint8_t Read(uint16_t offset) override { return static_cast<uint8_t>(0x10 + offset); }
  // Packs the offset above the byte: writing 0x55 to port 0x2F of a range based at 0x2E stores 1
  // << 8 | 0x55 = 0x155.
  void Write(uint16_t offset, uint8_t value) override { last = offset << 8 | value; }
  int last = -1;
};

TEST(SimPorts, DevicesClaimRangesAndTheRestFloats) {
  PortSpace ports;
  Recorder& r = ports.Attach<Recorder>(0x2E, 2);
  EXPECT_EQ(ports.Read(0x2E), 0x10);
  EXPECT_EQ(ports.Read(0x2F), 0x11);
  // Ports just past either end of the two-port range are unclaimed and float to 0xFF.
  EXPECT_EQ(ports.Read(0x30), 0xFF);
  EXPECT_EQ(ports.Read(0x2D), 0xFF);
  ports.Write(0x2F, 0x55);
  EXPECT_EQ(r.last, 0x155);
  // Overlapping an existing range is refused, even by one port.
  EXPECT_THROW(ports.Attach<Recorder>(0x2F, 1), std::invalid_argument);
  // Two ports from 0xFFFF would run past the top of the 16-bit port space; the single port at
  // 0xFFFF still fits.
  EXPECT_THROW(ports.Attach<Recorder>(0xFFFF, 2), std::invalid_argument);
  ports.Attach<Recorder>(0xFFFF, 1);
}

TEST(SimPorts, MachineLogsPortAccessesAndInjectsFailures) {
  auto m = std::make_shared<Machine>();
  // One injected failure for writes to port 0x72; the next write uses it up.
  m->faults().FailPortWrite(0x72, 1);
  EXPECT_FALSE(m->WritePort(0x72, 0x83));
  EXPECT_EQ(m->cmos().index(), 0);  // a failed write does not reach the device
  EXPECT_TRUE(m->WritePort(0x72, 0x83));
  EXPECT_EQ(m->cmos().index(), 0x83);
  // Both the failed and the successful write are logged.
  EXPECT_EQ(m->log().Count(), 2u);

  // A failure placed after so many accesses: the earlier ones go through.
  m->faults().FailPortRead(0x73, 1, 2);
  // The failure waits for two accesses to port 0x73, fails the third and is then spent, so the
  // fifth read passes again.
  EXPECT_TRUE(m->ReadPort(0x73).has_value());
  EXPECT_TRUE(m->ReadPort(0x72).has_value());  // another port does not count
  EXPECT_TRUE(m->ReadPort(0x73).has_value());
  EXPECT_FALSE(m->ReadPort(0x73).has_value());
  EXPECT_TRUE(m->ReadPort(0x73).has_value());
}

TEST(SimPci, AbsentFunctionsFailAndMasksProtectReadOnlyBits) {
  PciSpace pci;
  PciFunction& f = pci.Add(0, 31, 4);
  f.SetClass(0x0C0500, 0x21);
  f.SetWriteMask(0x08, 4, 0);  // class and revision are read-only
  uint32_t v = 0xABCD;
  // Function 3 was never added: the read fails and leaves v as it was.
  EXPECT_FALSE(pci.Read(PciAddress(0, 31, 3), 0x08, 4, v));
  EXPECT_EQ(v, 0xABCDu);
  ASSERT_TRUE(pci.Read(PciAddress(0, 31, 4), 0x08, 4, v));
  // The class fills the top 24 bits and the revision the low byte: 0x0C0500 << 8 | 0x21.
  EXPECT_EQ(v, 0x0C050021u);
  // Writing 0 over the masked dword succeeds but changes nothing, as the word read at 0x0A then
  // shows.
  EXPECT_TRUE(pci.Write(PciAddress(0, 31, 4), 0x08, 4, 0));
  ASSERT_TRUE(pci.Read(PciAddress(0, 31, 4), 0x0A, 2, v));
  EXPECT_EQ(v, 0x0C05u);
  EXPECT_FALSE(pci.Read(PciAddress(0, 31, 4), 0xFE, 4, v));  // beyond 256 bytes
  // A 3-byte width is refused.
  EXPECT_FALSE(pci.Read(PciAddress(0, 31, 4), 0x00, 3, v));
  // A 4096-byte configuration space makes offset 0x100, past the 256-byte limit above, reachable.
  PciFunction& express = pci.Add(0, 0, 0, 4096);
  express.Set32(0x100, 0x12345678);
  // The plain address 0 reaches the function added at bus 0, device 0, function 0.
  ASSERT_TRUE(pci.Read(0, 0x100, 4, v));
  EXPECT_EQ(v, 0x12345678u);
}

class Counter final : public IMemoryDevice {
 public:
  bool Read(uint64_t offset, uint32_t size, uint32_t& value) override {
    // Reports offset plus size so a test can check which offset the window handed over; offset
    // 0x10 is refused.
    value = static_cast<uint32_t>(offset) + size;
    return offset != 0x10;
  }
  bool Write(uint64_t offset, uint32_t, uint32_t value) override {
    // Keeps the offset in the high half and the value in the low half.
    last = offset << 32 | value;
    return true;
  }
  uint64_t last = 0;
};

TEST(SimMemory, SparseStorageAndDeviceWindows) {
  auto m = std::make_shared<Machine>();
  Counter& window = m->memory().Map<Counter>(0xFED10000, 0x8000);
  uint32_t v = 0;
  // Memory never written reads as zero.
  EXPECT_TRUE(m->ReadMemory(0x5000, 4, 1, &v));
  EXPECT_EQ(v, 0u);
  uint8_t byte = 0x42;
  EXPECT_TRUE(m->WriteMemory(0x5001, 1, 1, &byte));
  EXPECT_TRUE(m->ReadMemory(0x5000, 4, 1, &v));
  // The byte at 0x5001 lands in bits 15..8 of the little-endian dword read at 0x5000.
  EXPECT_EQ(v, 0x4200u);
  EXPECT_TRUE(m->ReadMemory(0xFED15990, 4, 1, &v));
  // 0xFED15990 is offset 0x5990 into the window at 0xFED10000, and the size 4 is added to it.
  EXPECT_EQ(v, 0x5990u + 4);
  EXPECT_TRUE(m->WriteMemory(0xFED15990, 1, 1, &byte));
  EXPECT_EQ(window.last, uint64_t{0x5990} << 32 | 0x42);
  v = 9;
  EXPECT_FALSE(m->ReadMemory(0xFED10010, 4, 1, &v));  // the device refuses
  EXPECT_EQ(v, 9u);
  // 0xFED17FFE plus 4 bytes passes the window's end at 0xFED18000.
  EXPECT_FALSE(m->ReadMemory(0xFED17FFE, 4, 1, &v));  // straddles the window's end
  // 0xFED17000..0xFED19000 overlaps the tail of the existing window.
  EXPECT_THROW(m->memory().Map<Counter>(0xFED17000, 0x2000), std::invalid_argument);
}

TEST(SimAffinity, ThreadMasksProcessMaskAndPinnedThreads) {
  auto m = std::make_shared<Machine>();  // 8 processors
  auto services = m->MakeServices();
  auto& a = *services->affinity;
  // With no mask set the thread may run on all eight processors.
  EXPECT_EQ(a.GetThreadAffinity(), 0xFFu);
  EXPECT_EQ(a.CurrentProcessor(), 0u);
  // Setting a mask returns the previous one; the current processor becomes the lowest set bit, 4
  // for 0x30.
  EXPECT_EQ(a.SetThreadAffinity(0x30), std::optional<uint64_t>(0xFF));
  EXPECT_EQ(a.CurrentProcessor(), 4u);
  // A processor past the eighth, or an empty mask, is refused and the old mask stays.
  EXPECT_EQ(a.SetThreadAffinity(0x100), std::nullopt);
  EXPECT_EQ(a.SetThreadAffinity(0), std::nullopt);
  EXPECT_EQ(a.GetThreadAffinity(), 0x30u);

  std::atomic<unsigned> seen{99};
  std::atomic<uint64_t> mask_seen{0};
  // The body reads from inside the pinned thread, so it should see the pinned mask 0x40 and
  // processor 6.
  auto thread = a.StartPinnedThread(0x40, [&] {
    seen = a.CurrentProcessor();
    mask_seen = a.GetThreadAffinity();
  });
  ASSERT_TRUE(thread);
  thread->Join();
  // Joining a second time is allowed.
  thread->Join();
  EXPECT_EQ(seen.load(), 6u);
  EXPECT_EQ(mask_seen.load(), 0x40u);
  // A mask outside the machine gives no thread, and the body never runs.
  EXPECT_EQ(a.StartPinnedThread(0x100, [] { ADD_FAILURE() << "must not run"; }), nullptr);

  // A process mask applies to every thread, and thread masks must stay in it.
  EXPECT_TRUE(a.SetProcessAffinity(0x0C));
  // The thread's mask 0x30 shares no processor with 0x0C and reads as the process mask afterwards.
  EXPECT_EQ(a.GetThreadAffinity(), 0x0Cu);
  EXPECT_EQ(a.CurrentProcessor(), 2u);
  // A thread mask outside the process mask is refused.
  EXPECT_EQ(a.SetThreadAffinity(0x01), std::nullopt);
  EXPECT_FALSE(a.SetProcessAffinity(0x100));
  m->affinity().RefuseThreadMasks(true);
  // Once refusals are switched on, even a mask inside the process mask fails.
  EXPECT_EQ(a.SetThreadAffinity(0x04), std::nullopt);
}

TEST(SimDriverHost, WindowsServiceRules) {
  DriverHostState h;
  h.AddFile("C:\\d.sys");
  // Zero is the success code for these calls.
  ASSERT_EQ(h.OpenManager(), 0u);
  using Tamber_Platform::ServiceStartType;
  EXPECT_EQ(h.CreateService("Drv", "Drv", "C:\\D.SYS", ServiceStartType::kDemand), 0u);
  // Service names compare without regard to case, so drv collides with Drv.
  EXPECT_EQ(h.CreateService("drv", "drv", "C:\\d.sys", ServiceStartType::kDemand), Tamber_Platform::kErrorServiceExists);
  EXPECT_EQ(h.StopService("Drv"), Tamber_Platform::kErrorServiceNotActive);
  // A device opens only while its service runs.
  EXPECT_EQ(h.OpenDevice("\\\\.\\Drv", nullptr), Tamber_Platform::kInvalidDevice);
  // The image path given in upper case still finds the file added in lower case.
  EXPECT_EQ(h.StartService("Drv"), 0u);
  EXPECT_EQ(h.StartService("Drv"), Tamber_Platform::kErrorServiceAlreadyRunning);
  auto device = h.OpenDevice("\\\\.\\Drv", nullptr);
  EXPECT_NE(device, Tamber_Platform::kInvalidDevice);
  // Deleting a running service only marks it; it goes when stopped.
  EXPECT_EQ(h.DeleteService("Drv"), 0u);
  EXPECT_TRUE(h.Service("Drv"));
  EXPECT_EQ(h.CreateService("Drv", "Drv", "C:\\d.sys", ServiceStartType::kDemand),
            Tamber_Platform::kErrorServiceMarkedForDelete);
  EXPECT_EQ(h.StopService("Drv"), 0u);
  EXPECT_FALSE(h.Service("Drv"));
  // The device handle outlives its service and must still be closed.
  h.CloseDevice(device);
  EXPECT_EQ(h.OpenDeviceCount(), 0u);
  // A missing image file keeps the service from starting.
  EXPECT_EQ(h.CreateService("Other", "Other", "C:\\missing.sys", ServiceStartType::kDemand), 0u);
  EXPECT_EQ(h.StartService("Other"), Tamber_Platform::kErrorFileNotFound);
}

}  // namespace
}  // namespace Tamber_Sim

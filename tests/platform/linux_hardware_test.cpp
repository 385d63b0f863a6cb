// The Linux hardware backend: CPUID against the kernel's cpuid device, the
// device files' offsets (checked on a fake device tree), and clean refusals.
#include <cpuid.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "common/text.h"
#include "platform/linux/affinity.h"
#include "platform/linux/driver_host.h"
#include "platform/linux/hardware_access.h"
#include "tests/support/temp_dir.h"

namespace Tamber_Platform::Linux {
namespace {

using Tamber::Testing::TempDir;

// Where the kernel's cpuid device can be read, the backend answers what it
// answers: on guests whose instruction returns the host's values in user
// mode, only this view agrees with the kernel's topology and /proc/cpuinfo.
TEST(LinuxCpuid, AgreesWithTheKernelsCpuidDeviceOnEveryProcessor) {
  // The test is skipped where the kernel's cpuid device cannot be read.
  if (access("/dev/cpu/0/cpuid", R_OK) != 0) GTEST_SKIP() << "no readable /dev/cpu/0/cpuid here";
  HardwareAccess hw;
  const uint64_t mask_before = CurrentThreadMask();
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  int compared = 0;
  // Processors are taken up to 64, the width of the affinity masks; a processor whose device will
  // not open is skipped.
  for (long cpu = 0; cpu < count && cpu < 64; ++cpu) {
    const std::string path = Tamber::Text::Format("/dev/cpu/%ld/cpuid", cpu);
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;
    auto kernel = [&](uint32_t leaf, uint32_t subleaf) {
      uint32_t regs[4] = {};
      // The kernel's cpuid device takes the leaf in the low 32 bits of the file offset and the
      // subleaf in the high 32 bits, and returns eax, ebx, ecx and edx as 16 bytes; leaf 4,
      // subleaf 1 is offset 0x100000004.
      EXPECT_EQ(pread(fd, regs, sizeof regs, static_cast<off_t>(uint64_t{subleaf} << 32 | leaf)), 16);
      return CpuidRegisters{regs[0], regs[1], regs[2], regs[3]};
    };
    // Leaves that hold no per-call state (no time, no random numbers).
    auto check = [&](uint32_t leaf, uint32_t subleaf) {
      CpuidRegisters ours;
      ASSERT_TRUE(hw.Cpuid(static_cast<unsigned>(cpu), leaf, subleaf, ours));
      const CpuidRegisters theirs = kernel(leaf, subleaf);
      EXPECT_EQ(ours.eax, theirs.eax) << "cpu " << cpu << " leaf " << std::hex << leaf << "." << subleaf;
      EXPECT_EQ(ours.ebx, theirs.ebx) << "cpu " << cpu << " leaf " << std::hex << leaf << "." << subleaf;
      EXPECT_EQ(ours.ecx, theirs.ecx) << "cpu " << cpu << " leaf " << std::hex << leaf << "." << subleaf;
      EXPECT_EQ(ours.edx, theirs.edx) << "cpu " << cpu << " leaf " << std::hex << leaf << "." << subleaf;
      ++compared;
    };
    for (uint32_t leaf : {0u, 1u, 4u, 0x80000000u, 0x80000002u, 0x80000003u, 0x80000004u, 0x80000008u})
      check(leaf, 0);
    close(fd);
  }
  // At least one comparison must have run, so a machine where every open failed cannot pass
  // silently.
  EXPECT_GT(compared, 0);
  EXPECT_EQ(CurrentThreadMask(), mask_before);  // no thread was moved
  EXPECT_NE(hw.Describe().find("kernel's cpuid device"), std::string::npos) << hw.Describe();
}

TEST(LinuxCpuid, ReadsTheDeviceAtLeafAndSubleafAndFallsBackToThePinnedInstruction) {
  TempDir root;
  const uint32_t leaf4_sub1[4] = {0x11, 0x22, 0x33, 0x44};
  const uint32_t leaf1[4] = {0x906EA, 0x0A100800, 0x7FFAFBFF, 0xBFEBFBFF};
  // The fake device is written at the same offsets the kernel uses, leaf in the low half and
  // subleaf in the high half, so reading leaf 4, subleaf 1 must pick these bytes and not leaf 1's.
  root.WriteAt("dev/cpu/2/cpuid", uint64_t{1} << 32 | 4, leaf4_sub1, sizeof leaf4_sub1);
  root.WriteAt("dev/cpu/2/cpuid", 1, leaf1, sizeof leaf1);
  root.WriteAt("dev/cpu/0/cpuid", 0, leaf1, sizeof leaf1);
  HardwareAccess hw(root.str());
  CpuidRegisters regs;
  ASSERT_TRUE(hw.Cpuid(2, 4, 1, regs));
  EXPECT_EQ(regs.eax, 0x11u);
  EXPECT_EQ(regs.edx, 0x44u);
  ASSERT_TRUE(hw.Cpuid(2, 1, 0, regs));
  EXPECT_EQ(regs.eax, 0x906EAu);
  EXPECT_EQ(regs.ebx, 0x0A100800u);
  EXPECT_NE(hw.Describe().find("kernel's cpuid device"), std::string::npos);

  // No device: the instruction, on the processor asked for.
  TempDir empty;
  // With no device file under this root, the backend runs the instruction itself on the requested
  // processor.
  HardwareAccess pinned(empty.str());
  // The lowest set bit of the current mask is a processor this thread is allowed on, so pinning to
  // it cannot be refused.
  const unsigned cpu = static_cast<unsigned>(__builtin_ctzll(CurrentThreadMask()));
  ASSERT_TRUE(pinned.Cpuid(cpu, 0, 0, regs));
  unsigned eax, ebx, ecx, edx;
  __cpuid_count(0, 0, eax, ebx, ecx, edx);
  EXPECT_EQ(regs.ebx, ebx);  // the vendor text, the same on every processor
  EXPECT_EQ(regs.edx, edx);
  EXPECT_EQ(regs.ecx, ecx);
  EXPECT_NE(pinned.Describe().find("pinned"), std::string::npos);
}

TEST(LinuxCpuid, RefusesAProcessorThatDoesNotExist) {
  HardwareAccess hw;
  CpuidRegisters regs{1, 2, 3, 4};
  EXPECT_FALSE(hw.Cpuid(4000, 0, 0, regs));
  EXPECT_EQ(regs.eax, 1u);
}

TEST(LinuxHardwareAccess, DeviceFilesAreAddressedAtTheirOffsets) {
  TempDir root;
  const uint64_t msr = 0x1122334455667788;
  // The MSR file is read at the register index, the port file at the port number, the PCI config
  // file at the register offset, and the mem file at the physical address.
  root.WriteAt("dev/cpu/3/msr", 0x19C, &msr, 8);
  const uint8_t port = 0x5A;
  root.WriteAt("dev/port", 0x73, &port, 1);
  const uint32_t class_rev = 0x0C050021;
  root.WriteAt("sys/bus/pci/devices/0000:00:1f.4/config", 0x08, &class_rev, 4);
  const uint32_t mem = 0xCAFEF00D;
  root.WriteAt("dev/mem", 0x5990, &mem, 4);

  HardwareAccess hw(root.str());
  uint64_t v = 0;
  ASSERT_TRUE(hw.ReadMsr(3, 0x19C, v));
  EXPECT_EQ(v, msr);
  // A write lands at the register's offset in the file of processor 3 and is read back from there.
  EXPECT_TRUE(hw.WriteMsr(3, 0x1A0, 0xABCD));
  ASSERT_TRUE(hw.ReadMsr(3, 0x1A0, v));
  EXPECT_EQ(v, 0xABCDu);
  // Processor 2 has no msr file under this root, so the read fails.
  EXPECT_FALSE(hw.ReadMsr(2, 0x19C, v));  // no such device file

  EXPECT_EQ(hw.ReadPortByte(0x73), std::optional<uint8_t>(0x5A));
  EXPECT_TRUE(hw.WritePortByte(0x72, 0x83));
  EXPECT_EQ(hw.ReadPortByte(0x72), std::optional<uint8_t>(0x83));

  uint32_t pci = 0;
  ASSERT_TRUE(hw.ReadPciConfig(0x00FC, 0x08, 4, pci));  // bus 0, device 31, function 4
  EXPECT_EQ(pci, class_rev);
  ASSERT_TRUE(hw.ReadPciConfig(0x00FC, 0x0A, 2, pci));
  // Two bytes at offset 0x0A are the upper half of the little-endian 0x0C050021, so the read gives
  // 0x0C05.
  EXPECT_EQ(pci, 0x0C05u);
  EXPECT_TRUE(hw.WritePciConfig(0x00FC, 0x40, 1, 0x7F));
  ASSERT_TRUE(hw.ReadPciConfig(0x00FC, 0x40, 1, pci));
  EXPECT_EQ(pci, 0x7Fu);
  pci = 0x1234;
  EXPECT_FALSE(hw.ReadPciConfig(0x00FB, 0x08, 4, pci));  // function 3 has no file
  // A size of 3 is refused, and so is a 4-byte read at 0xFFE, which would end at 0x1002.
  EXPECT_FALSE(hw.ReadPciConfig(0x00FC, 0x08, 3, pci));
  EXPECT_FALSE(hw.ReadPciConfig(0x00FC, 0xFFE, 4, pci));
  EXPECT_EQ(pci, 0x1234u);

  uint32_t word = 0;
  ASSERT_TRUE(hw.ReadPhysicalMemory(0x5990, 4, 1, &word));
  EXPECT_EQ(word, mem);
  const uint8_t byte = 0x2A;
  // One byte written at 0x5990 replaces only the lowest byte of the little-endian word: 0xCAFEF00D
  // becomes 0xCAFEF02A.
  EXPECT_TRUE(hw.WritePhysicalMemory(0x5990, 1, 1, &byte));
  ASSERT_TRUE(hw.ReadPhysicalMemory(0x5990, 4, 1, &word));
  EXPECT_EQ(word, 0xCAFEF02Au);
  // Address 0x5991 is not a multiple of the 4-byte unit, so the read is refused.
  EXPECT_FALSE(hw.ReadPhysicalMemory(0x5991, 4, 1, &word));  // misaligned unit
}

TEST(LinuxHardwareAccess, MissingInterfacesAreCleanRefusals) {
  TempDir empty;
  HardwareAccess hw(empty.str());
  uint64_t v = 7;
  uint32_t w = 7;
  EXPECT_FALSE(hw.ReadMsr(0, 0x10, v));
  EXPECT_FALSE(hw.WriteMsr(0, 0x10, 0));
  EXPECT_EQ(hw.ReadPortByte(0x80), std::nullopt);
  EXPECT_FALSE(hw.WritePortByte(0x80, 0));
  EXPECT_FALSE(hw.ReadPciConfig(0, 0, 4, w));
  EXPECT_FALSE(hw.ReadPhysicalMemory(0x1000, 4, 1, &w));
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(w, 7u);
}

TEST(LinuxHardwareAccess, ReadsThisMachinesPciConfiguration) {
  const std::string vendor_file = "/sys/bus/pci/devices/0000:00:00.0/vendor";
  std::ifstream in(vendor_file);
  if (!in) GTEST_SKIP() << "no PCI function 0:0.0 here";
  std::string text;
  in >> text;  // "0x8086"
  HardwareAccess hw;
  uint32_t vendor = 0;
  ASSERT_TRUE(hw.ReadPciConfig(0, 0x00, 2, vendor));
  // The sysfs text is hexadecimal with a two-character prefix, so that prefix is dropped before
  // parsing, and the result must equal the first two bytes of configuration space.
  EXPECT_EQ(vendor, Tamber::Text::ParseUInt32(text.substr(2), 16));
}

TEST(LinuxDriverHost, OpeningWithoutMsrAccessFailsWithAReadableReason) {
  TempDir empty;
  // This host looks only under the empty root, so processor 0 has no msr file.
  DriverHost host(empty.str());
  std::string reason;
  EXPECT_EQ(host.OpenDevice("\\\\.\\WinRing0_1_2_0", &reason), kInvalidDevice);
  // The reason must name both the missing file and the kernel module, so that the user learns how
  // to give MSR access.
  EXPECT_NE(reason.find("/dev/cpu/0/msr is missing"), std::string::npos) << reason;
  EXPECT_NE(reason.find("msr kernel module"), std::string::npos) << reason;

  TempDir with_msr;
  const uint64_t zero = 0;
  with_msr.WriteAt("dev/cpu/0/msr", 0, &zero, 8);
  DriverHost working(with_msr.str());
  // Giving processor 0 an msr file is enough for the same open to succeed.
  EXPECT_NE(working.OpenDevice("\\\\.\\WinRing0_1_2_0", &reason), kInvalidDevice);
}

TEST(LinuxDriverHost, ThisMachine) {
  DriverHost host;
  std::string reason;
  const DeviceHandle handle = host.OpenDevice("", &reason);
  // On a real machine the result depends on whether processor 0's msr file can be read, and the
  // reason is checked only when it cannot.
  if (access("/dev/cpu/0/msr", R_OK) == 0) {
    EXPECT_NE(handle, kInvalidDevice) << reason;
  } else {
    EXPECT_EQ(handle, kInvalidDevice);
    EXPECT_NE(reason.find("no MSR access"), std::string::npos) << reason;
  }
  // The stand-in service answers keep their meanings.
  EXPECT_EQ(host.QueryStartType("WinRing0_1_2_0"), ServiceStartType::kAutomatic);
  EXPECT_EQ(host.CreateService("WinRing0_1_2_0", "", "", ServiceStartType::kDemand), kErrorServiceExists);
  EXPECT_EQ(host.StartService("WinRing0_1_2_0"), kErrorServiceAlreadyRunning);
  EXPECT_FALSE(host.ExecutablePath().empty());
  EXPECT_TRUE(host.FileExists(host.ExecutablePath()));
}

TEST(LinuxAffinity, PinsRefusesAndStartsPinnedThreads) {
  Affinity affinity;
  const uint64_t process = *affinity.GetProcessAffinity();
  ASSERT_NE(process, 0u);
  const uint64_t before = affinity.GetThreadAffinity();
  // The highest set bit of the process mask is 63 minus its leading zeros; for a mask of 0b1111,
  // 63 - 60 = 3.
  const unsigned last = 63 - static_cast<unsigned>(__builtin_clzll(process));

  // SetThreadAffinity returns the mask in force before the change, which must equal the one read
  // earlier.
  auto previous = affinity.SetThreadAffinity(uint64_t{1} << last);
  ASSERT_TRUE(previous);
  EXPECT_EQ(*previous, before);
  EXPECT_EQ(affinity.CurrentProcessor(), last);
  EXPECT_EQ(affinity.SetThreadAffinity(0), std::nullopt);
  if (affinity.ProcessorCount() < 64) {
    // The bit just past the last processor is refused; this is tried only below 64 processors,
    // because shifting by 64 is undefined.
    EXPECT_EQ(affinity.SetThreadAffinity(uint64_t{1} << affinity.ProcessorCount()), std::nullopt);
  }
  EXPECT_EQ(affinity.GetThreadAffinity(), uint64_t{1} << last);  // a refusal changes nothing
  // The original mask is restored so the thread leaves this test as it entered.
  affinity.SetThreadAffinity(before);

  // The lowest set bit gives the first processor the process may use; for a mask of 0b1100, that
  // is processor 2.
  const unsigned first = static_cast<unsigned>(__builtin_ctzll(process));
  int ran_on = -1;
  uint64_t mask_inside = 0;
  auto thread = affinity.StartPinnedThread(uint64_t{1} << first, [&] {
    ran_on = sched_getcpu();
    mask_inside = CurrentThreadMask();
  });
  ASSERT_TRUE(thread);
  // Join runs before the captured values are read, because the thread writes them.
  thread->Join();
  EXPECT_EQ(ran_on, static_cast<int>(first));
  EXPECT_EQ(mask_inside, uint64_t{1} << first);
  // A zero mask is refused without starting the body; if the body ran, ADD_FAILURE would fail the
  // test.
  EXPECT_EQ(affinity.StartPinnedThread(0, [] { ADD_FAILURE(); }), nullptr);
}

}  // namespace
}  // namespace Tamber_Platform::Linux

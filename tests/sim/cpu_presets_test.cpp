// The processor presets of the simulated machine and its overclocking
// mailbox device, at the register level.
#include <gtest/gtest.h>

#include "sim/cpu/presets.h"
#include "sim/machine.h"

namespace {

using Tamber_Sim::CpuPreset;
using Tamber_Sim::CpuPresetOptions;
using Tamber_Sim::Machine;
using Tamber_Sim::OcMailbox;

// EXPECT rather than ASSERT: a failed read is reported with the register in hex and yields 0, so
// the calling test keeps going.
uint64_t Read(Machine& m, unsigned cpu, uint32_t msr) {
  uint64_t value = 0;
  EXPECT_TRUE(m.ReadMsr(cpu, msr, value)) << std::hex << msr;
  return value;
}

TEST(CpuPresetsTest, EveryPresetInstalls) {
  for (CpuPreset preset : Tamber_Sim::AllCpuPresets()) {
    SCOPED_TRACE(Tamber_Sim::CpuPresetName(preset));
    Machine machine;
    const auto facts = Tamber_Sim::PresetFacts(preset);
    OcMailbox* mailbox = Tamber_Sim::InstallCpuPreset(machine, preset);
    EXPECT_EQ(mailbox != nullptr, facts.has_mailbox);
    EXPECT_EQ(machine.processors().Count(), facts.cores * facts.threads_per_core);
    Tamber_Platform::CpuidRegisters leaf1;
    ASSERT_TRUE(machine.Cpuid(0, 1, 0, leaf1));
    EXPECT_EQ(leaf1.eax, facts.signature);
    uint32_t hub = 0;
    ASSERT_TRUE(machine.ReadPci(Tamber_Sim::PciAddress(0, 31, 0), 2, 2, hub));
    EXPECT_EQ(hub, facts.hub_id);
    // Presets with a zero ratio skip this; otherwise bits 8 to 15 of register 0xCE hold the ratio
    // and the TSC runs at ratio × base clock, e.g. 36 × 100000 kHz × 1000 = 3600000000 Hz.
    if (facts.non_turbo_ratio != 0) {
      EXPECT_EQ(Read(machine, 0, 0xCE) >> 8 & 0xFF, facts.non_turbo_ratio);
      EXPECT_EQ(machine.clock().TscFrequency(), uint64_t{facts.non_turbo_ratio} * facts.base_clock_khz * 1000);
    }
  }
}

TEST(CpuPresetsTest, ChosenTopology) {
  Machine machine;
  Tamber_Sim::InstallCpuPreset(machine, CpuPreset::kCoffeeLake,
                               CpuPresetOptions().WithCores(4).WithNumbering(Tamber_Sim::Numbering::kSiblingsApart));
  EXPECT_EQ(machine.processors().Count(), 8u);
  // With 4 cores of 2 threads each, the value holds 4 in bits 16 to 31 and 8 in bits 0 to 15.
  EXPECT_EQ(Read(machine, 0, 0x35), 0x0004'0008u);
  // Processors 1 and 5 are the two threads of core 1: one core's registers.
  EXPECT_EQ(machine.processors().topology().Processor(5).core, 1u);
  // With siblings numbered apart, processor n's sibling is n + 4 when there are 4 cores, so 1 and
  // 5 read the same register while 0 and 1 differ.
  EXPECT_EQ(Read(machine, 1, 0x19C), Read(machine, 5, 0x19C));
  EXPECT_NE(Read(machine, 0, 0x19C), Read(machine, 1, 0x19C));
  // Recorded on the i7-8700K: readout 0x44 on core 0, one degree warmer per core.
  EXPECT_EQ(Read(machine, 0, 0x19C), 0x88440800u);
  EXPECT_EQ(Read(machine, 2, 0x19C), 0x88420800u);

  // Installing again on the same machine replaces the topology: six cores of one thread give 6
  // processors and 6 in both halves.
  Tamber_Sim::InstallCpuPreset(machine, CpuPreset::kCoffeeLake, CpuPresetOptions().WithThreadsPerCore(1));
  EXPECT_EQ(machine.processors().Count(), 6u);
  EXPECT_EQ(Read(machine, 0, 0x35), 0x0006'0006u);
}

TEST(CpuPresetsTest, MailboxProtocol) {
  Machine machine;
  OcMailbox* mailbox = Tamber_Sim::InstallCpuPreset(machine, CpuPreset::kCoffeeLake);
  ASSERT_NE(mailbox, nullptr);
  // With two busy reads set, the first two reads after a command still show bit 63 set and only
  // the third carries the reply; status sits in bits 32 to 39 and data in the low 32 bits.
  mailbox->SetBusyReads(2);
  ASSERT_TRUE(machine.WriteMsr(3, 0x150, uint64_t{0x80000005} << 32));
  EXPECT_NE(Read(machine, 3, 0x150) >> 63, 0u);
  EXPECT_NE(Read(machine, 3, 0x150) >> 63, 0u);
  const uint64_t reply = Read(machine, 3, 0x150);
  EXPECT_EQ(reply >> 63, 0u);
  EXPECT_EQ(reply >> 32 & 0xFF, 0u);
  EXPECT_EQ(reply & 0xFFFFFFFF, 0x1866Fu);
  // Another processor's mailbox is untouched.
  EXPECT_EQ(Read(machine, 4, 0x150), 0u);

  // Unknown commands, missing domains and a locked processor answer a status.
  mailbox->SetBusyReads(0);
  machine.WriteMsr(0, 0x150, uint64_t{0x80000042} << 32);
  EXPECT_EQ(Read(machine, 0, 0x150) >> 32 & 0xFF, OcMailbox::kStatusUnsupported);
  machine.WriteMsr(0, 0x150, uint64_t{0x80000510} << 32);
  EXPECT_EQ(Read(machine, 0, 0x150) >> 32 & 0xFF, OcMailbox::kStatusInvalidDomain);
  mailbox->SetLocked(true);
  machine.WriteMsr(0, 0x150, uint64_t{0x80000011} << 32 | 0x30);
  EXPECT_EQ(Read(machine, 0, 0x150) >> 32 & 0xFF, OcMailbox::kStatusLocked);
  // The refused write leaves domain 0's value at 0x2F instead of the 0x30 that was sent.
  EXPECT_EQ(mailbox->DomainConfig(0, 0, 0), 0x2Fu);

  // Core ratio limits are per core.
  mailbox->SetLocked(false);
  // Processor 2 sits on core 1, so only core 1's word takes the 0x33, while core 0 keeps 0x2FFF.
  machine.WriteMsr(2, 0x150, uint64_t{0x8000001D} << 32 | 0x33);
  EXPECT_EQ(mailbox->CoreRatioLimitWord(0, 1), 0x33u);
  EXPECT_EQ(mailbox->CoreRatioLimitWord(0, 0), 0x2FFFu);
}

}  // namespace

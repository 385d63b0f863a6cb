#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/text.h"
#include "hardware/cpu/intel_cpu.h"
#include "tests/hardware/cpu/cpu_fixture.h"

namespace Tamber::Testing {

// An Intel processor on a preset, with the register writes it makes in a
// readable form.
class IntelRatiosTest : public CpuTest {
 public:
  using CpuTest::machine;

  // Sets a package register on every processor before the processor is
  // built.
  void Poke(uint32_t msr, uint64_t value) {
    Tamber_Sim::StoredMsr* reg = machine().processors().FindStoredMsr(msr);
    ASSERT_NE(reg, nullptr) << std::hex << msr;
    reg->PokeAll(value);
  }
  uint64_t Peek(uint32_t msr, unsigned cpu = 0) {
    Tamber_Sim::StoredMsr* reg = machine().processors().FindStoredMsr(msr);
    return reg ? reg->Peek(machine().processors().topology().Processor(cpu)) : 0;
  }

  // The writes that change the processor's state, in order: MSR writes
  // (0x199 left out), the mailbox's write commands with their ratio byte and
  // processor, PCI and memory writes.
  std::vector<std::string> Writes(bool with_ratio_limits = true) {
    std::vector<std::string> out;
    for (const Tamber_Sim::Access& a : machine().log().Entries(
             {Tamber_Sim::AccessKind::kMsrWrite, Tamber_Sim::AccessKind::kPciWrite, Tamber_Sim::AccessKind::kMemoryWrite})) {
      const std::string failed = a.ok ? "" : " failed";
      if (a.kind == Tamber_Sim::AccessKind::kPciWrite) {
        out.push_back(Tamber::Text::Format("pci %04X:%02X=%X%s", static_cast<unsigned>(a.target), a.offset,
                             static_cast<unsigned>(a.value), failed.c_str()));
      } else if (a.kind == Tamber_Sim::AccessKind::kMemoryWrite) {
        out.push_back(Tamber::Text::Format("mem %llX=%X%s", static_cast<unsigned long long>(a.target),
                             static_cast<unsigned>(a.value), failed.c_str()));
      } else if (a.target == 0x150) {
        const unsigned command = static_cast<unsigned>(a.value >> 32 & 0xFF);
        const unsigned domain = static_cast<unsigned>(a.value >> 40 & 0xFF);
        if (command != 0x11 && command != 0x17 && command != 0x1D) continue;  // reads
        if (command == 0x1D && !with_ratio_limits) continue;
        out.push_back(Tamber::Text::Format("mb %X/%u r=%u cpu%u%s", command, domain, static_cast<unsigned>(a.value & 0xFF), a.cpu,
                             failed.c_str()));
      } else if (a.target != 0x199) {
        out.push_back(Tamber::Text::Format("msr %X=%llX%s", static_cast<unsigned>(a.target),
                             static_cast<unsigned long long>(a.value), failed.c_str()));
      }
    }
    return out;
  }

  // Forgets what earlier processors saved.
  void ForgetSavedRatios() {
    for (int core = 0; core < 24; ++core) settings_.Remove(Tamber::Text::Format("/intelcpu/0/CoreRatio/%d", core));
    for (const char* key : {"OrloTamberRatio", "RingRatio", "TurboMode"})
      settings_.Remove(std::string("/intelcpu/0/") + key);
  }

  // A processor of the preset on a fresh machine state, nothing saved.
  Tamber_Hardware_CPU::IntelCPU& Build(Tamber_Sim::CpuPreset preset, const Tamber_Sim::CpuPresetOptions& options = {},
                  Tamber_Hardware::BoardModel board = Tamber_Hardware::kBoardNotRecognised) {
    ForgetSavedRatios();
    mailbox_ = Install(preset, options);
    if (before_build) before_build();
    MakeGroup(board);
    machine().log().Clear();
    return Intel();
  }

  std::function<void()> before_build;
  Tamber_Sim::OcMailbox* mailbox_ = nullptr;
};

}  // namespace Tamber::Testing

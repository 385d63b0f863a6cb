#pragma once

#include <memory>
#include <string>

#include "hardware/cpu/cpu_group.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/driver/ring0.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "sim/cpu/presets.h"
#include "tests/support/simulated_machine.h"

namespace Tamber::Testing {

// An SMBIOS reader with a chosen board model and OEM digit.
class FakeSmbios : public Tamber_Hardware::SMBIOS {
 public:
  explicit FakeSmbios(Tamber_Hardware::BoardModel board = Tamber_Hardware::kBoardNotRecognised, uint32_t oem = 0) {
    board_model_ = board;
    oem_digit_ = oem;
  }
};

// A simulated machine with a processor preset and the driver open; builds
// the processor group on it.
class CpuTest : public SimulatedMachineTest {
 protected:
  // Installs the preset and opens the driver; returns the mailbox (or null).
  Tamber_Sim::OcMailbox* Install(Tamber_Sim::CpuPreset preset, const Tamber_Sim::CpuPresetOptions& options = {}) {
    Tamber_Sim::OcMailbox* mailbox = Tamber_Sim::InstallCpuPreset(machine(), preset, options);
    Ring0::Open();
    return mailbox;
  }

  Tamber_Hardware_CPU::CPUGroup& MakeGroup(Tamber_Hardware::BoardModel board = Tamber_Hardware::kBoardNotRecognised) {
    smbios_ = std::make_unique<FakeSmbios>(board);
    group_ = std::make_unique<Tamber_Hardware_CPU::CPUGroup>(smbios_.get(), &settings_);
    return *group_;
  }

  Tamber_Hardware_CPU::GenericCPU& Cpu(size_t index = 0) { return *group_->GetProcessors().at(index); }
  Tamber_Hardware_CPU::IntelCPU& Intel(size_t index = 0) {
    return dynamic_cast<Tamber_Hardware_CPU::IntelCPU&>(Cpu(index));
  }

  void TearDown() override {
    group_.reset();
    SimulatedMachineTest::TearDown();
  }

  Tamber::PersistentSettings settings_;
  std::unique_ptr<FakeSmbios> smbios_;
  std::unique_ptr<Tamber_Hardware_CPU::CPUGroup> group_;
};

}  // namespace Tamber::Testing

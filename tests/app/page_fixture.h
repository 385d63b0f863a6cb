#pragma once

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/executable_path.h"
#include "app/profile.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/computer.h"
#include "hardware/settings/persistent_settings.h"
#include "sim/boards/board_fixture.h"
#include "sim/cpu/presets.h"
#include "test_registry.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"
#include "ui/testing.h"

namespace Tamber_App_Testing {

// A page on a simulated machine: the board (or only a processor), the
// computer with its processor group, the settings store and the profile
// manager, the application's profile (the registry) in a temporary folder,
// profiles beside an executable in a temporary folder, and scripted answers
// to every question.
class PageTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    Tamber_UI::Testing::EnsureApplication();
    ASSERT_TRUE(registry_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, registry_.path());
    Orlo_Utility::SetExecutablePath(dir_ / "tamber");
  }
  void TearDown() override {
    profile_.reset();
    if (computer_) computer_->Close(false);
    computer_.reset();
    Orlo_Utility::SetExecutablePath({});
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, TestRegistryFolder());
    SimulatedMachineTest::TearDown();
  }

  // The machine is board `model`.
  void UseBoard(int model) {
    fixture_ = std::make_unique<Tamber_Sim::BoardFixture>(model);
    fixture_->Install(machine());
    OpenModel();
  }
  // The machine is only a processor (no board).
  void UseProcessor(Tamber_Sim::CpuPreset preset, const Tamber_Sim::CpuPresetOptions& options = {}) {
    Tamber_Sim::InstallCpuPreset(machine(), preset, options);
    OpenModel();
  }

  std::filesystem::path ProfilePath(int n) const { return *Orlo_Utility::CProfile::GetProfilePath(n); }

  QTemporaryDir registry_;
  Tamber::Testing::TempDir dir_;
  Tamber_UI::Testing::ScriptedPrompts prompts_;
  std::unique_ptr<Tamber_Sim::BoardFixture> fixture_;
  Tamber::PersistentSettings* settings_ = nullptr;  // owned by the computer
  std::unique_ptr<Tamber_Hardware::Computer> computer_;
  std::unique_ptr<Orlo_Utility::CProfile> profile_;

 private:
  void OpenModel() {
    ASSERT_TRUE(Ring0::Open());
    auto settings = std::make_unique<Tamber::PersistentSettings>();
    settings_ = settings.get();
    computer_ = std::make_unique<Tamber_Hardware::Computer>(std::move(settings));
    computer_->SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
    const int model = fixture_ ? fixture_->description().model : 36;
    profile_ = std::make_unique<Orlo_Utility::CProfile>(computer_.get(), settings_,
                                                        [model](Tamber_Hardware::IHardware&) { return model; });
    computer_->Open();
    computer_->SetCPUEnabled(true);
  }
};

}  // namespace Tamber_App_Testing

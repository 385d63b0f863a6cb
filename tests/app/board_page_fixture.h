#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/executable_path.h"
#include "app/profile.h"
#include "app/update_visitor.h"
#include "board/mainboard/mainboard.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/computer.h"
#include "hardware/settings/persistent_settings.h"
#include "sim/boards/board_fixture.h"
#include "sim/machine.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"
#include "ui/prompts.h"
#include "ui/testing.h"

namespace Tamber_App_Testing {

// A page on a whole simulated board, as the program builds it: the driver
// opened, the computer with its processor and mainboard groups (the
// mainboard's messages as message boxes), the store and the profile manager
// fed with the mainboard's board model, profiles beside an executable in a
// temporary folder, and scripted answers to every question.
class BoardPageTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    Tamber_UI::Testing::EnsureApplication();
    Orlo_Utility::SetExecutablePath(dir_ / "tamber");
  }
  void TearDown() override {
    profile_.reset();
    if (computer_) computer_->Close(false);
    computer_.reset();
    Orlo_Utility::SetExecutablePath({});
    SimulatedMachineTest::TearDown();
  }

  void UseBoard(int model) { UseBoard(Tamber_Sim::BoardFixture::Describe(model)); }
  // `saved` runs on the store before the model is built (saved values the
  // hardware constructors restore).
  void UseBoard(Tamber_Sim::BoardDescription description,
                const std::function<void(Tamber::PersistentSettings&)>& saved = {}) {
    InstallBoard(std::move(description));
    BuildModel(saved);
  }
  // The two halves of UseBoard, for a test that changes the machine before
  // the model reads it.
  void InstallBoard(Tamber_Sim::BoardDescription description) {
    fixture_ = std::make_unique<Tamber_Sim::BoardFixture>(std::move(description));
    fixture_->Install(machine());
  }
  void BuildModel(const std::function<void(Tamber::PersistentSettings&)>& saved = {}) {
    ASSERT_TRUE(Ring0::Open());
    auto settings = std::make_unique<Tamber::PersistentSettings>();
    settings_ = settings.get();
    if (saved) saved(*settings_);
    computer_ = std::make_unique<Tamber_Hardware::Computer>(std::move(settings));
    computer_->SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
    computer_->SetMainboardGroupFactory(Tamber_Hardware_Mainboard::MakeMainboardGroupFactory(
        [](std::string_view text) { Tamber_UI::MessageBox(text); }));
    profile_ = std::make_unique<Orlo_Utility::CProfile>(
        computer_.get(), settings_, [](Tamber_Hardware::IHardware& hardware) {
          auto* mainboard = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(&hardware);
          return mainboard ? mainboard->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;
        });
    computer_->Open();
    computer_->SetCPUEnabled(true);
    computer_->SetMainboardEnabled(true);
    Refresh();
  }

  // One tick of the main dialog's refresh.
  void Refresh() {
    Tamber_GUI::UpdateVisitor visitor;
    computer_->Accept(&visitor);
  }

  Tamber_Hardware_Mainboard::Mainboard* mainboard() const {
    return dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(profile_->GetMainboard());
  }
  Tamber_Hardware_CPU::GenericCPU* cpu() const {
    return dynamic_cast<Tamber_Hardware_CPU::GenericCPU*>(profile_->GetProcessor());
  }

  Tamber::Testing::TempDir dir_;
  Tamber_UI::Testing::ScriptedPrompts prompts_;
  std::unique_ptr<Tamber_Sim::BoardFixture> fixture_;
  Tamber::PersistentSettings* settings_ = nullptr;  // owned by the computer
  std::unique_ptr<Tamber_Hardware::Computer> computer_;
  std::unique_ptr<Orlo_Utility::CProfile> profile_;
};

}  // namespace Tamber_App_Testing

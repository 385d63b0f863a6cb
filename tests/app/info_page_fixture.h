#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/profile.h"
#include "board/mainboard/mainboard.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/computer.h"
#include "hardware/settings/persistent_settings.h"
#include "sim/boards/board_fixture.h"
#include "sim/machine.h"
#include "sim/msr.h"
#include "tests/support/simulated_machine.h"
#include "ui/testing.h"

namespace Tamber_App_Testing {

// The CPU, Mainboard and Memory pages on a simulated board: the board
// installed on a fresh machine, the computer with its processor and
// mainboard groups, and the profile manager that hands them to the pages,
// as the application builds them. A page is made with the manager and
// created as a window without a modal loop.
class InfoPageTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    Tamber_UI::Testing::EnsureApplication();
  }
  void TearDown() override {
    profile_.reset();
    if (computer_) computer_->Close(false);
    computer_.reset();
    SimulatedMachineTest::TearDown();
  }

  // Installs board `model` (as described, or changed by `change`) and opens
  // the model on it; `before_open` runs on the installed machine first.
  template <class Change = void (*)(Tamber_Sim::BoardDescription&)>
  void UseBoard(int model, Change change = [](Tamber_Sim::BoardDescription&) {},
                std::function<void(Tamber_Sim::Machine&)> before_open = {}) {
    Tamber_Sim::BoardDescription description = Tamber_Sim::BoardFixture::Describe(model);
    change(description);
    fixture_ = std::make_unique<Tamber_Sim::BoardFixture>(description);
    fixture_->Install(machine());
    if (before_open) before_open(machine());
    Open();
  }

  void Open() {
    ASSERT_TRUE(Ring0::Open());
    auto settings = std::make_unique<Tamber::PersistentSettings>();
    settings_ = settings.get();
    computer_ = std::make_unique<Tamber_Hardware::Computer>(std::move(settings));
    computer_->SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
    computer_->SetMainboardGroupFactory(Tamber_Hardware_Mainboard::MakeMainboardGroupFactory({}));
    profile_ = std::make_unique<Orlo_Utility::CProfile>(
        computer_.get(), settings_, [](Tamber_Hardware::IHardware& hardware) {
          auto* mainboard = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(&hardware);
          return mainboard ? mainboard->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;
        });
    computer_->Open();
    computer_->SetCPUEnabled(true);
    computer_->SetMainboardEnabled(true);
  }

  // One refresh of the whole model, as the main dialog's timer does.
  void RefreshModel() {
    struct Updater : Tamber_Hardware::IVisitor {
      void VisitComputer(Tamber_Hardware::IComputer* c) override { c->Traverse(this); }
      void VisitHardware(Tamber_Hardware::IHardware* h) override {
        h->Update();
        for (auto* sub : h->GetSubHardware()) sub->Accept(this);
      }
      void VisitSensor(Tamber_Hardware::ISensor*) override {}
      void VisitParameter(Tamber_Hardware::IParameter*) override {}
    } updater;
    computer_->Accept(&updater);
  }

  template <class Page>
  std::unique_ptr<Page> MakePage() {
    auto page = std::make_unique<Page>(profile_.get());
    EXPECT_TRUE(Tamber_UI::Testing::CreateModeless(*page));
    return page;
  }

  Tamber_Hardware_CPU::GenericCPU& Processor() const {
    return *dynamic_cast<Tamber_Hardware_CPU::GenericCPU*>(profile_->GetProcessor());
  }
  Tamber_Hardware_Mainboard::Mainboard& Board() const {
    return *dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(profile_->GetMainboard());
  }

  std::unique_ptr<Tamber_Sim::BoardFixture> fixture_;
  Tamber::PersistentSettings* settings_ = nullptr;  // owned by the computer
  std::unique_ptr<Tamber_Hardware::Computer> computer_;
  std::unique_ptr<Orlo_Utility::CProfile> profile_;
};

// The texts of controls `first` to `last` of a dialog.
inline std::vector<std::string> Texts(const Tamber_UI::Dialog& dialog, int first, int last, int step = 1) {
  std::vector<std::string> texts;
  for (int id = first; id <= last; id += step) texts.push_back(dialog.GetDlgItemText(id));
  return texts;
}

}  // namespace Tamber_App_Testing

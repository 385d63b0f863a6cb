#pragma once

// The fixtures of the app tests: the surroundings the program runs in, the
// whole program in them, and a page on a model opened as the program opens
// it.

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
#include "sim/cpu/presets.h"
#include "sim/machine.h"
#include "tests/app/app_testing.h"
#include "tests/app/test_registry.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"
#include "ui/dialog.h"
#include "ui/prompts.h"
#include "ui/testing.h"

namespace Tamber_App_Testing {

// What the program runs in on a simulated machine: the Qt application, the
// application's profile (the registry) and the profiles beside an
// executable in temporary folders, scripted answers to every question, and
// the board once installed.
class AppTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    Tamber_UI::Testing::EnsureApplication();
    ASSERT_TRUE(registry_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, registry_.path());
    Orlo_Utility::SetExecutablePath(dir_ / "tamber");
  }
  void TearDown() override {
    Orlo_Utility::SetExecutablePath({});
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, TestRegistryFolder());
    SimulatedMachineTest::TearDown();
  }

  void InstallBoard(int model) { InstallBoard(Tamber_Sim::BoardFixture::Describe(model)); }
  void InstallBoard(Tamber_Sim::BoardDescription description) {
    fixture_ = std::make_unique<Tamber_Sim::BoardFixture>(std::move(description));
    fixture_->Install(machine());
  }

  QTemporaryDir registry_;
  Tamber::Testing::TempDir dir_;
  Tamber_UI::Testing::ScriptedPrompts prompts_;
  std::unique_ptr<Tamber_Sim::BoardFixture> fixture_;
};

// The whole program run from the temporary folder as its working folder,
// with key sources that read no real keyboard.
class ProgramTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    AppTest::TearDown();
  }
  // A fresh machine, program and folder for the next case of a table.
  void Restart() {
    TearDown();
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove_all(entry);
    SetUp();
  }

  std::filesystem::path previous_dir_;
  KeySourcesScope key_sources_;
};

// The display timer of every page that shows live values.
inline constexpr unsigned kPageTimer = 1;

// A page on a simulated machine, as the program builds it: the board (or
// only a processor) installed, the driver opened, the computer with its
// processor and mainboard groups (the mainboard's messages as message
// boxes), the store and the profile manager fed with the mainboard's board
// model. A page is made with the manager and created as a window without a
// modal loop.
class PageTest : public AppTest {
 protected:
  // Where a test's model is opened otherwise than the program opens it.
  struct Opening {
    // Only the processor group: no mainboard hardware, so the manager knows
    // no board model.
    bool processor_only = false;
    // One refresh once the model is open, as the main dialog's first tick.
    bool refreshed = false;
  };
  using SavedValues = std::function<void(Tamber::PersistentSettings&)>;

  PageTest() : PageTest(Opening()) {}
  explicit PageTest(Opening opening) : opening_(opening) {}

  void TearDown() override {
    profile_.reset();
    if (computer_) computer_->Close(false);
    computer_.reset();
    AppTest::TearDown();
  }

  void UseBoard(int model) { UseBoard(Tamber_Sim::BoardFixture::Describe(model)); }
  // `saved` runs on the store before the model is built (saved values the
  // hardware constructors restore).
  void UseBoard(Tamber_Sim::BoardDescription description, const SavedValues& saved = {}) {
    InstallBoard(std::move(description));
    OpenModel(saved);
  }
  // Board `model` as described, changed by `change`; `before_open` runs on
  // the installed machine before the model reads it.
  void UseBoard(int model, const std::function<void(Tamber_Sim::BoardDescription&)>& change,
                const std::function<void(Tamber_Sim::Machine&)>& before_open = {}) {
    Tamber_Sim::BoardDescription description = Tamber_Sim::BoardFixture::Describe(model);
    if (change) change(description);
    InstallBoard(std::move(description));
    if (before_open) before_open(machine());
    OpenModel();
  }
  // The machine is only a processor (no board).
  void UseProcessor(Tamber_Sim::CpuPreset preset, const Tamber_Sim::CpuPresetOptions& options = {}) {
    Tamber_Sim::InstallCpuPreset(machine(), preset, options);
    OpenModel();
  }

  // The second half of UseBoard after InstallBoard, for a test that changes
  // the machine before the model reads it.
  void OpenModel(const SavedValues& saved = {}) {
    ASSERT_TRUE(Ring0::Open());
    auto settings = std::make_unique<Tamber::PersistentSettings>();
    settings_ = settings.get();
    if (saved) saved(*settings_);
    computer_ = std::make_unique<Tamber_Hardware::Computer>(std::move(settings));
    computer_->SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
    if (!opening_.processor_only) {
      computer_->SetMainboardGroupFactory(Tamber_Hardware_Mainboard::MakeMainboardGroupFactory(
          [](std::string_view text) { Tamber_UI::MessageBox(text); }));
    }
    profile_ = std::make_unique<Orlo_Utility::CProfile>(
        computer_.get(), settings_, [](Tamber_Hardware::IHardware& hardware) {
          auto* mainboard = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(&hardware);
          return mainboard ? mainboard->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;
        });
    computer_->Open();
    computer_->SetCPUEnabled(true);
    if (!opening_.processor_only) computer_->SetMainboardEnabled(true);
    if (opening_.refreshed) Refresh();
  }

  // One tick of the main dialog's refresh.
  void Refresh() {
    Tamber_GUI::UpdateVisitor visitor;
    computer_->Accept(&visitor);
  }

  template <class Page>
  std::unique_ptr<Page> MakePage() {
    auto page = std::make_unique<Page>(profile_.get());
    EXPECT_TRUE(Tamber_UI::Testing::CreateModeless(*page));
    return page;
  }

  Tamber_Hardware_Mainboard::Mainboard* mainboard() const {
    return dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(profile_->GetMainboard());
  }
  Tamber_Hardware_CPU::GenericCPU* cpu() const {
    return dynamic_cast<Tamber_Hardware_CPU::GenericCPU*>(profile_->GetProcessor());
  }

  std::filesystem::path ProfilePath(int n) const { return *Orlo_Utility::CProfile::GetProfilePath(n); }

  Tamber::PersistentSettings* settings_ = nullptr;  // owned by the computer
  std::unique_ptr<Tamber_Hardware::Computer> computer_;
  std::unique_ptr<Orlo_Utility::CProfile> profile_;

 private:
  Opening opening_;
};

// The texts of controls `first` to `last` of a dialog.
inline std::vector<std::string> Texts(const Tamber_UI::Dialog& dialog, int first, int last, int step = 1) {
  std::vector<std::string> texts;
  for (int id = first; id <= last; id += step) texts.push_back(dialog.GetDlgItemText(id));
  return texts;
}

}  // namespace Tamber_App_Testing

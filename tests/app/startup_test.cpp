#include "app/tamber_app.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/executable_path.h"
#include "app/profile.h"
#include "app/tamber_dlg.h"
#include "board/mainboard/mainboard.h"
#include "app_testing.h"
#include "hardware/clock/icc_lib.h"
#include "hardware/driver/ring0.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbus/smbus.h"
#include "sim/boards/board_fixture.h"
#include "sim/clock/clock_library.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"
#include "ui/testing.h"

namespace {

using namespace Tamber_App_Testing;
namespace Testing = Tamber_UI::Testing;
using Tamber::Testing::TempDir;

constexpr char kSmbusMutex[] = "Global\\Access_SMBUS.HTP.Method";

// What the main dialog saw while it ran.
struct WhileRunning {
  bool ran = false;
  bool driver_open = false;
  bool smbus_held = false;
  bool report_written = false;
  bool marker_loaded = false;
  bool processor_reported = false;
  int profile_board_model = -1;
  size_t mainboard_chips = 0;  // the sensor hardware under the mainboard
  uint64_t virtual_time = 0;
  size_t accesses_before_tick = 0;
  size_t accesses_after_tick = 0;
};

class StartupTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    Testing::EnsureApplication();
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    Orlo_Utility::SetExecutablePath(dir_ / "tamber");
  }
  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    Orlo_Utility::SetExecutablePath({});
    SimulatedMachineTest::TearDown();
  }

  void UseBoard(int model) {
    fixture_ = std::make_unique<Tamber_Sim::BoardFixture>(model);
    fixture_->Install(machine());
  }

  void WriteStartupProfile(bool load_on_startup) {
    Tamber::PersistentSettings file;
    file.SetString("/test/marker", "from profile 0");
    file.SetInt("/Settings/LoadOnStartup", load_on_startup ? 1 : 0);
    ASSERT_TRUE(file.Save(Profile0()));
  }
  std::filesystem::path Profile0() const { return dir_ / "tamber_00.config"; }
  std::filesystem::path Report() const { return dir_ / "Tamber_Report.txt"; }

  // Runs start-up, the dialog (one refresh tick, then Quit) and shut-down.
  void Run(CTamberApp& app) {
    Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
      auto* main = dynamic_cast<CTamberDlg*>(&dialog);
      if (!main) return;
      seen_.ran = true;
      seen_.driver_open = Ring0::IsOpen();
      seen_.smbus_held = machine().mutexes().OwnedByThisProcess(kSmbusMutex) && Tamber_Hardware::SMBus::GetHoldFlag();
      seen_.report_written = std::filesystem::exists(Report());
      seen_.marker_loaded = app.GetSettings()->GetString("/test/marker", "") == "from profile 0";
      seen_.processor_reported = app.GetProfileManager()->GetProcessor() != nullptr;
      seen_.profile_board_model = app.GetProfileManager()->GetBoardModel();
      if (auto* mainboard = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(app.GetProfileManager()->GetMainboard()))
        seen_.mainboard_chips = mainboard->GetSubHardware().size();
      seen_.virtual_time = machine().clock().Milliseconds();
      seen_.accesses_before_tick = machine().log().Count();
      Testing::FireTimer(dialog, CTamberDlg::kRefreshTimer);
      seen_.accesses_after_tick = machine().log().Count();
      dialog.EndDialog(Tamber_UI::IDOK);
    });
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
  }

  TempDir dir_;
  std::filesystem::path previous_dir_;
  std::unique_ptr<Tamber_Sim::BoardFixture> fixture_;
  KeySourcesScope key_sources_;
  Testing::ScriptedPrompts prompts_;
  WhileRunning seen_;
};

TEST_F(StartupTest, RunsTheWholeProgramOnASimulatedBoard) {
  UseBoard(0);
  WriteStartupProfile(true);
  CTamberApp app;
  Run(app);
  EXPECT_TRUE(prompts_.texts().empty()) << prompts_.texts().front();
  EXPECT_TRUE(seen_.ran);
  EXPECT_TRUE(seen_.driver_open);
  EXPECT_TRUE(seen_.smbus_held);
  EXPECT_TRUE(seen_.report_written);
  EXPECT_TRUE(seen_.marker_loaded);
  EXPECT_TRUE(seen_.processor_reported);
  EXPECT_GT(seen_.accesses_after_tick, seen_.accesses_before_tick) << "the tick read no hardware";
  EXPECT_EQ(app.GetBoardModel(), 0);
  // The pages see the mainboard the board layer built, with the board's
  // embedded controller under it.
  EXPECT_EQ(seen_.profile_board_model, 0);
  EXPECT_EQ(seen_.mainboard_chips, 1u);

  // The report: UTF-16LE with a byte-order mark.
  const std::string report = Tamber::Testing::ReadFile(Report());
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report.substr(0, 2), std::string("\xFF\xFE", 2));

  // Shut-down gave everything back and kept profile 0.
  EXPECT_FALSE(machine().mutexes().OwnedByThisProcess(kSmbusMutex));
  EXPECT_FALSE(Tamber_Hardware::SMBus::GetHoldFlag());
  EXPECT_FALSE(Ring0::IsOpen());
  EXPECT_EQ(app.GetComputer(), nullptr);
  Tamber::PersistentSettings kept;
  ASSERT_TRUE(kept.Load(Profile0()));
  EXPECT_EQ(kept.GetInt("/Settings/LoadOnStartup", 0), 1);
}

TEST_F(StartupTest, StartupProfileIsDeletedWithoutLoadOnStartup) {
  UseBoard(14);
  WriteStartupProfile(false);
  CTamberApp app;
  Run(app);
  EXPECT_TRUE(seen_.ran);
  EXPECT_TRUE(seen_.marker_loaded);
  EXPECT_FALSE(std::filesystem::exists(Profile0()));
}

TEST_F(StartupTest, UnknownBoardIsToldAndTheProgramGoesOn) {
  UseBoard(36);
  CTamberApp app;
  Run(app);
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"This model does not support now."}));
  EXPECT_TRUE(seen_.ran);
  EXPECT_EQ(app.GetBoardModel(), 36);
}

TEST_F(StartupTest, DriverThatCannotBeOpenedEndsTheProgram) {
  UseBoard(5);
  WriteStartupProfile(false);  // must survive: the profile manager was never made
  machine().driver_host().FailNext(Tamber_Sim::HostOp::kOpenDevice, Tamber_Platform::kErrorAccessDenied, 100);
  CTamberApp app;
  Run(app);
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Error Ring0::Open()!!"}));
  EXPECT_FALSE(seen_.ran);
  EXPECT_FALSE(std::filesystem::exists(Report()));
  EXPECT_FALSE(Ring0::IsOpen());
  EXPECT_FALSE(machine().mutexes().OwnedByThisProcess(kSmbusMutex));
  EXPECT_FALSE(Tamber_Hardware::SMBus::GetHoldFlag());
  EXPECT_TRUE(std::filesystem::exists(Profile0()));
}

TEST_F(StartupTest, MissingClockLibraryOffersItsInstaller) {
  struct Case {
    const char* name;
    int board;
    bool installed;
    int answer;
    bool installer;
    std::vector<std::string> messages;
    std::vector<std::string> installer_runs;
    bool runs;
  };
  const std::string question = "Install ICC Proxy?\nPlease make sure Intel ME Driver installed first.";
  const Case cases[] = {
      {"library answers", 3, true, 0, true, {}, {}, true},
      {"No", 3, false, Tamber_UI::IDNO, true, {question}, {}, false},
      {"Yes, installer there", 14, false, Tamber_UI::IDYES, true, {question}, {"ICC_PROXY\\v11.0.0"}, false},
      {"Yes, installer missing", 20, false, Tamber_UI::IDYES, false, {question, "ICC Proxy setup not found."}, {},
       false},
      {"board without the library", 0, false, Tamber_UI::IDNO, true, {}, {}, true},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    UseBoard(c.board);
    Tamber_Sim::SimClockLibrary& library = machine().clock_library();
    library.SetInstalled(c.installed);
    library.SetInstallerPresent(c.installer);
    std::filesystem::remove(Report());
    prompts_.Clear();
    seen_ = {};
    if (c.answer) prompts_.AnswerNext(c.answer);
    CTamberApp app;
    Run(app);
    EXPECT_EQ(prompts_.texts(), c.messages) << c.name;
    if (!c.messages.empty()) {
      EXPECT_EQ(prompts_.messages()[0].type, Tamber_UI::MB_YESNO | Tamber_UI::MB_ICONQUESTION) << c.name;
    }
    EXPECT_EQ(library.installer_runs(), c.installer_runs) << c.name;
    EXPECT_EQ(seen_.ran, c.runs) << c.name;
    if (!c.runs) {
      EXPECT_FALSE(Ring0::IsInitialised()) << c.name << ": the driver was opened";
      EXPECT_FALSE(std::filesystem::exists(Report())) << c.name;
      EXPECT_FALSE(Tamber_ICCS::IccLib::HasInstance()) << c.name << ": the client was kept";
    }
  }
}

TEST_F(StartupTest, WithoutALibraryOnThePlatformNoBoardIsAsked) {
  UseBoard(14);
  machine().clock_library().SetSupported(false);
  CTamberApp app;
  Run(app);
  EXPECT_TRUE(prompts_.texts().empty());
  EXPECT_TRUE(machine().clock_library().installer_runs().empty());
  EXPECT_TRUE(seen_.ran);
}

TEST_F(StartupTest, SecondInstanceWaitsWithoutAWindowUntilTheFirstEnds) {
  UseBoard(7);
  // The first instance holds the SMBus mutex and ends after 5 s.
  machine().mutexes().HoldByOtherProgram(kSmbusMutex, 5000);
  const uint64_t start = machine().clock().Milliseconds();
  CTamberApp app;
  Run(app);
  EXPECT_TRUE(seen_.ran);
  EXPECT_GE(seen_.virtual_time, start + 5000) << "the window came before the mutex";
  EXPECT_TRUE(seen_.smbus_held);
  EXPECT_TRUE(prompts_.texts().empty());
}

TEST_F(StartupTest, DriverIsRemovedOnlyWhenNoOtherMainWindowExists) {
  for (bool other_window : {false, true}) {
    TearDown();
    SetUp();
    UseBoard(1);
    if (other_window) machine().mutexes().HoldByOtherProgram("Global\\Tamber.MainWindow.0");
    size_t calls_while_running = 0;
    CTamberApp app;
    Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
      calls_while_running = machine().driver_host().ServiceCallCount();
      dialog.EndDialog(Tamber_UI::IDOK);
    });
    app.InitInstance();
    app.ExitInstance();
    // Removing asks the service manager (which keeps a service that starts
    // with the system); keeping it asks nothing.
    const size_t calls_at_exit = machine().driver_host().ServiceCallCount() - calls_while_running;
    if (other_window)
      EXPECT_EQ(calls_at_exit, 0u);
    else
      EXPECT_GT(calls_at_exit, 0u);
  }
}

}  // namespace

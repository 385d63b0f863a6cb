/*
 * Runs the whole program on simulated boards through CTamberApp's InitInstance and ExitInstance,
 * with a modal handler standing in for the user at the main dialog. StartupTest records what the
 * dialog saw in WhileRunning and collects diagnostics lines through the sink it sets in SetUp.
 * After shut-down the tests check that the driver, the SMBus mutex and hold flag, the SMBIOS
 * reader and the clock library client were given back. The cases cover loading, saving and
 * deleting profile 0, the report file, an unknown board, a driver that will not open, a missing
 * clock library, a second instance, and removing the driver. Tests that loop call TearDown then
 * SetUp, so each case starts on a fresh simulated machine.
 */
#include "app/tamber_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/diagnostics.h"
#include "app/executable_path.h"
#include "app/profile.h"
#include "app/tamber_dlg.h"
#include "board/mainboard/mainboard.h"
#include "app_testing.h"
#include "page_fixture.h"
#include "hardware/clock/icc_lib.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/igroup.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "hardware/smbus/smbus.h"
#include "sim/boards/board_fixture.h"
#include "sim/clock/clock_library.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"
#include "ui/testing.h"

namespace {

using namespace Tamber_App_Testing;
namespace Testing = Tamber_UI::Testing;

// The named mutex that guards SMBus access; it must be owned by this process while the dialog runs
// and released after shut-down.
constexpr char kSmbusMutex[] = "Global\\Access_SMBUS.HTP.Method";

// What the main dialog saw while it ran.
struct WhileRunning {
  // Set only when the modal dialog is a CTamberDlg, so it stays false when start-up ends before
  // the main window.
  bool ran = false;
  bool driver_open = false;
  bool smbus_held = false;
  bool report_written = false;
  bool marker_loaded = false;
  bool processor_reported = false;
  // Stays -1 unless the handler reached the profile manager.
  int profile_board_model = -1;
  size_t mainboard_chips = 0;  // the sensor hardware under the mainboard
  uint64_t virtual_time = 0;
  // Log counts taken on either side of one fired refresh timer; the tick read hardware only when
  // the second count is larger.
  size_t accesses_before_tick = 0;
  size_t accesses_after_tick = 0;
};

class StartupTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Cleared here because the looping tests reuse one fixture object through TearDown and SetUp.
    said_.clear();
    // Each diagnostics line lands in said_, where Said searches for it.
    Tamber_GUI::SetDiagnosticsSink([this](const std::string& line) { said_.push_back(line); });
  }
  void TearDown() override {
    // The sink is emptied before the base class tears down, so no later line is pushed into this
    // fixture's said_.
    Tamber_GUI::SetDiagnosticsSink({});
    ProgramTest::TearDown();
  }

  // An ASSERT inside a void helper only returns from the helper, so a failed save does not stop
  // the calling test by itself.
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
      // Modal dialogs other than the main one pass through untouched.
      if (!main) return;
      seen_.ran = true;
      seen_.driver_open = Ring0::IsOpen();
      // Both the named mutex and the SMBus class's own hold flag must say that access is held.
      seen_.smbus_held = machine().mutexes().OwnedByThisProcess(kSmbusMutex) && Tamber_Hardware::SMBus::GetHoldFlag();
      seen_.report_written = std::filesystem::exists(Report());
      seen_.marker_loaded = app.GetSettings()->GetString("/test/marker", "") == "from profile 0";
      seen_.processor_reported = app.GetProfileManager()->GetProcessor() != nullptr;
      seen_.profile_board_model = app.GetProfileManager()->GetBoardModel();
      if (auto* mainboard = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(app.GetProfileManager()->GetMainboard()))
        seen_.mainboard_chips = mainboard->GetSubHardware().size();
      seen_.virtual_time = machine().clock().Milliseconds();
      seen_.accesses_before_tick = machine().log().Count();
      // One refresh is fired by hand between the two log counts, so their difference shows whether
      // the tick reached hardware.
      Testing::FireTimer(dialog, CTamberDlg::kRefreshTimer);
      seen_.accesses_after_tick = machine().log().Count();
      dialog.EndDialog(Tamber_UI::IDOK);
    });
    // Start-up is expected to return false once the dialog has ended, so shut-down is run here by
    // hand.
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
  }

  // True when a line said on standard error holds `part`.
  bool Said(const std::string& part) const {
    // Matches substrings, so callers can pass just the fixed start of a message.
    for (const std::string& line : said_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  // Whether the SMBIOS reader of the run was released: a reader made now
  // reads the tables anew, and they are gone.
  bool SmbiosReaderReleased() {
    // The simulated tables are cleared first. A reader the program still held would report the
    // board; only a newly made reader finds nothing and gives kBoardNotRecognised.
    machine().smbios().reset();
    return Tamber_Hardware::SMBIOS::GetInstance()->GetBoardModel() == Tamber_Hardware::kBoardNotRecognised;
  }

  std::vector<std::string> said_;
  WhileRunning seen_;
};

TEST_F(StartupTest, RunsTheWholeProgramOnASimulatedBoard) {
  InstallBoard(0);
  WriteStartupProfile(true);
  CTamberApp app;
  Run(app);
  // The streamed front() is evaluated only on failure, when the list is not empty.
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
  // The computer model is gone after shut-down.
  EXPECT_EQ(app.GetComputer(), nullptr);
  Tamber::PersistentSettings kept;
  ASSERT_TRUE(kept.Load(Profile0()));
  // A LoadOnStartup of 1 kept profile 0 on the disk; the next test shows that 0 deletes it.
  EXPECT_EQ(kept.GetInt("/Settings/LoadOnStartup", 0), 1);
}

// Profile 0 is still read, as the loaded marker shows, but with LoadOnStartup 0 the file is
// removed by the end of the run.
TEST_F(StartupTest, StartupProfileIsDeletedWithoutLoadOnStartup) {
  InstallBoard(14);
  WriteStartupProfile(false);
  CTamberApp app;
  Run(app);
  EXPECT_TRUE(seen_.ran);
  EXPECT_TRUE(seen_.marker_loaded);
  EXPECT_FALSE(std::filesystem::exists(Profile0()));
}

TEST_F(StartupTest, UnknownBoardIsToldAndTheProgramGoesOn) {
  // Board 36 has a fixture, but the program tells the user it is unsupported, then still shows the
  // dialog and keeps model 36.
  InstallBoard(36);
  CTamberApp app;
  Run(app);
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"This model does not support now."}));
  EXPECT_TRUE(seen_.ran);
  EXPECT_EQ(app.GetBoardModel(), 36);
}

TEST_F(StartupTest, DriverThatCannotBeOpenedEndsTheProgram) {
  InstallBoard(5);
  WriteStartupProfile(false);  // must survive: the profile manager was never made
  // Opening the driver device fails with access denied, so start-up stops before the dialog and
  // before the profile manager exists.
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
  // The driver access was closed and its record freed; the SMBIOS reader
  // was released.
  EXPECT_FALSE(Ring0::IsInitialised());
  EXPECT_FALSE(Ring0::HasDriverRecord());
  EXPECT_TRUE(SmbiosReaderReleased());
  // The report that would carry the driver's status log is never written:
  // the log is said on standard error.
  EXPECT_TRUE(Said("the driver could not be opened")) << ::testing::PrintToString(said_);
  const std::string log = Ring0::GetStatusLog();
  ASSERT_FALSE(log.empty());
  // Only the first line of the status log is searched for, because each said line is matched on
  // its own.
  EXPECT_TRUE(Said(log.substr(0, log.find('\n')))) << ::testing::PrintToString(said_);
}

TEST_F(StartupTest, MissingClockLibraryOffersItsInstaller) {
  struct Case {
    const char* name;
    int board;
    bool installed;
    // The reply queued for the question; 0 queues none.
    int answer;
    bool installer;
    std::vector<std::string> messages;
    std::vector<std::string> installer_runs;
    // Whether the main dialog is expected to appear.
    bool runs;
  };
  const std::string question = "Install ICC Proxy?\nPlease make sure Intel ME Driver installed first.";
  // Board 3 with the library answering asks nothing and runs. Boards 14 and 20 without it ask the
  // question and stop: Yes runs the installer when it is present and adds a not-found message when
  // it is not. Board 0 asks nothing and runs.
  const Case cases[] = {
      {"library answers", 3, true, 0, true, {}, {}, true},
      {"No", 3, false, Tamber_UI::IDNO, true, {question}, {}, false},
      {"Yes, installer there", 14, false, Tamber_UI::IDYES, true, {question}, {"ICC_PROXY\\v11.0.0"}, false},
      {"Yes, installer missing", 20, false, Tamber_UI::IDYES, false, {question, "ICC Proxy setup not found."}, {},
       false},
      {"board without the library", 0, false, Tamber_UI::IDNO, true, {}, {}, true},
  };
  for (const Case& c : cases) {
    // The report, the prompts and seen_ are reset too, so one case's leftovers cannot satisfy the
    // next case's checks.
    TearDown();
    SetUp();
    InstallBoard(c.board);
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
      // Only the first prompt, the question, is checked for its Yes/No question style.
      EXPECT_EQ(prompts_.messages()[0].type, Tamber_UI::MB_YESNO | Tamber_UI::MB_ICONQUESTION) << c.name;
    }
    EXPECT_EQ(library.installer_runs(), c.installer_runs) << c.name;
    EXPECT_EQ(seen_.ran, c.runs) << c.name;
    // When the dialog never ran, start-up must have stopped before opening the driver and given
    // back the SMBIOS reader and the clock library client.
    if (!c.runs) {
      EXPECT_FALSE(Ring0::IsInitialised()) << c.name << ": the driver was opened";
      EXPECT_TRUE(SmbiosReaderReleased()) << c.name;
      EXPECT_FALSE(std::filesystem::exists(Report())) << c.name;
      EXPECT_FALSE(Tamber_ICCS::IccLib::HasInstance()) << c.name << ": the client was kept";
    }
  }
}

TEST_F(StartupTest, WithoutALibraryOnThePlatformNoBoardIsAsked) {
  InstallBoard(14);
  // Board 14 asks the question in the table above; with the library unsupported on the platform,
  // it must ask nothing and still run.
  machine().clock_library().SetSupported(false);
  CTamberApp app;
  Run(app);
  EXPECT_TRUE(prompts_.texts().empty());
  EXPECT_TRUE(machine().clock_library().installer_runs().empty());
  EXPECT_TRUE(seen_.ran);
}

TEST_F(StartupTest, SecondInstanceWaitsWithoutAWindowUntilTheFirstEnds) {
  InstallBoard(7);
  // The first instance holds the SMBus mutex and ends after 5 s.
  machine().mutexes().HoldByOtherProgram(kSmbusMutex, 5000);
  const uint64_t start = machine().clock().Milliseconds();
  CTamberApp app;
  Run(app);
  EXPECT_TRUE(seen_.ran);
  // Virtual time must be past the other holder's release before the dialog appears, which shows
  // that the wait came before the window.
  EXPECT_GE(seen_.virtual_time, start + 5000) << "the window came before the mutex";
  EXPECT_TRUE(seen_.smbus_held);
  EXPECT_TRUE(prompts_.texts().empty());
}

TEST_F(StartupTest, DriverIsRemovedOnlyWhenNoOtherMainWindowExists) {
  for (bool other_window : {false, true}) {
    TearDown();
    SetUp();
    InstallBoard(1);
    // With another program holding the main-window marker, shut-down must leave the driver service
    // in place.
    if (other_window) machine().mutexes().HoldByOtherProgram("Global\\Tamber.MainWindow.0");
    size_t calls_while_running = 0;
    CTamberApp app;
    Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
      // Calls made up to the dialog are subtracted, so only the calls made by shut-down are
      // counted.
      calls_while_running = machine().driver_host().ServiceCallCount();
      dialog.EndDialog(Tamber_UI::IDOK);
    });
    // The result is not checked; only the service calls of shut-down matter here.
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

// A mainboard group that tells what it sees when it is made and when it is
// closed.
class WatchingGroup : public Tamber_Hardware::IGroup {
 public:
  explicit WatchingGroup(std::function<void()> on_close) : on_close_(std::move(on_close)) {}
  // Reports no hardware, so the dialog finds nothing under this mainboard.
  std::vector<Tamber_Hardware::IHardware*> GetHardware() const override { return {}; }
  void GetReport(std::string&) override {}
  // Runs the test's callback, which inspects the disk and the driver at the moment the model
  // closes.
  void Close() override { on_close_(); }

 private:
  std::function<void()> on_close_;
};

TEST_F(StartupTest, TheStartupProfileIsLoadedBeforeTheModelAndSavedBeforeItCloses) {
  InstallBoard(0);
  WriteStartupProfile(true);
  std::string store_when_built;
  std::string file_when_closed;
  bool driver_open_when_closed = false;
  CTamberApp app;
  // The factory gets the settings the program built. Finding the marker there shows that profile 0
  // was loaded before the model was made.
  app.SetMainboardGroupFactory([&](Tamber_Hardware::SMBIOS*, Tamber_Hardware::ISettings* settings) {
    store_when_built = settings->GetString("/test/marker", "");
    return std::make_unique<WatchingGroup>([&] {
      Tamber::PersistentSettings file;
      // A failed load leaves file_when_closed empty, which fails the check below.
      static_cast<void>(file.Load(Profile0()));
      file_when_closed = file.GetString("/test/at-exit", "");
      driver_open_when_closed = Ring0::IsOpen();
    });
  });
  Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
    // Set during the run; it is found on disk at close only if profile 0 was saved before the
    // model closed.
    app.GetSettings()->SetString("/test/at-exit", "saved");
    dialog.EndDialog(Tamber_UI::IDOK);
  });
  app.InitInstance();
  app.ExitInstance();
  // The hardware read its saved values from the start-up profile.
  EXPECT_EQ(store_when_built, "from profile 0");
  // Profile 0 was on the disk before the model closed, with the driver
  // still open.
  EXPECT_EQ(file_when_closed, "saved");
  EXPECT_TRUE(driver_open_when_closed);
}

TEST_F(StartupTest, AReportOrAStartupProfileThatCannotBeWrittenIsSaid) {
  InstallBoard(0);
  // Something that is not a file stands where each would be written.
  std::filesystem::create_directory(Report());
  CTamberApp app;
  Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
    app.GetSettings()->SetInt("/Settings/LoadOnStartup", 1);
    // The profile path becomes a directory only after start-up, so it is the save at shut-down
    // that fails.
    std::filesystem::create_directory(Profile0());
    dialog.EndDialog(Tamber_UI::IDOK);
  });
  app.InitInstance();
  app.ExitInstance();
  EXPECT_TRUE(Said("report not written: ")) << ::testing::PrintToString(said_);
  EXPECT_TRUE(Said("profile 0 not saved: ")) << ::testing::PrintToString(said_);
  // The directory in the way is left in place, not removed to make room.
  EXPECT_TRUE(std::filesystem::is_directory(Profile0()));
}

TEST_F(StartupTest, AStartupProfileThatCannotBeReadSurvivesTheRun) {
  // What a user may find at profile 0's path: a file cut short, a FIFO, a
  // folder. None stops the start-up; none is deleted at the end.
  enum class Kind { kTruncated, kFifo, kFolder };
  for (Kind kind : {Kind::kTruncated, Kind::kFifo, Kind::kFolder}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TearDown();
    SetUp();
    InstallBoard(0);
    // Clears whatever the previous pass left at the path, directories included.
    std::filesystem::remove_all(Profile0());
    said_.clear();
    switch (kind) {
      case Kind::kTruncated:
        // Cut off inside an element, so the XML cannot be parsed.
        Tamber::Testing::WriteFile(Profile0(), "<?xml version='1.0'?>\n<configuration>\n  <appSettings>\n    <add key=");
        break;
      case Kind::kFifo:
        // A FIFO with no writer makes a blocking open for reading wait; the run must still reach
        // the dialog.
        ASSERT_EQ(mkfifo(Profile0().c_str(), 0600), 0);
        break;
      case Kind::kFolder:
        std::filesystem::create_directory(Profile0());
        break;
    }
    // The type is read without following links and compared after the run, which shows the path
    // was neither deleted nor replaced.
    const std::filesystem::file_type type = std::filesystem::symlink_status(Profile0()).type();
    CTamberApp app;
    Run(app);
    EXPECT_TRUE(seen_.ran);
    EXPECT_EQ(std::filesystem::symlink_status(Profile0()).type(), type);
    EXPECT_TRUE(Said("profile 0 not loaded")) << ::testing::PrintToString(said_);
  }
}

}  // namespace

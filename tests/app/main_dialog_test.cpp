/*
 * Drives the main dialog, CTamberDlg, as a modeless window over a small hardware model whose
 * pieces log their updates, and a fresh profile. The fixture builds the computer, its settings and
 * the profile; BuildModel adds the model when a test needs it; Create then hands both to the
 * dialog with a save callback and a counting screen capture. Tests fire the dialog's timer, system
 * menu, buttons, posted hotkey messages and power events. They read the outcome from the update
 * log, the saved-profile list, the capture counter, the scripted prompts and any logging observers
 * attached to the profile. PagesTest replaces every page-table factory with a FakePage on a blank
 * child template, so tab layout and activation can be checked, and puts the real table and
 * templates back afterwards.
 */
#include "app/tamber_dlg.h"

#include <gtest/gtest.h>

#include "app/about_dlg.h"
#include "app/executable_path.h"
#include "app/pages.h"
#include "app/profile.h"
#include "app_fakes.h"
#include "app_testing.h"
#include "hardware/model/computer.h"
#include "hardware/settings/persistent_settings.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "tests/support/temp_dir.h"
#include "ui/testing.h"

namespace {

using namespace Tamber_App_Testing;
using Tamber_Hardware::HardwareType;
namespace Testing = Tamber_UI::Testing;

// Counts each Capture call into an int held by the fixture. TearDown resets dialog_, which owns
// this object, so the counted int outlives every call.
class CountingCapture : public Orlo_Utility::ICaptureScreen {
 public:
  explicit CountingCapture(int& count) : count_(count) {}
  void Capture() override { ++count_; }

 private:
  int& count_;
};

class MainDialogTest : public ::testing::Test {
 protected:
  // Resetting dialog, profile and computer in that order, dialog before what it points to, lets
  // tests call SetUp again mid-test to rebuild with a new board_.
  void SetUp() override {
    Testing::EnsureApplication();
    dialog_.reset();
    profile_.reset();
    computer_.reset();
    Orlo_Utility::SetExecutablePath(dir_ / "tamber");
    // The raw pointer is kept for the profile and the tests while the computer takes ownership on
    // the next line.
    settings_ = new Tamber::PersistentSettings();
    computer_ = std::make_unique<Tamber_Hardware::Computer>(std::unique_ptr<Tamber::PersistentSettings>(settings_));
    // The profile's board lookup returns board_ for any hardware, so a test picks the board model
    // by setting board_ before SetUp.
    profile_ = std::make_unique<Orlo_Utility::CProfile>(computer_.get(), settings_,
                                                        [this](Tamber_Hardware::IHardware&) { return board_; });
  }
  void TearDown() override {
    dialog_.reset();
    Orlo_Utility::SetExecutablePath({});
  }

  // The model: a processor, and a mainboard whose chip is its sub-hardware.
  void BuildModel() {
    // The cpu, mainboard and chip all log to updates_. The chip is held unlisted and only added as
    // the mainboard's sub-hardware, so a tick reaches it once, right after the mainboard.
    auto group = std::make_unique<HoldingGroup>();
    auto cpu = std::make_unique<LoggingHardware>("cpu", HardwareType::CPU, settings_, updates_);
    auto board = std::make_unique<LoggingHardware>("mainboard", HardwareType::Mainboard, settings_, updates_);
    auto chip = std::make_unique<LoggingHardware>("chip", HardwareType::SuperIO, settings_, updates_);
    board->AddSub(chip.get());
    group->Hold(std::move(cpu));
    group->Hold(std::move(board));
    group->Hold(std::move(chip), /*listed=*/false);
    computer_->Add(std::move(group));
  }

  void Create() {
    MainDialogContext context;
    context.computer = computer_.get();
    context.profile = profile_.get();
    // Records every profile number the dialog asks to save; SessionEndSavesTheStartupProfile
    // expects {0}.
    context.save_profile = [this](int n) { saved_.push_back(n); };
    dialog_ = std::make_unique<CTamberDlg>(std::move(context));
    // The capture object is set before the window is created, so both the button and the F5 hotkey
    // count into captures_.
    dialog_->SetCaptureScreen(std::make_unique<CountingCapture>(captures_));
    ASSERT_TRUE(Testing::CreateModeless(*dialog_));
  }

  Tamber::Testing::TempDir dir_;
  KeySourcesScope key_sources_;
  Testing::ScriptedPrompts prompts_;
  Tamber::PersistentSettings* settings_ = nullptr;
  std::unique_ptr<Tamber_Hardware::Computer> computer_;
  std::unique_ptr<Orlo_Utility::CProfile> profile_;
  std::unique_ptr<CTamberDlg> dialog_;
  Tamber_Hardware::BoardModel board_ = 0;
  std::vector<std::string> updates_;
  std::vector<int> saved_;
  int captures_ = 0;
};

TEST_F(MainDialogTest, InitialisationSetsTheWindowUp) {
  BuildModel();
  Create();
  EXPECT_TRUE(dialog_->HasKeyboardHook());
  EXPECT_TRUE(prompts_.texts().empty());
  EXPECT_EQ(dialog_->GetDlgItemText(Tamber_Resources::IDC_VERSION), "version " TAMBER_TEST_PRODUCT_VERSION " x64");
  // A single timer, id 1, with a 1000 ms period; EachTickUpdatesEveryHardwareThenItsSubHardware
  // drives it.
  EXPECT_EQ(Testing::RunningTimers(*dialog_), (std::map<unsigned, unsigned>{{1, 1000}}));
  EXPECT_EQ(Testing::ToolTipText(dialog_->GetDlgItem(Tamber_Resources::IDC_CAPTURE)), "Hotkey: F5");
  const auto menu = Testing::SystemMenuItems(*dialog_);
  ASSERT_GE(menu.size(), 2u);
  EXPECT_EQ(menu[menu.size() - 2], (std::pair<unsigned, std::string>{0, ""}));
  // The last two system-menu entries are one with id 0 and no text, then About with id 16, the id
  // AboutRunsFromTheSystemMenu chooses.
  EXPECT_EQ(menu.back(), (std::pair<unsigned, std::string>{16, "&About Tamber..."}));
  EXPECT_NE(dialog_->GetMainboard(), nullptr);
}

TEST_F(MainDialogTest, InitialisationLoadsTheStartupProfileForThePages) {
  BuildModel();
  Tamber::PersistentSettings file;
  file.SetString("/from", "zero");
  // Profile 0 is written before Create. Initialisation loads it, so the settings take its value
  // and the already attached observer logs a single load.
  ASSERT_TRUE(file.Save(*Orlo_Utility::CProfile::GetProfilePath(0)));
  std::vector<std::string> log;
  LoggingObserver page("page", log);
  profile_->Attach(&page);  // as an observing page does in its constructor
  Create();
  EXPECT_EQ(log, (std::vector<std::string>{"page loaded"}));
  EXPECT_EQ(settings_->GetString("/from", ""), "zero");
  profile_->Detach(&page);
}

TEST_F(MainDialogTest, EachTickUpdatesEveryHardwareThenItsSubHardware) {
  BuildModel();
  Create();
  // FireTimer delivers id 1 once. Each hardware updates, the chip through the mainboard, giving
  // cpu, mainboard, chip.
  ASSERT_TRUE(Testing::FireTimer(*dialog_, 1));
  EXPECT_EQ(updates_, (std::vector<std::string>{"cpu", "mainboard", "chip"}));
  Testing::VirtualTimers timers;
  updates_.clear();
  // With virtual timers in place, timer 1 is set again and advanced. At 999 ms nothing has
  // updated; one more millisecond brings all three updates.
  dialog_->SetTimer(1, 1000);
  timers.Advance(999);
  EXPECT_TRUE(updates_.empty());
  timers.Advance(1);
  EXPECT_EQ(updates_.size(), 3u);
}

TEST_F(MainDialogTest, AboutRunsFromTheSystemMenu) {
  Create();
  std::string version;
  // Answers the About dialog when it runs modally. It reads the version text and ends the dialog
  // with IDOK so the menu command returns.
  Testing::ModalHandler about([&](Tamber_UI::Dialog& dialog) {
    version = dialog.GetDlgItemText(Tamber_Resources::IDC_ABOUT_VERSION);
    dialog.EndDialog(Tamber_UI::IDOK);
  });
  ASSERT_TRUE(Testing::ChooseSystemMenuItem(*dialog_, 16));
  EXPECT_EQ(version, VersionLine());
}

TEST_F(MainDialogTest, CaptureButtonAndHotkeyCommandCapture) {
  Create();
  ASSERT_TRUE(Testing::Click(dialog_->GetDlgItem(Tamber_Resources::IDC_CAPTURE)));
  // Posting command 32769 goes through the same capture as the button, so one click plus one
  // posted command make 2.
  dialog_->PostMessage(Tamber_UI::WM_COMMAND, 32769);
  Testing::ProcessPostedMessages();
  EXPECT_EQ(captures_, 2);
}

TEST_F(MainDialogTest, LogoOpensTheWebPageThroughTheShell) {
  RecordingShell shell;
  Create();
  ASSERT_TRUE(Testing::Click(dialog_->GetDlgItem(Tamber_Resources::IDC_LOGO)));
  EXPECT_EQ(shell.opened, (std::vector<std::string>{Tamber_GUI::GetWebPageAddress()}));
}

TEST_F(MainDialogTest, PowerEventsReachTheObservers) {
  struct Case {
    Tamber_Hardware::BoardModel board;
    unsigned event;
    std::vector<std::string> expected;
  };
  // Suspend and standby tell observers to suspend. Automatic resume applies the profile on board 0
  // but does nothing on board 3. Resume from suspend does nothing.
  const Case cases[] = {
      {0, Tamber_GUI::PBT_APMSUSPEND, {"page suspend"}},
      {0, Tamber_GUI::PBT_APMSTANDBY, {"page suspend"}},
      {0, Tamber_GUI::PBT_APMRESUMEAUTOMATIC, {"page apply"}},
      {3, Tamber_GUI::PBT_APMRESUMEAUTOMATIC, {}},
      {0, Tamber_GUI::PBT_APMRESUMESUSPEND, {}},
  };
  for (const Case& c : cases) {
    board_ = c.board;
    // Each case rebuilds computer, profile and model so the profile sees the new board_. The
    // dialog is reset at the end of each pass; gtest's TearDown runs only once.
    SetUp();
    BuildModel();
    Create();
    std::vector<std::string> log;
    LoggingObserver page("page", log);
    profile_->Attach(&page);
    dialog_->OnPowerBroadcast(c.event);
    EXPECT_EQ(log, c.expected) << "board " << c.board << " event " << c.event;
    profile_->Detach(&page);
    dialog_.reset();
  }
}

TEST_F(MainDialogTest, SleepSignalBecomesSuspendAndResume) {
  BuildModel();
  Create();
  std::vector<std::string> log;
  LoggingObserver page("page", log);
  profile_->Attach(&page);
  // What logind's PrepareForSleep(true) and (false) turn into.
  Tamber_GUI::SystemEvents events([&](unsigned event) { dialog_->OnPowerBroadcast(event); }, {}, {});
  events.DeliverPrepareForSleep(true);
  events.DeliverPrepareForSleep(false);
  EXPECT_EQ(log, (std::vector<std::string>{"page suspend", "page apply"}));
  profile_->Detach(&page);
}

TEST_F(MainDialogTest, SessionEndSavesTheStartupProfile) {
  Create();
  // Ending the session is allowed and saves profile 0 through save_profile, not through the
  // profile object.
  EXPECT_TRUE(dialog_->OnQueryEndSession());
  EXPECT_EQ(saved_, (std::vector<int>{0}));
}

TEST_F(MainDialogTest, ProfileHotkeyLoadsTheProfile) {
  BuildModel();
  Create();
  Tamber::PersistentSettings file;
  file.SetString("/from", "three");
  ASSERT_TRUE(file.Save(*Orlo_Utility::CProfile::GetProfilePath(3)));
  dialog_->PostMessage(Tamber_GUI::Hotkeys::WM_LOAD_PROFILE_HOTKEY, 3);
  // Profile 3 has a file and loads. Profile 4 has none and produces exactly one prompt.
  dialog_->PostMessage(Tamber_GUI::Hotkeys::WM_LOAD_PROFILE_HOTKEY, 4);
  Testing::ProcessPostedMessages();
  EXPECT_EQ(settings_->GetString("/from", ""), "three");
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Profile is not exist."}));
}

TEST_F(MainDialogTest, KeysFromTheSourceThreadArriveAsMessages) {
  using namespace Tamber_GUI::Hotkeys;
  // The feed is shared by the test and the key source it creates. The scope installs it as the
  // only source for the dialog made below.
  auto feed = std::make_shared<KeyFeed>();
  KeySourcesScope sources({[feed] { return std::make_unique<FeedKeySource>(feed); }});
  BuildModel();
  Tamber::PersistentSettings file;
  file.SetString("/from", "two");
  ASSERT_TRUE(file.Save(*Orlo_Utility::CProfile::GetProfilePath(2)));
  Create();
  // Alt held with 2 loads profile 2, F5 captures once, and Alt with A asks for the Processes page.
  feed->Push({{VK_LMENU, 100, true}, {'2', 150, true}, {VK_F5, 160, true}, {VK_LMENU, 170, true}, {'A', 180, true}});
  // Waits until the source thread has handed every event on; ProcessPostedMessages then runs them
  // on this thread.
  feed->WaitDelivered();
  Testing::ProcessPostedMessages();
  EXPECT_EQ(settings_->GetString("/from", ""), "two");
  EXPECT_EQ(captures_, 1);
  // Alt+A goes to the Processes page, which does not exist: nowhere.
  EXPECT_TRUE(prompts_.texts().empty());
  // Once the dialog is gone, keys go nowhere.
  dialog_.reset();
  // An F5 pushed after the dialog is gone must not reach the counter, which stays at 1.
  feed->Push({{VK_F5, 200, true}});
  Testing::ProcessPostedMessages();
  EXPECT_EQ(captures_, 1);
}

TEST_F(MainDialogTest, WithoutAnyKeySourceTheUserIsToldOnce) {
  // The only key source delivers nothing and reports failure. The dialog then has no keyboard hook
  // and says so once, yet the capture button still works.
  KeySourcesScope none({[] { return std::make_unique<ScriptedKeySource>(std::vector<Tamber_GUI::Hotkeys::KeyEvent>{}, false); }});
  Create();
  EXPECT_FALSE(dialog_->HasKeyboardHook());
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Failed to install keyboard hook."}));
  ASSERT_TRUE(Testing::Click(dialog_->GetDlgItem(Tamber_Resources::IDC_CAPTURE)));
  EXPECT_EQ(captures_, 1);
}

// Pages: a page class per table row, on a small template of its own.
class FakePage : public Tamber_UI::Dialog {
 public:
  // Records every activation state the page receives, in order.
  explicit FakePage(int id) : Dialog(id) {
    OnActivate([this](int state) { activations.push_back(state); });
  }
  std::vector<int> activations;
};

class PagesTest : public MainDialogTest {
 protected:
  // Copies the page table and keeps each real template that exists. It then registers a blank 100
  // by 100 child template under each page's id and makes every factory build a FakePage with that
  // id.
  void SetUp() override {
    MainDialogTest::SetUp();
    saved_table_ = Tamber_GUI::PageTable();
    for (Tamber_GUI::PageEntry& entry : Tamber_GUI::PageTable()) {
      if (const auto* real = Tamber_Resources::FindDialogTemplate(entry.template_id)) saved_templates_.push_back(*real);
      Tamber_Resources::DialogTemplate page;
      page.id = entry.template_id;
      page.cx = 100;
      page.cy = 100;
      page.style = Tamber_Resources::kChild;
      Tamber_Resources::RegisterDialogTemplate(page);
      const int id = entry.template_id;
      entry.factory = [id] { return std::unique_ptr<Tamber_UI::Dialog>(std::make_unique<FakePage>(id)); };
    }
  }
  void TearDown() override {
    // Restoring the table and the real templates keeps later tests from building FakePages.
    Tamber_GUI::PageTable() = saved_table_;
    // The real pages' templates back for the tests that follow.
    for (const auto& page : saved_templates_) Tamber_Resources::RegisterDialogTemplate(page);
    MainDialogTest::TearDown();
  }

  std::vector<std::string> Tabs() {
    std::vector<std::string> texts;
    const Tamber_UI::Control& tabs = dialog_->GetTabs().GetControl();
    for (int i = 0; i < tabs.GetCount(); ++i) texts.push_back(tabs.GetItemText(i));
    return texts;
  }

  std::vector<Tamber_GUI::PageEntry> saved_table_;
  std::vector<Tamber_Resources::DialogTemplate> saved_templates_;
};

TEST_F(PagesTest, LedPageOnlyOnItsBoards) {
  const std::vector<std::string> all = {"CPU", "Mainboard", "Memory", "Monitoring", "LED", "Overclocking",
                                        "Voltages", "Processes", "Options"};
  std::vector<std::string> without_led = all;
  // Index 4 is the LED tab, so without_led holds the other eight names in the same order.
  without_led.erase(without_led.begin() + 4);
  struct Case {
    Tamber_Hardware::BoardModel board;
    bool mainboard;
    std::vector<std::string> expected;
  };
  // Boards 5, 1 and 10 get the LED tab; boards 2 and 11 do not. Board 5 without a mainboard in the
  // model also gets none.
  const Case cases[] = {
      {5, true, all}, {1, true, all}, {10, true, all}, {2, true, without_led}, {11, true, without_led},
      {5, false, without_led},
  };
  for (const Case& c : cases) {
    board_ = c.board;
    // Only the base SetUp is re-run, so the page table is swapped once per test and restored once
    // in TearDown.
    MainDialogTest::SetUp();
    if (c.mainboard) BuildModel();
    Create();
    EXPECT_EQ(Tabs(), c.expected) << "board " << c.board;
    // After the layout only the first page is visible.
    for (int i = 0; i < dialog_->GetTabs().GetPageCount(); ++i)
      EXPECT_EQ(dialog_->GetTabs().GetPage(i)->IsWindowVisible(), i == 0) << i;
    dialog_.reset();
  }
}

TEST_F(PagesTest, SelectingATabSwapsThePagesAndTellsThem) {
  board_ = 5;
  // board_ must be set before SetUp, because the profile's lookup captures it and the LED tab
  // needs board 5.
  MainDialogTest::SetUp();
  BuildModel();
  Create();
  CMyTabCtrl& tabs = dialog_->GetTabs();
  // Tab 4 is the LED page. The old page must see WA_INACTIVE and the new one WA_ACTIVE, once each.
  ASSERT_TRUE(Testing::SelectItem(tabs.GetControl(), 4));
  Testing::ProcessPostedMessages();
  auto* first = static_cast<FakePage*>(tabs.GetPage(0));
  auto* led = static_cast<FakePage*>(tabs.GetPage(4));
  EXPECT_FALSE(first->IsWindowVisible());
  EXPECT_TRUE(led->IsWindowVisible());
  EXPECT_EQ(first->activations, (std::vector<int>{Tamber_UI::WA_INACTIVE}));
  EXPECT_EQ(led->activations, (std::vector<int>{Tamber_UI::WA_ACTIVE}));
  EXPECT_EQ(tabs.GetCurrent(), 4);
}

}  // namespace

// The Options page: profiles saved and loaded with their questions, and
// "Load on startup", which keeps or deletes the start-up profile at once.
#include "app/options_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/profile.h"
#include "app/hotkeys/keyboard_hook.h"
#include "app/tamber_dlg.h"
#include "app_testing.h"
#include "page_fixture.h"
#include "ui/profile.h"

namespace {

using namespace Tamber_App_Testing;
namespace Testing = Tamber_UI::Testing;

// Key of the "Load on startup" switch. The same path is read from the application settings and
// written into each profile file by WriteProfile, so a loaded profile brings its own value of the
// switch.
constexpr char kKey[] = "/Settings/LoadOnStartup";

class OptionsPageTest : public PageTest {
 protected:
  // The page needs no mainboard hardware.
  OptionsPageTest() : PageTest({.processor_only = true}) {}
  // Every test runs on board 0, chosen before any page is made.
  void SetUp() override {
    PageTest::SetUp();
    UseBoard(0);
  }
  // The page is destroyed first, so it is gone before the base fixture's teardown runs.
  void TearDown() override {
    page_.reset();
    PageTest::TearDown();
  }
  void Create() {
    // As the application saves: profile 0 kept only with "Load on startup".
    page_ = std::make_unique<COptions>(settings_, profile_.get(), [this](int n) {
      saved_.push_back(n);
      profile_->Save(n, n != 0 || profile_->GetLoadOnStartup());
    });
    ASSERT_TRUE(Testing::CreateModeless(*page_));
  }
  Tamber_UI::Control Item(int id) const { return page_->GetDlgItem(id); }
  bool Checked(int id) const { return Item(id).GetCheck() == Tamber_UI::BST_CHECKED; }
  // Writes profile n's file directly with the switch value and a marker string. A later load can
  // then be recognised by that marker turning up in settings_.
  void WriteProfile(int n, int load_on_startup, const std::string& marker) {
    Tamber::PersistentSettings file;
    file.SetInt(kKey, load_on_startup);
    file.SetString("/test/marker", marker);
    ASSERT_TRUE(file.Save(ProfilePath(n)));
  }

  // Made by Create and reset in TearDown; saved_ lists, in order, the profile numbers the save
  // callback received.
  std::unique_ptr<COptions> page_;
  std::vector<int> saved_;
};

TEST_F(OptionsPageTest, InitialisationShowsTheProfilesAndTheSwitches) {
  // Both switches are set before Create, so what the page shows comes from its initialisation.
  settings_->SetInt(kKey, 1);
  ASSERT_TRUE(Tamber_UI::WriteProfileInt("Settings", "Connect to mobile device", 1));
  Create();
  const Tamber_UI::Control list = Item(COptions::IDC_PROFILE);
  // Eight profiles, numbered from 01 with their ALT hotkeys, and the first one selected.
  ASSERT_EQ(list.GetCount(), 8);
  EXPECT_EQ(list.GetLBText(0), "Profile 01 (ALT+1)");
  EXPECT_EQ(list.GetLBText(7), "Profile 08 (ALT+8)");
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_TRUE(Checked(COptions::IDC_LOAD_ON_STARTUP));
  EXPECT_TRUE(Checked(COptions::IDC_CONNECT_MOBILE));
  // The mobile switch is read and checked, but the box is not shown.
  EXPECT_FALSE(Item(COptions::IDC_CONNECT_MOBILE).IsWindowVisible());
}

TEST_F(OptionsPageTest, SaveAsksAndWritesTheChosenProfile) {
  Create();
  // List index 3 is profile 04, since the page numbers profiles from index + 1. The cancelled
  // prompt must leave saved_ empty and write no file.
  ASSERT_TRUE(Testing::SelectItem(Item(COptions::IDC_PROFILE), 3));
  prompts_.AnswerNext(Tamber_UI::IDCANCEL);
  ASSERT_TRUE(Testing::Click(Item(COptions::IDC_SAVE)));
  EXPECT_TRUE(saved_.empty());
  EXPECT_FALSE(std::filesystem::exists(ProfilePath(4)));

  // The marker set in the live settings must appear in the saved file, so the save writes the
  // current settings.
  settings_->SetString("/test/marker", "saved");
  prompts_.AnswerNext(Tamber_UI::IDOK);
  ASSERT_TRUE(Testing::Click(Item(COptions::IDC_SAVE)));
  // Two prompts: the cancelled one and this one, an OK/Cancel warning.
  ASSERT_EQ(prompts_.messages().size(), 2u);
  EXPECT_EQ(prompts_.messages()[1].text, "Save profile 04?");
  EXPECT_EQ(prompts_.messages()[1].type, Tamber_UI::MB_OKCANCEL | Tamber_UI::MB_ICONWARNING);
  EXPECT_EQ(saved_, (std::vector<int>{4}));
  ASSERT_TRUE(std::filesystem::exists(ProfilePath(4)));
  EXPECT_EQ(ProfilePath(4).filename(), "tamber_04.config");
  Tamber::PersistentSettings file;
  ASSERT_TRUE(file.Load(ProfilePath(4)));
  EXPECT_EQ(file.GetString("/test/marker", ""), "saved");
}

TEST_F(OptionsPageTest, LoadAsksLoadsAndShowsTheLoadedSwitch) {
  WriteProfile(2, 1, "two");
  Create();
  // Profile 02's file has the switch on, but nothing is loaded yet, so the box shows the live
  // settings' value.
  EXPECT_FALSE(Checked(COptions::IDC_LOAD_ON_STARTUP));
  ASSERT_TRUE(Testing::SelectItem(Item(COptions::IDC_PROFILE), 1));
  prompts_.AnswerNext(Tamber_UI::IDCANCEL);
  ASSERT_TRUE(Testing::Click(Item(COptions::IDC_LOAD)));
  // Cancelling the load leaves the settings untouched: the marker is still absent.
  EXPECT_EQ(settings_->GetString("/test/marker", ""), "");

  prompts_.AnswerNext(Tamber_UI::IDOK);
  ASSERT_TRUE(Testing::Click(Item(COptions::IDC_LOAD)));
  // The same question is asked on both clicks, and only the accepted one loads the file.
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Load profile 02?", "Load profile 02?"}));
  EXPECT_EQ(settings_->GetString("/test/marker", ""), "two");
  EXPECT_TRUE(Checked(COptions::IDC_LOAD_ON_STARTUP)) << "the loaded profile's switch is shown";

  // A profile loaded by its hotkey: the page selects it and shows its switch.
  WriteProfile(3, 0, "three");
  // The profile is loaded outside the page, and the page is then told through its hotkey handler.
  // Argument 2 selects the list's third item, profile 03, whose switch is off.
  profile_->Load(3);
  page_->OnProfileHotkey(2);
  EXPECT_EQ(Item(COptions::IDC_PROFILE).GetCurSel(), 2);
  EXPECT_FALSE(Checked(COptions::IDC_LOAD_ON_STARTUP));

  // A profile without a file: the profile manager says so.
  prompts_.Clear();
  // Index 6 is profile 07, which has no file, so the load prompt is followed by the profile
  // manager's message.
  ASSERT_TRUE(Testing::SelectItem(Item(COptions::IDC_PROFILE), 6));
  ASSERT_TRUE(Testing::Click(Item(COptions::IDC_LOAD)));
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Load profile 07?", "Profile is not exist."}));
}

TEST_F(OptionsPageTest, LoadOnStartupKeepsOrDeletesTheStartupProfileAtOnce) {
  Create();
  // Checking the box stores 1 and saves profile 0 at once, with no prompt.
  ASSERT_TRUE(Testing::Click(Item(COptions::IDC_LOAD_ON_STARTUP)));
  EXPECT_EQ(settings_->GetInt(kKey, -1), 1);
  EXPECT_EQ(saved_, (std::vector<int>{0}));
  ASSERT_TRUE(std::filesystem::exists(ProfilePath(0)));

  // Part of every profile saved afterwards.
  prompts_.AnswerNext(Tamber_UI::IDOK);
  // The selection is still index 0, so this save goes to profile 01 and carries the switch value
  // 1.
  ASSERT_TRUE(Testing::Click(Item(COptions::IDC_SAVE)));
  Tamber::PersistentSettings file;
  ASSERT_TRUE(file.Load(ProfilePath(1)));
  EXPECT_EQ(file.GetInt(kKey, -1), 1);

  // Unchecking stores 0 and removes profile 0's file right away. The only prompt in the whole test
  // is the earlier save.
  ASSERT_TRUE(Testing::Click(Item(COptions::IDC_LOAD_ON_STARTUP)));
  EXPECT_EQ(settings_->GetInt(kKey, -1), 0);
  EXPECT_FALSE(std::filesystem::exists(ProfilePath(0)));
  EXPECT_TRUE(prompts_.texts() == (std::vector<std::string>{"Save profile 01?"}));
}

// Alt+3 through the main dialog: profile 03 is loaded and the Options tab
// shows its third item.
TEST_F(OptionsPageTest, TheMainDialogsProfileHotkeySelectsTheProfileOnThePage) {
  WriteProfile(3, 0, "three");
  KeySourcesScope no_keys;
  MainDialogContext context;
  context.computer = computer_.get();
  context.profile = profile_.get();
  CTamberDlg dialog(std::move(context));
  ASSERT_TRUE(Testing::CreateModeless(dialog));
  COptions* options = nullptr;
  // The Options page is found among the dialog's tabs by its type; if several matched, the last
  // one would win.
  for (int i = 0; i < dialog.GetTabs().GetPageCount(); ++i)
    if (auto* page = dynamic_cast<COptions*>(dialog.GetTabs().GetPage(i))) options = page;
  ASSERT_NE(options, nullptr);
  // The message's argument 3 names profile 03. Once the posted messages are processed, its marker
  // is in the settings and the page shows list index 2.
  dialog.PostMessage(Tamber_GUI::Hotkeys::WM_LOAD_PROFILE_HOTKEY, 3);
  Testing::ProcessPostedMessages();
  EXPECT_EQ(settings_->GetString("/test/marker", ""), "three");
  EXPECT_EQ(options->GetDlgItem(COptions::IDC_PROFILE).GetCurSel(), 2);
}

TEST_F(OptionsPageTest, ConnectToMobileDeviceIsKeptInTheProfile) {
  Create();
  // The handler is called after each change of the check and writes the box's state to the
  // "Settings" section. The default 7 in the read would show through if nothing had been written.
  Item(COptions::IDC_CONNECT_MOBILE).SetCheck(Tamber_UI::BST_CHECKED);
  page_->OnBnClickedConnectMobile();
  EXPECT_EQ(Tamber_UI::GetProfileInt("Settings", "Connect to mobile device", 7), 1u);
  Item(COptions::IDC_CONNECT_MOBILE).SetCheck(Tamber_UI::BST_UNCHECKED);
  page_->OnBnClickedConnectMobile();
  EXPECT_EQ(Tamber_UI::GetProfileInt("Settings", "Connect to mobile device", 7), 0u);
}

}  // namespace

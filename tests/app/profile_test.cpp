/*
 * Tests the profile manager: how a numbered profile's path comes from the executable path, how it
 * tracks the processor and mainboard as hardware groups reach the computer, and how it keeps and
 * notifies its observers. They also cover Load and Save of profile files, and how it treats files
 * it cannot read. Each fixture test points the executable path into a temporary folder, so every
 * profile file is created and removed there. MakeProfile builds the profile before adding the
 * mainboard group, so the profile learns of the board through the computer's hardware-added event.
 */
#include "app/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/diagnostics.h"

#include "app/executable_path.h"
#include "app_fakes.h"
#include "hardware/model/computer.h"
#include "hardware/settings/persistent_settings.h"
#include "tests/support/temp_dir.h"
#include "ui/testing.h"

namespace {

using Orlo_Utility::CProfile;
using Tamber::Testing::TempDir;
using Tamber_App_Testing::HoldingGroup;
using Tamber_App_Testing::LoggingHardware;
using Tamber_App_Testing::LoggingObserver;
using Tamber_Hardware::HardwareType;

// The path is the executable's folder, the file name up to its last dot, "_", n with at least two
// digits, then ".config". For example "tamber.x.y" with n 2 becomes "tamber.x_02.config". Profile
// -1 is always "BIOSboot.config".
TEST(ProfilePathTest, NameWithoutExtensionBesideTheExecutable) {
  struct Case {
    const char* executable;
    int n;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/tam.ber/tamber", 1, "/opt/tam.ber/tamber_01.config"},  // a dot in a folder is no extension
      {"/opt/tamber/Tamber.exe", 1, "/opt/tamber/Tamber_01.config"},
      {"/opt/tamber/tamber", 0, "/opt/tamber/tamber_00.config"},
      {"/opt/tamber/tamber", 8, "/opt/tamber/tamber_08.config"},
      {"/opt/tamber/tamber", 100, "/opt/tamber/tamber_100.config"},  // at least two digits
      {"/opt/tam.ber/tamber", -1, "/opt/tam.ber/BIOSboot.config"},
      {"/opt/tamber/tamber.x.y", 2, "/opt/tamber/tamber.x_02.config"},
  };
  for (const Case& c : cases) {
    Orlo_Utility::SetExecutablePath(c.executable);
    const auto path = CProfile::GetProfilePath(c.n);
    ASSERT_TRUE(path.has_value()) << c.executable;
    EXPECT_EQ(path->string(), c.expected) << c.executable << " " << c.n;
  }
  // Clears the executable path so later tests start without one.
  Orlo_Utility::SetExecutablePath({});
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tamber_UI::Testing::EnsureApplication();
    // Profile n then lives at dir_/tamber_NN.config.
    Orlo_Utility::SetExecutablePath(dir_ / "tamber");
    // Only a raw pointer is kept here; the computer owns the store, so settings_ is valid only
    // while computer_ lives.
    settings_ = new Tamber::PersistentSettings();
    computer_ = std::make_unique<Tamber_Hardware::Computer>(std::unique_ptr<Tamber::PersistentSettings>(settings_));
  }
  void TearDown() override {
    Orlo_Utility::SetExecutablePath({});
    // The sink captures this fixture, so it must be cleared before the fixture is destroyed.
    Tamber_GUI::SetDiagnosticsSink({});
  }

  // What the profile manager says on standard error from now on.
  void CaptureDiagnostics() {
    // Collects each diagnostic line in said_ instead of letting it reach standard error.
    Tamber_GUI::SetDiagnosticsSink([this](const std::string& line) { said_.push_back(line); });
  }
  bool Said(const std::string& part) const {
    for (const std::string& line : said_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  // A profile manager whose mainboard reports `board_model`.
  std::unique_ptr<CProfile> MakeProfile(Tamber_Hardware::BoardModel board_model) {
    // The model callback returns board_model for whatever hardware it is asked about.
    auto profile = std::make_unique<CProfile>(computer_.get(), settings_,
                                              [board_model](Tamber_Hardware::IHardware&) { return board_model; });
    auto group = std::make_unique<HoldingGroup>();
    group->Hold(std::make_unique<LoggingHardware>("mainboard", HardwareType::Mainboard, settings_, updates_));
    computer_->Add(std::move(group));
    return profile;
  }

  void WriteProfile(int n, const std::string& key, const std::string& value) {
    Tamber::PersistentSettings file;
    file.SetString(key, value);
    // Writes a one-key file where profile n is read from; this needs the executable path set in
    // SetUp.
    ASSERT_TRUE(file.Save(*CProfile::GetProfilePath(n)));
  }

  TempDir dir_;
  Tamber::PersistentSettings* settings_ = nullptr;  // owned by the computer
  std::unique_ptr<Tamber_Hardware::Computer> computer_;
  std::vector<std::string> log_;
  std::vector<std::string> updates_;
  // Records the messages the profile shows to the user, so tests can check prompts_.texts().
  Tamber_UI::Testing::ScriptedPrompts prompts_;
  std::vector<std::string> said_;
};

// Until hardware arrives there is no mainboard and the model is kBoardNotRecognised. After the
// group is added, the processor is the last CPU in it (cpu1), and the model comes from the
// callback (5).
TEST_F(ProfileTest, KeepsTheMainboardAndTheLastProcessorReported) {
  CProfile profile(computer_.get(), settings_, [](Tamber_Hardware::IHardware&) { return 5; });
  EXPECT_EQ(profile.GetMainboard(), nullptr);
  EXPECT_EQ(profile.GetBoardModel(), Tamber_Hardware::kBoardNotRecognised);
  auto group = std::make_unique<HoldingGroup>();
  auto cpu0 = std::make_unique<LoggingHardware>("cpu0", HardwareType::CPU, settings_, updates_);
  auto cpu1 = std::make_unique<LoggingHardware>("cpu1", HardwareType::CPU, settings_, updates_);
  auto chip = std::make_unique<LoggingHardware>("chip", HardwareType::SuperIO, settings_, updates_);
  auto board = std::make_unique<LoggingHardware>("board", HardwareType::Mainboard, settings_, updates_);
  Tamber_Hardware::IHardware* last_cpu = cpu1.get();
  Tamber_Hardware::IHardware* mainboard = board.get();
  group->Hold(std::move(cpu0));
  group->Hold(std::move(cpu1));
  group->Hold(std::move(chip));
  group->Hold(std::move(board));
  computer_->Add(std::move(group));
  EXPECT_EQ(profile.GetProcessor(), last_cpu);
  EXPECT_EQ(profile.GetMainboard(), mainboard);
  EXPECT_EQ(profile.GetBoardModel(), 5);
}

TEST_F(ProfileTest, UnsubscribesWhenDeleted) {
  auto profile = std::make_unique<CProfile>(computer_.get(), settings_);
  // Each profile holds one subscription to HardwareAdded, and its destructor removes it.
  EXPECT_EQ(computer_->HardwareAdded().Count(), 1u);
  profile.reset();
  EXPECT_EQ(computer_->HardwareAdded().Count(), 0u);
}

// Save(n, true) notifies observers except in two cases: profile 3 on board 3, which stays silent
// unless -1 (BIOS defaults) forces it, and profile 0, which never notifies.
TEST_F(ProfileTest, UnforcedApplyOnBoardThreeReachesNobody) {
  struct Case {
    Tamber_Hardware::BoardModel board;
    int saved;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {3, 3, {}},                            // unforced apply on board 3
      {3, -1, {"a apply", "b apply"}},       // BIOS defaults force it
      {4, 3, {"a apply", "b apply"}},
      {4, 0, {}},                            // saving the start-up profile notifies nobody
  };
  for (const Case& c : cases) {
    // A fresh computer for each case keeps hardware groups from earlier cases from piling up;
    // settings_ is reassigned in the same expression.
    computer_ = std::make_unique<Tamber_Hardware::Computer>(
        std::unique_ptr<Tamber::PersistentSettings>(settings_ = new Tamber::PersistentSettings()));
    auto profile = MakeProfile(c.board);
    LoggingObserver a("a", log_), b("b", log_);
    profile->Attach(&a);
    profile->Attach(&b);
    // Drops whatever attaching logged, so only the Save's notifications are compared.
    log_.clear();
    profile->Save(c.saved, true);
    EXPECT_EQ(log_, c.expected) << "board " << c.board << " profile " << c.saved;
  }
}

// With a attached twice, Detach drops only its first entry, so the order becomes b, then a.
TEST_F(ProfileTest, DetachRemovesOnlyTheFirstEntry) {
  auto profile = MakeProfile(0);
  LoggingObserver a("a", log_), b("b", log_);
  profile->Attach(&a);
  profile->Attach(&b);
  profile->Attach(&a);
  profile->Detach(&a);
  profile->NotifySuspend();
  EXPECT_EQ(log_, (std::vector<std::string>{"b suspend", "a suspend"}));
  LoggingObserver absent("c", log_);
  // Detaching an observer that was never attached leaves the two entries as they are.
  profile->Detach(&absent);
  EXPECT_EQ(profile->GetObservers().size(), 2u);
}

TEST_F(ProfileTest, MissingProfileIsReportedOnceAndNotifiesNobody) {
  auto profile = MakeProfile(0);
  LoggingObserver a("a", log_);
  profile->Attach(&a);
  // A missing numbered profile shows one prompt and loads nothing; a missing profile 0 shows no
  // prompt.
  profile->Load(5);
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Profile is not exist."}));
  EXPECT_TRUE(log_.empty());
  prompts_.Clear();
  profile->Load(0);  // the start-up profile is silent
  EXPECT_TRUE(prompts_.texts().empty());
  EXPECT_TRUE(log_.empty());
}

// Load only overlays: keys the file lacks keep their values in the store.
TEST_F(ProfileTest, LoadOverlaysTheStoreAndTellsTheObservers) {
  auto profile = MakeProfile(0);
  settings_->SetString("/kept", "1");
  settings_->SetString("/replaced", "old");
  WriteProfile(2, "/replaced", "new");
  LoggingObserver a("a", log_);
  profile->Attach(&a);
  profile->Load(2);
  EXPECT_EQ(settings_->GetString("/kept", ""), "1");
  EXPECT_EQ(settings_->GetString("/replaced", ""), "new");
  EXPECT_EQ(log_, (std::vector<std::string>{"a loaded"}));
}

// A file that does not parse leaves the store as it was and shows no prompt, yet the observers are
// still told "loaded".
TEST_F(ProfileTest, UnreadableProfileStillTellsTheObservers) {
  auto profile = MakeProfile(0);
  settings_->SetString("/kept", "1");
  Tamber::Testing::WriteFile(*CProfile::GetProfilePath(4), "not a settings file");
  LoggingObserver a("a", log_);
  profile->Attach(&a);
  profile->Load(4);
  EXPECT_EQ(settings_->GetString("/kept", ""), "1");
  EXPECT_EQ(log_, (std::vector<std::string>{"a loaded"}));
  EXPECT_TRUE(prompts_.texts().empty());
}

TEST_F(ProfileTest, LoadOnStartupFollowsEveryLoad) {
  auto profile = MakeProfile(0);
  std::vector<bool> seen;
  // The event fires after each successful load with the file's LoadOnStartup value; loading the
  // missing profile 7 fires nothing.
  profile->LoadOnStartupLoaded().Subscribe([&](bool on) { seen.push_back(on); });
  WriteProfile(1, "/Settings/LoadOnStartup", "1");
  WriteProfile(2, "/Settings/LoadOnStartup", "0");
  profile->Load(1);
  EXPECT_TRUE(profile->GetLoadOnStartup());
  profile->Load(2);
  EXPECT_FALSE(profile->GetLoadOnStartup());
  profile->Load(7);  // missing: no load, no event
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// Save(n, true) writes the store to the file, and Save(n, false) deletes it. Deleting a file that
// does not exist still returns true.
TEST_F(ProfileTest, SaveKeepsOrDeletesTheFile) {
  auto profile = MakeProfile(0);
  const auto path = *CProfile::GetProfilePath(0);
  EXPECT_TRUE(profile->Save(0, false));  // nothing to delete
  EXPECT_FALSE(std::filesystem::exists(path));
  settings_->SetInt("/Settings/LoadOnStartup", 1);
  EXPECT_TRUE(profile->Save(0, true));
  ASSERT_TRUE(std::filesystem::exists(path));
  Tamber::PersistentSettings reread;
  ASSERT_TRUE(reread.Load(path));
  EXPECT_EQ(reread.GetInt("/Settings/LoadOnStartup", 0), 1);
  EXPECT_TRUE(profile->Save(0, false));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ProfileTest, WithoutAnExecutablePathNothingIsReadOrWritten) {
  auto profile = MakeProfile(0);
  LoggingObserver a("a", log_);
  profile->Attach(&a);
  // "/" has no file name, so no profile path can be formed and Load does nothing at all.
  Orlo_Utility::SetExecutablePath("/");
  EXPECT_FALSE(CProfile::GetProfilePath(1).has_value());
  profile->Load(1);
  EXPECT_TRUE(prompts_.texts().empty());
  EXPECT_TRUE(log_.empty());
}

TEST_F(ProfileTest, AStartupProfileThatCouldNotBeReadIsKeptAndTheReasonSaid) {
  // What a user may leave in profile 0: a truncated file, a mistyped tag.
  const std::string whole = "<?xml version='1.0' encoding='utf-8'?>\n<configuration>\n  <appSettings>\n"
                            "    <add key=\"/Settings/LoadOnStartup\" value=\"1\" />\n  </appSettings>\n"
                            "</configuration>\n";
  // Two unreadable files: the first half of a valid one, and one with a mismatched closing tag.
  const std::string broken[] = {whole.substr(0, whole.size() / 2), "<configuration><appSettings></appSetings>"};
  for (const std::string& text : broken) {
    SCOPED_TRACE(text);
    said_.clear();
    CaptureDiagnostics();
    auto profile = MakeProfile(0);
    const auto path = *CProfile::GetProfilePath(0);
    Tamber::Testing::WriteFile(path, text);
    // A failed parse marks profile 0 as unread. Save(0, false) then keeps the file byte for byte
    // and says so, instead of deleting it.
    profile->Load(0);
    EXPECT_TRUE(profile->IsStartupProfileUnread());
    EXPECT_TRUE(Said("profile 0 not loaded")) << ::testing::PrintToString(said_);
    said_.clear();
    EXPECT_TRUE(profile->Save(0, false));
    EXPECT_EQ(Tamber::Testing::ReadFile(path), text);
    EXPECT_TRUE(Said(path.string() + ": kept")) << ::testing::PrintToString(said_);
  }
}

TEST_F(ProfileTest, AStartupProfileWrittenOrReadAgainIsNoLongerKeptUnread) {
  auto profile = MakeProfile(0);
  CaptureDiagnostics();
  const auto path = *CProfile::GetProfilePath(0);
  // The unread mark clears in two ways: a Save that writes profile 0, or a later successful Load
  // of it.
  for (bool rewrite_by_save : {true, false}) {
    SCOPED_TRACE(rewrite_by_save);
    Tamber::Testing::WriteFile(path, "<configuration>");
    profile->Load(0);
    ASSERT_TRUE(profile->IsStartupProfileUnread());
    if (rewrite_by_save) {
      settings_->SetInt("/Settings/LoadOnStartup", 1);
      ASSERT_TRUE(profile->Save(0, true));
    } else {
      WriteProfile(0, "/Settings/LoadOnStartup", "0");
      profile->Load(0);
    }
    EXPECT_FALSE(profile->IsStartupProfileUnread());
    // Once the mark is cleared, Save(0, false) deletes the file as usual.
    EXPECT_TRUE(profile->Save(0, false));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(ProfileTest, OnlyRegularFilesAreReadAndNothingElseIsDeleted) {
  CaptureDiagnostics();
  auto profile = MakeProfile(0);
  LoggingObserver a("a", log_);
  profile->Attach(&a);
  const auto fifo = *CProfile::GetProfilePath(0);
  const auto folder = *CProfile::GetProfilePath(3);
  // Profile 0's path becomes a FIFO and profile 3's a folder, so neither is a regular file.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  settings_->SetString("/kept", "1");
  // Neither waits (a FIFO no program writes would block an open for
  // reading); each is a failed load, said, and the observers still apply.
  for (int n : {0, 3}) {
    SCOPED_TRACE(n);
    log_.clear();
    said_.clear();
    profile->Load(n);
    EXPECT_EQ(log_, (std::vector<std::string>{"a loaded"}));
    EXPECT_TRUE(Said("not a regular file")) << ::testing::PrintToString(said_);
    EXPECT_EQ(settings_->GetString("/kept", ""), "1");
  }
  EXPECT_TRUE(prompts_.texts().empty());
  // Neither is deleted nor replaced.
  EXPECT_FALSE(profile->Save(0, false));
  EXPECT_FALSE(profile->Save(3, false));
  EXPECT_FALSE(profile->Save(3, true));
  EXPECT_FALSE(profile->Save(0, true));
  EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory);
}

}  // namespace

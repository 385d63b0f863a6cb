// The screen capture. Where there is no screen (the offscreen platform the
// tests run on) it writes nothing; under an X server of its own (Xvfb,
// started by the test) the button and F5 write a PNG of the screen's size,
// and a link planted at the file's name is replaced, not followed.
#include "app/capture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/hotkeys/decoder.h"
#include "app/tamber_dlg.h"
#include "app_testing.h"
#include "resources/resource_ids.h"
#include "tests/support/temp_dir.h"
#include "ui/testing.h"

// environ is declared here so the test can hand this process's environment to posix_spawn, both to
// start Xvfb and as the base of the child's edited environment.
extern char** environ;

namespace {

using Orlo_Utility::GDICapture;
using Tamber::Testing::TempDir;
namespace Testing = Tamber_UI::Testing;

// Only the three clock fields are set and every other field of the tm is zero, so the names
// checked below can depend only on hour, minute and second.
std::tm TimeOfDay(int h, int m, int s) {
  std::tm t{};
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  return t;
}

// Each field is written as two zero-padded digits after the Tamber_ prefix, so 9:05:07 becomes
// Tamber_090507.png and midnight becomes Tamber_000000.png.
TEST(Capture, TheFileIsNamedFromTheTimeOfDay) {
  EXPECT_EQ(GDICapture::FileName(TimeOfDay(9, 5, 7)), "Tamber_090507.png");
  EXPECT_EQ(GDICapture::FileName(TimeOfDay(23, 59, 59)), "Tamber_235959.png");
  EXPECT_EQ(GDICapture::FileName(TimeOfDay(0, 0, 0)), "Tamber_000000.png");
}

TEST(Capture, WithoutAScreenNothingIsWritten) {
  Testing::EnsureApplication();
  // EnsureApplication has to run first so that a platform name exists to compare; under any other
  // platform the test is skipped rather than failed.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "runs on the offscreen platform";
  TempDir dir;
  GDICapture capture;
  // With no screen the capture reports kNoScreen, and the folder must stay empty, so not even an
  // empty file is left behind.
  EXPECT_EQ(capture.CaptureTo(dir.path(), TimeOfDay(9, 5, 7)), GDICapture::Status::kNoScreen);
  EXPECT_TRUE(dir.Entries().empty());
}

// --- Under an X server ---------------------------------------------------------

constexpr int kScreenWidth = 800;
// Both sizes also make up the -screen argument passed to Xvfb in UnderAnXServer, so the image
// sizes checked here follow any change to them.
constexpr int kScreenHeight = 600;

// Started in a child of this program with the X server's DISPLAY (the test
// below), never on its own.
class DISABLED_CaptureOnX : public ::testing::Test {
 protected:
  void SetUp() override { Testing::EnsureApplication(); }
  static void ExpectScreenImage(const std::filesystem::path& path) {
    // symlink_status looks at the entry itself, so this fails when the name is still a link, even
    // one that points to a regular file.
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << path;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path.string()), "PNG")) << path;
    EXPECT_EQ(image.width(), kScreenWidth);
    EXPECT_EQ(image.height(), kScreenHeight);
  }
  // The names a capture between `before` and now may have.
  static std::set<std::string> NamesSince(std::time_t before) {
    std::set<std::string> names;
    // Every second from before up to now, inclusive, is turned into local time and named, because
    // the capture takes its own time and a second boundary may pass between before and the write;
    // two seconds elapsed give two accepted names.
    for (std::time_t t = before; t <= std::time(nullptr); ++t) {
      std::tm local{};
      localtime_r(&t, &local);
      names.insert(GDICapture::FileName(local));
    }
    return names;
  }
  // Each test gets its own empty temporary folder, so Entries lists only what that test's captures
  // wrote.
  TempDir dir_;
};

TEST_F(DISABLED_CaptureOnX, WritesAPngOfTheWholeScreen) {
  GDICapture capture;
  // A fixed time is passed in, so the name of the written file is known in advance.
  ASSERT_EQ(capture.CaptureTo(dir_.path(), TimeOfDay(9, 5, 7)), GDICapture::Status::kOk);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"Tamber_090507.png"}));
  ExpectScreenImage(dir_ / "Tamber_090507.png");
  // The same second again replaces the file.
  ASSERT_EQ(capture.CaptureTo(dir_.path(), TimeOfDay(9, 5, 7)), GDICapture::Status::kOk);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"Tamber_090507.png"}));
  // A folder that cannot be written: nothing.
  EXPECT_EQ(capture.CaptureTo(dir_ / "missing", TimeOfDay(9, 5, 8)), GDICapture::Status::kWriteFailed);
}

TEST_F(DISABLED_CaptureOnX, ALinkAtTheNameIsReplacedNotFollowed) {
  dir_.Write("victim.txt", "keep me");
  // The link at the exact name the capture will use points at victim.txt; afterwards victim.txt
  // must still hold its text and the name must be a real PNG.
  std::filesystem::create_symlink(dir_ / "victim.txt", dir_ / "Tamber_120000.png");
  GDICapture capture;
  ASSERT_EQ(capture.CaptureTo(dir_.path(), TimeOfDay(12, 0, 0)), GDICapture::Status::kOk);
  EXPECT_EQ(Tamber::Testing::ReadFile(dir_ / "victim.txt"), "keep me");
  ExpectScreenImage(dir_ / "Tamber_120000.png");
}

TEST_F(DISABLED_CaptureOnX, TheButtonAndF5CaptureIntoTheCurrentFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The button and F5 write into the process's working folder, so it is moved into the temporary
  // folder here and set back to the saved previous path at the end.
  std::filesystem::current_path(dir_.path());
  auto feed = std::make_shared<Tamber_App_Testing::KeyFeed>();
  Tamber_App_Testing::KeySourcesScope sources(
      {[feed] { return std::make_unique<Tamber_App_Testing::FeedKeySource>(feed); }});
  Testing::ScriptedPrompts prompts;
  {
    // The dialog lives only inside this block, so it is destroyed before the working folder is
    // restored.
    CTamberDlg dialog{MainDialogContext{}};
    ASSERT_TRUE(Testing::CreateModeless(dialog));

    // The time is taken just before the click so that NamesSince covers every second the capture
    // could have named its file after.
    std::time_t before = std::time(nullptr);
    ASSERT_TRUE(Testing::Click(dialog.GetDlgItem(Tamber_Resources::IDC_CAPTURE)));
    std::vector<std::string> entries = dir_.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(NamesSince(before).count(entries[0])) << entries[0];
    ExpectScreenImage(dir_ / entries[0]);
    // Removing the first image leaves the folder empty again, so the F5 check below can demand
    // exactly one entry.
    std::filesystem::remove(dir_ / entries[0]);

    before = std::time(nullptr);
    // The event is key, time and down, as the decoder takes it; F5 fires a capture without any Alt
    // pressed first.
    feed->Push({{Tamber_GUI::Hotkeys::VK_F5, 100, true}});
    feed->WaitDelivered();
    // The test waits until the feed has handed the key over and then runs the posted messages, so
    // the capture has been written before the folder is listed.
    Testing::ProcessPostedMessages();
    entries = dir_.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(NamesSince(before).count(entries[0])) << entries[0];
    ExpectScreenImage(dir_ / entries[0]);
  }
  std::filesystem::current_path(previous);
}

// Starts Xvfb on a display it picks itself, runs the tests above in a child
// of this program on it, and ends the server.
TEST(Capture, UnderAnXServer) {
  const char* xvfb = "/usr/bin/Xvfb";
  // Without an executable Xvfb at this fixed path the test is skipped rather than failed.
  if (access(xvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb here";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The number of the pipe's write end is passed to -displayfd, and Xvfb writes the display number
  // it chose, ended by a newline, to that descriptor.
  const std::string fd_text = std::to_string(ready[1]);
  const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
  std::vector<std::string> server_args = {xvfb, "-displayfd", fd_text, "-screen", "0", screen, "-nolisten", "tcp"};
  std::vector<char*> argv;
  // The pointers point into server_args' strings, which must therefore live until posix_spawn has
  // returned.
  for (auto& a : server_args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t server = 0;
  ASSERT_EQ(posix_spawn(&server, xvfb, nullptr, nullptr, argv.data(), environ), 0);
  // The parent closes its copy of the write end, so the read loop sees end of file if Xvfb exits
  // without writing, instead of blocking forever.
  close(ready[1]);
  std::string display;
  char c;
  while (read(ready[0], &c, 1) == 1 && c != '\n') display += c;
  close(ready[0]);
  // An empty display means Xvfb gave no number, so the server is stopped and reaped before the
  // skip, leaving no stray process.
  if (display.empty()) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    GTEST_SKIP() << "Xvfb did not start";
  }

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // rfind with position 0 is a starts-with test; any inherited DISPLAY, Wayland display or Qt
    // platform is dropped so that only the values added below reach the child.
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
        entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  // Xvfb writes only the number, so the colon is added here: a reply of 99 becomes DISPLAY=:99.
  env.push_back("DISPLAY=:" + display);
  env.push_back("QT_QPA_PLATFORM=xcb");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The child is this same test binary, found through /proc/self/exe.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The child runs only the DISABLED_CaptureOnX tests, which the flag enables despite their
  // prefix, with brief output.
  std::vector<std::string> child_args = {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_CaptureOnX.*",
                                         "--gtest_brief=1"};
  std::vector<char*> cargv;
  for (auto& a : child_args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, cargv.data(), envp.data()), 0);
  int status = 0;
  waitpid(child, &status, 0);
  // The server is stopped and reaped whatever the child's result, and only after the child has
  // ended.
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  // Passing requires both a normal exit and a zero exit status, which gtest gives only when every
  // test in the child passed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the captures under Xvfb failed (their output is above)";
}

}  // namespace

/*
 * Checks settings files on disk. Save writes an XML configuration document with escaped attribute
 * values, and Load reads only appSettings under a configuration root, overlaying entries onto the
 * store; a malformed or cut-off document changes nothing. ReplaceFile moves through Create, Write,
 * Sync and Rename steps so that a failure at any step leaves the old file and no temporary, and it
 * removes the temporaries that ended processes left behind. A file whose name holds
 * "BIOSboot.config" loads as defaults kept apart from the values, and while defaults are loaded,
 * saving another file leaves out voltage entries that all equal them.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "hardware/settings/file_replace.h"
#include "hardware/settings/persistent_settings.h"
#include "tests/support/locale.h"
#include "tests/support/temp_dir.h"

namespace Tamber {
namespace {

using Testing::ReadFile;
using Testing::TempDir;
using Testing::WriteFile;

// The XML declaration Save writes as its first line, with single-quoted attributes.
constexpr char kHeader[] = "<?xml version='1.0' encoding='utf-8'?>\n";

// A settings document with the given entries inside the usual frame.
std::string Document(const std::string& entries) {
  // The frame exactly as Save lays it out: two spaces before appSettings, four before each entry,
  // a newline after every line.
  return std::string(kHeader) + "<configuration>\n  <appSettings>\n" + entries +
         "  </appSettings>\n</configuration>\n";
}

std::string Add(const std::string& key, const std::string& value) {
  // Key and value go in unescaped, so callers pass text already escaped the way Save writes it.
  return "    <add key=\"" + key + "\" value=\"" + value + "\" />\n";
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // Loads the text as a settings file into `settings_`.
  FileResult LoadText(const std::string& text, const std::string& name = "profile.config") {
    // The file name matters: a name holding "BIOSboot.config" loads as defaults instead of values.
    WriteFile(dir_ / name, text);
    return settings_.Load(dir_ / name);
  }

  // A fresh directory for each test; its Entries() listing shows whether temporaries were left
  // behind.
  TempDir dir_;
  PersistentSettings settings_;
};

TEST_F(SettingsFileTest, SavesTheDocumentLayout) {
  settings_.SetString("/mainboard/name", "Board <\"A&B\">");
  settings_.SetInt("/mainboard/BCLK", 100);
  ASSERT_TRUE(settings_.Save(dir_ / "profile.config"));
  // BCLK comes out ahead of name though set after it; '<', '"' and '&' are escaped while '>' is
  // written as is.
  EXPECT_EQ(ReadFile(dir_ / "profile.config"),
            Document(Add("/mainboard/BCLK", "100") + Add("/mainboard/name", "Board &lt;&quot;A&amp;B&quot;>")));
}

// Under a decimal-comma locale, saved numbers keep their C-locale form, and every value reads back
// exactly, including the int32 minimum, a value above the int32 maximum, and text holding a tab
// and a newline.
TEST_F(SettingsFileTest, RoundTripsEveryNumberFormUnderADecimalCommaLocale) {
  Testing::ScopedCommaLocale comma;
  TAMBER_REQUIRE_COMMA_LOCALE(comma);
  settings_.SetFloat("/f", 1.25f);
  settings_.SetFloat("/small", -0.073f);
  settings_.SetInt("/i", -2147483647 - 1);
  settings_.SetIntRadix("/o", 0755, 8);
  settings_.SetIntRadix("/u", 4000000000u, 10);
  settings_.SetIntRadix("/x", 0xCAFEu, 16);
  settings_.SetString("/text", "°C kΩ\ttab\nline");
  ASSERT_TRUE(settings_.Save(dir_ / "profile.config"));
  const std::string text = ReadFile(dir_ / "profile.config");
  EXPECT_NE(text.find("value=\"1.250000\""), std::string::npos) << text;
  EXPECT_NE(text.find("value=\"0000CAFEh\""), std::string::npos) << text;

  PersistentSettings loaded;
  ASSERT_TRUE(loaded.Load(dir_ / "profile.config"));
  EXPECT_EQ(loaded.GetFloat("/f", 0.0f), 1.25f);
  EXPECT_EQ(loaded.GetFloat("/small", 0.0f), -0.073f);
  EXPECT_EQ(loaded.GetInt("/i", 0), -2147483647 - 1);
  EXPECT_EQ(loaded.GetIntRadix("/o", 0, 8), 0755u);
  EXPECT_EQ(loaded.GetIntRadix("/u", 0, 10), 4000000000u);
  EXPECT_EQ(loaded.GetIntRadix("/x", 0, 16), 0xCAFEu);
  EXPECT_EQ(loaded.GetString("/text", "-"), "°C kΩ\ttab\nline");
}

TEST_F(SettingsFileTest, LoadsAProfile) {
  // A stored profile whose keys hold non-ASCII characters such as "°c" and "kΩ".
  const FileResult loaded = settings_.Load(TAMBER_TEST_DATA_DIR "/settings/profile.config");
  ASSERT_TRUE(loaded) << loaded.reason;
  EXPECT_EQ(settings_.GetInt("/Settings/LoadOnStartup", 0), 1);
  EXPECT_EQ(settings_.GetString("/intelcpu/0/name", ""), "Main processor");
  EXPECT_EQ(settings_.GetFloat("/intelcpu/0/temperature/0/parameter/tjmax[°c]", 0.0f), 95.0f);
  EXPECT_EQ(settings_.GetFloat("/lpc/f71889ad/voltage/3/parameter/ri[kΩ]", 0.0f), 10.0f);
  EXPECT_EQ(settings_.GetString("/lpc/f71889ad/voltage/1/control/CHL8325A/value", ""), "1.250");
  EXPECT_EQ(settings_.GetInt("/mainboard/BCLK", 0), 100000000);
}

TEST_F(SettingsFileTest, UsesOnlyAppSettingsDirectlyUnderTheConfigurationRoot) {
  const std::string entry = "<appSettings><add key=\"k\" value=\"v\"/></appSettings>";
  // Each text is well-formed, so Load succeeds, but none has appSettings directly under a root
  // named exactly "configuration", as element names compare with case.
  const std::string ignored[] = {
      "<settings>" + entry + "</settings>",
      "<configuration><section>" + entry + "</section></configuration>",
      "<appSettings><add key=\"k\" value=\"v\"/></appSettings>",
      "<root><configuration>" + entry + "</configuration></root>",
      "<Configuration>" + entry + "</Configuration>",
      "<configuration><AppSettings><add key=\"k\" value=\"v\"/></AppSettings></configuration>",
  };
  for (const std::string& text : ignored) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(LoadText(text));
    EXPECT_FALSE(settings_.Contains("k"));
  }

  // Every appSettings directly under the root counts, while one nested in another element is
  // skipped.
  ASSERT_TRUE(LoadText("<configuration><x>" + entry + "</x><appSettings><add key=\"a\" value=\"1\"/>"
                       "</appSettings><appSettings><add key=\"b\" value=\"2\"/></appSettings></configuration>"));
  EXPECT_FALSE(settings_.Contains("k"));
  EXPECT_EQ(settings_.GetString("a", "-"), "1");
  EXPECT_EQ(settings_.GetString("b", "-"), "2");
}

TEST_F(SettingsFileTest, TakesKeyAndValueFromAnyChildWithAttributes) {
  // Any child element with attributes gives an entry: no key gives the empty key, no value gives
  // an empty text, attribute order does not matter, extra attributes are dropped, "Value" is not
  // "value", and text and comments add nothing.
  ASSERT_TRUE(LoadText(Document("    <add value=\"no key\" />\n"
                                "    <add key=\"/no/value\" />\n"
                                "    <add />\n"
                                "    text <!-- comment -->\n"
                                "    <entry key=\"/other/name\" value=\"taken\" />\n"
                                "    <add value=\"2\" extra=\"ignored\" key=\"/order\" />\n"
                                "    <add key=\"/Case\" Value=\"not a value\" />\n")));
  EXPECT_EQ(settings_.GetString("", "-"), "no key");
  EXPECT_EQ(settings_.GetString("/no/value", "-"), "");
  EXPECT_EQ(settings_.GetString("/other/name", "-"), "taken");
  EXPECT_EQ(settings_.GetString("/order", "-"), "2");
  EXPECT_EQ(settings_.GetString("/Case", "-"), "");
  EXPECT_FALSE(settings_.Contains("extra"));
}

TEST_F(SettingsFileTest, LoadingIsAnOverlay) {
  settings_.SetString("/memory/only", "kept");
  // Keys the file does not name keep their values, and for a key named twice, within one file or
  // across files, the later entry wins.
  ASSERT_TRUE(LoadText(Document(Add("/a", "1") + Add("/b", "first") + Add("/b", "second"))));
  ASSERT_TRUE(LoadText(Document(Add("/b", "third") + Add("/c", "3")), "other.config"));
  EXPECT_EQ(settings_.GetString("/memory/only", "-"), "kept");
  EXPECT_EQ(settings_.GetString("/a", "-"), "1");
  EXPECT_EQ(settings_.GetString("/b", "-"), "third");
  EXPECT_EQ(settings_.GetString("/c", "-"), "3");
}

TEST_F(SettingsFileTest, AMalformedFileChangesNothingAndIsReported) {
  settings_.SetString("/a", "before");
  // Each text fails for a different reason, including binary data with NUL bytes (the length 10
  // keeps them), content after the root, and an end tag whose case differs.
  const std::string malformed[] = {
      "",
      "   \n",
      "not xml at all",
      std::string("\0\x01\x02 binary", 10),
      "<configuration><appSettings><add key=\"/a\" value=\"after\"/></appSettings></configuration><x/>",
      "junk<configuration><appSettings><add key=\"/a\" value=\"after\"/></appSettings></configuration>",
      "<configuration><appSettings><add key=\"/a\" value=\"after\"/></appSettings></configuration>junk",
      "<configuration><appSettings><add key=\"/a\" value=\"after\"/></appsettings></configuration>",
      "<configuration><appSettings><add key=\"/a\" value=\"after/></appSettings></configuration>",
  };
  for (const std::string& text : malformed) {
    SCOPED_TRACE(text);
    const FileResult loaded = LoadText(text);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(loaded.reason.empty());
    // The entry for "/a" in several texts must not leak in, so the whole document is checked
    // before any entry is applied.
    EXPECT_EQ(settings_.GetString("/a", "-"), "before");
  }

  const FileResult missing = settings_.Load(dir_ / "missing.config");
  EXPECT_FALSE(missing);
  // The reason names the file that could not be read.
  EXPECT_NE(missing.reason.find("missing.config"), std::string::npos) << missing.reason;
}

TEST_F(SettingsFileTest, EveryTruncationOfASavedFileIsRefused) {
  PersistentSettings source;
  source.SetString("/a", "1");
  source.SetString("/b", "2");
  ASSERT_TRUE(source.Save(dir_ / "whole.config"));
  // Trailing newlines are stripped so that every shorter prefix is truly incomplete; a prefix
  // missing only the last newline would still be a whole document.
  std::string whole = ReadFile(dir_ / "whole.config");
  while (!whole.empty() && whole.back() == '\n') whole.pop_back();

  settings_.SetString("/a", "before");
  // Every prefix, from empty up to one character short, must fail and leave both "/a" and the
  // absence of "/b" as they were.
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(whole.substr(0, length));
    EXPECT_FALSE(LoadText(whole.substr(0, length)));
    EXPECT_EQ(settings_.GetString("/a", "-"), "before");
    EXPECT_FALSE(settings_.Contains("/b"));
  }
  EXPECT_TRUE(LoadText(whole));
  EXPECT_EQ(settings_.GetString("/b", "-"), "2");
}

// With an empty store Save succeeds but creates no file and leaves an existing file's contents
// untouched.
TEST_F(SettingsFileTest, SavingAnEmptyStoreWritesNothing) {
  EXPECT_TRUE(settings_.Save(dir_ / "new.config"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.config"));

  WriteFile(dir_ / "old.config", "previous contents");
  EXPECT_TRUE(settings_.Save(dir_ / "old.config"));
  EXPECT_EQ(ReadFile(dir_ / "old.config"), "previous contents");
}

TEST_F(SettingsFileTest, ASaveThatCannotWriteIsReported) {
  settings_.SetString("/a", "1");
  const FileResult saved = settings_.Save(dir_ / "no-such-folder" / "profile.config");
  EXPECT_FALSE(saved);
  // The reason names the path that could not be written.
  EXPECT_NE(saved.reason.find("no-such-folder"), std::string::npos) << saved.reason;
}

// Makes every file write beyond `bytes` fail with EFBIG, as a full disk would
// stop a write halfway.
class ScopedFileSizeLimit {
 public:
  // Saves the previous limit and signal handler, ignores SIGXFSZ so that an oversized write
  // returns an error instead of ending the process, and lowers only the soft limit; active_
  // records whether setrlimit succeeded.
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // Restores both the limit and the handler so later writes in this process are not cut off.
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previous_handler_);
  }
  bool active() const { return active_; }

 private:
  rlimit previous_{};
  sighandler_t previous_handler_;
  bool active_ = false;
};

TEST_F(SettingsFileTest, ASaveInterruptedHalfwayLeavesThePreviousFileWhole) {
  settings_.SetString("/a", "old");
  ASSERT_TRUE(settings_.Save(dir_ / "profile.config"));
  const std::string previous = ReadFile(dir_ / "profile.config");

  // Two hundred more keys make the document well over the 1024-byte limit, so the write stops
  // partway.
  for (int i = 0; i < 200; ++i) settings_.SetInt("/key/" + std::to_string(i), i);
  FileResult saved;
  {
    ScopedFileSizeLimit limit(1024);
    ASSERT_TRUE(limit.active());
    saved = settings_.Save(dir_ / "profile.config");
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(saved.reason.empty());
  EXPECT_EQ(ReadFile(dir_ / "profile.config"), previous);
  // The only entry left is the old file, so the half-written temporary was removed.
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"profile.config"});
}

TEST(ReplaceFileTest, AFailureAtAnyStepLeavesThePreviousFileAndNoTemporaryFile) {
  // The callback returns true for the one step that should fail, so each pass fails at a different
  // step.
  for (ReplaceStep failing : {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync, ReplaceStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    TempDir dir;
    WriteFile(dir / "file", "previous");
    const FileResult result =
        ReplaceFile(dir / "file", "new contents", [&](ReplaceStep step) { return step == failing; });
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(ReadFile(dir / "file"), "previous");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"file"});
  }
}

TEST(ReplaceFileTest, ReplacesTheFileAndKeepsItsPermissions) {
  TempDir dir;
  WriteFile(dir / "file", "previous");
  // The target has mode 0640 before replacement, and the replacement must come out with the same
  // bits.
  ASSERT_EQ(chmod((dir / "file").c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceFile(dir / "file", "new contents"));
  EXPECT_EQ(ReadFile(dir / "file"), "new contents");
  EXPECT_EQ(std::filesystem::status(dir / "file").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"file"});

  // A target that does not exist yet is simply created.
  ASSERT_TRUE(ReplaceFile(dir / "fresh", "created"));
  EXPECT_EQ(ReadFile(dir / "fresh"), "created");
}

// A symbolic link at the target is replaced by a regular file; the file it pointed to keeps its
// contents, and its 0604 bits are not copied.
TEST(ReplaceFileTest, ALinkAtTheTargetIsReplacedAndGivesTheNewFileNothing) {
  TempDir dir;
  WriteFile(dir / "elsewhere", "someone else's");
  ASSERT_EQ(chmod((dir / "elsewhere").c_str(), 0604), 0);
  std::filesystem::create_symlink(dir / "elsewhere", dir / "file");
  ASSERT_TRUE(ReplaceFile(dir / "file", "new contents"));
  EXPECT_EQ(std::filesystem::symlink_status(dir / "file").type(), std::filesystem::file_type::regular);
  EXPECT_EQ(ReadFile(dir / "file"), "new contents");
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "someone else's");
  // Not the linked file's unusual bits (others may read, the group may not).
  EXPECT_NE(std::filesystem::status(dir / "file").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::others_read);
}

TEST(ReplaceFileTest, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
  TempDir dir;
  // A FIFO and a folder: Load refuses each as not a regular file without waiting on a read, keeps
  // the store as it was, and Save fails without replacing either.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  for (const char* name : {"fifo", "folder"}) {
    SCOPED_TRACE(name);
    // Reading never waits on a FIFO that no program writes.
    PersistentSettings settings;
    settings.SetString("/kept", "1");
    const FileResult loaded = settings.Load(dir / name);
    EXPECT_FALSE(loaded);
    EXPECT_NE(loaded.reason.find("not a regular file"), std::string::npos) << loaded.reason;
    EXPECT_EQ(settings.GetString("/kept", ""), "1");
    // Saving refuses it and leaves it where it was.
    EXPECT_FALSE(settings.Save(dir / name));
    const std::filesystem::file_status status = std::filesystem::symlink_status(dir / name);
    EXPECT_EQ(status.type(), std::string_view(name) == "fifo" ? std::filesystem::file_type::fifo
                                                              : std::filesystem::file_type::directory);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fifo", "folder"}));
}

// A process id no process has: a child that has ended and been waited for.
pid_t EndedProcessId() {
  // The child exits at once and the parent waits for it, so the returned id belonged to an ended
  // process.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// Temporaries are named ".file.tmp" then a process id, '-' and a number; only regular files of
// that exact form for this target whose process has ended are removed, while a living process's,
// this process's own, another target's, odd suffixes and folders stay.
TEST(ReplaceFileTest, RemovesTheTemporariesOfEndedProcessesOnly) {
  TempDir dir;
  const std::string dead = std::to_string(EndedProcessId());
  const std::string alive = std::to_string(getppid());
  const std::string self = std::to_string(getpid());
  const std::vector<std::string> stale = {".file.tmp" + dead + "-0", ".file.tmp" + dead + "-17"};
  const std::vector<std::string> kept = {
      ".file.tmp" + alive + "-0",      // its process runs
      ".file.tmp" + self + "-3",       // this process's own
      ".other.tmp" + dead + "-0",      // another file's
      ".file.tmp" + dead + "-",        // not of the naming
      ".file.tmp" + dead + "-1x",      // not of the naming
      "file.tmp" + dead + "-0",        // not of the naming
  };
  for (const std::string& name : stale) WriteFile(dir / name, "interrupted");
  for (const std::string& name : kept) WriteFile(dir / name, "keep");
  const std::string dead_folder = ".file.tmp" + dead + "-5";  // not a regular file
  std::filesystem::create_directory(dir / dead_folder);

  ASSERT_TRUE(ReplaceFile(dir / "file", "new contents"));
  std::vector<std::string> expected = kept;
  expected.push_back(dead_folder);
  expected.push_back("file");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Entries(), expected);
}

// The BIOS-defaults file and the filter it puts on saving other files.
class BiosDefaultsTest : public SettingsFileTest {
 protected:
  // Saves the store to an ordinary profile and reads it back.
  PersistentSettings SaveAndReload() {
    // Saves under an ordinary file name so the defaults filter applies, then loads into a separate
    // store to see what was written.
    PersistentSettings reloaded;
    EXPECT_TRUE(settings_.Save(dir_ / "Tamber_01.config"));
    EXPECT_TRUE(reloaded.Load(dir_ / "Tamber_01.config"));
    return reloaded;
  }

  // The BIOSboot.config name is what makes these entries load as defaults.
  void LoadDefaults(const std::string& entries) { ASSERT_TRUE(LoadText(Document(entries), "BIOSboot.config")); }
};

TEST_F(BiosDefaultsTest, ItsEntriesAreKeptApartFromTheValues) {
  // Loading defaults does not put their entries among the values.
  LoadDefaults(Add("/a/voltage/0/value", "1.000"));
  EXPECT_FALSE(settings_.Contains("/a/voltage/0/value"));
}

// The only voltage key equals its default, so it is left out, while the non-voltage BCLK is still
// written.
TEST_F(BiosDefaultsTest, VoltageSettingsEqualToTheDefaultsAreLeftOut) {
  LoadDefaults(Add("/a/voltage/0/value", "1.000"));
  settings_.SetString("/a/voltage/0/value", "1.000");
  settings_.SetString("/mainboard/BCLK", "100");
  const PersistentSettings saved = SaveAndReload();
  EXPECT_FALSE(saved.Contains("/a/voltage/0/value"));
  EXPECT_EQ(saved.GetString("/mainboard/BCLK", "-"), "100");
}

// As soon as one voltage key differs, every voltage key in the store is written, the equal one
// too, but keys found only in the defaults are not added.
TEST_F(BiosDefaultsTest, OneDifferingVoltageSettingWritesThemAll) {
  LoadDefaults(Add("/a/voltage/0/value", "1.000") + Add("/a/voltage/1/value", "1.200") +
               Add("/only/in/defaults/voltage", "1"));
  settings_.SetString("/a/voltage/0/value", "1.100");
  settings_.SetString("/a/voltage/1/value", "1.200");
  settings_.SetString("/mainboard/BCLK", "100");
  const PersistentSettings saved = SaveAndReload();
  EXPECT_EQ(saved.GetString("/a/voltage/0/value", "-"), "1.100");
  EXPECT_EQ(saved.GetString("/a/voltage/1/value", "-"), "1.200");
  EXPECT_EQ(saved.GetString("/mainboard/BCLK", "-"), "100");
  EXPECT_FALSE(saved.Contains("/only/in/defaults/voltage"));
}

TEST_F(BiosDefaultsTest, AVoltageSettingTheDefaultsDoNotHoldCountsAsDiffering) {
  // The "/lpc/.../mode" key is not among the defaults, which counts as differing, so the equal
  // TargetMode is written as well.
  LoadDefaults(Add("/Zq06Voltage/ComboVoltage0/TargetMode", "0"));
  settings_.SetString("/Zq06Voltage/ComboVoltage0/TargetMode", "0");
  settings_.SetString("/lpc/chip/voltage/1/CONTROL/IR35201/mode", "10");
  const PersistentSettings saved = SaveAndReload();
  EXPECT_EQ(saved.GetString("/Zq06Voltage/ComboVoltage0/TargetMode", "-"), "0");
  EXPECT_EQ(saved.GetString("/lpc/chip/voltage/1/CONTROL/IR35201/mode", "-"), "10");
}

TEST_F(BiosDefaultsTest, KeysAreVoltageKeysWhateverTheirLetterCase) {
  // Both keys hold "voltage" or "control" only in mixed case, yet count as voltage keys and are
  // left out, while an unrelated key is kept.
  LoadDefaults(Add("/Zq06Voltage/ComboVoltage0/TargetMode", "0") + Add("/x/Control/mode", "1"));
  settings_.SetString("/Zq06Voltage/ComboVoltage0/TargetMode", "0");
  settings_.SetString("/x/Control/mode", "1");
  settings_.SetString("/Settings/LoadOnStartup", "1");
  const PersistentSettings saved = SaveAndReload();
  EXPECT_FALSE(saved.Contains("/Zq06Voltage/ComboVoltage0/TargetMode"));
  EXPECT_FALSE(saved.Contains("/x/Control/mode"));
  EXPECT_TRUE(saved.Contains("/Settings/LoadOnStartup"));
}

TEST_F(BiosDefaultsTest, TheDefaultsFileItselfIsAlwaysWrittenWhole) {
  LoadDefaults(Add("/a/voltage/0/value", "1.000"));
  settings_.SetString("/a/voltage/0/value", "1.000");
  settings_.SetString("/mainboard/BCLK", "100");
  // Saving to the defaults file name itself writes every entry, with no filter.
  ASSERT_TRUE(settings_.Save(dir_ / "BIOSboot.config"));

  // Read it back under an ordinary name, so that its entries become values.
  PersistentSettings reloaded;
  // A copy under an ordinary name is loaded, because loading the BIOSboot name would put the
  // entries among the defaults.
  std::filesystem::copy_file(dir_ / "BIOSboot.config", dir_ / "copy.config");
  ASSERT_TRUE(reloaded.Load(dir_ / "copy.config"));
  EXPECT_EQ(reloaded.GetString("/a/voltage/0/value", "-"), "1.000");
  EXPECT_EQ(reloaded.GetString("/mainboard/BCLK", "-"), "100");
}

// Only the file name counts: a profile in a folder named like the defaults file loads as values,
// while a file name holding "BIOSboot.config" anywhere loads as defaults.
TEST_F(BiosDefaultsTest, IsToldByItsFileNameNotItsFolder) {
  std::filesystem::create_directory(dir_ / "BIOSboot.config.d");
  WriteFile(dir_ / "BIOSboot.config.d" / "profile.config", Document(Add("/a/voltage/0/value", "1.000")));
  ASSERT_TRUE(settings_.Load(dir_ / "BIOSboot.config.d" / "profile.config"));
  EXPECT_TRUE(settings_.Contains("/a/voltage/0/value")) << "an ordinary profile in such a folder";

  // No defaults were loaded, so nothing is filtered.
  const PersistentSettings saved = SaveAndReload();
  EXPECT_TRUE(saved.Contains("/a/voltage/0/value"));

  // A name that holds the text counts, as the loaded file names always did.
  ASSERT_TRUE(LoadText(Document(Add("/b/voltage/0/value", "1")), "old-BIOSboot.config.bak"));
  EXPECT_FALSE(settings_.Contains("/b/voltage/0/value"));
}

}  // namespace
}  // namespace Tamber

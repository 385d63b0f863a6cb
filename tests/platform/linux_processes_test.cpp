// The Linux process list: what holds on every machine this runs on.
#include "platform/linux/processes.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using Tamber_Platform::IProcesses;
using Tamber_Platform::Linux::ExecutableBaseName;

// Each case runs through ExecutableBaseName: everything up to the last slash is dropped and a
// trailing " (deleted)" is cut, so "/opt/app/bin/game (deleted)" gives "game"; spaces inside the
// name stay, and "/" leaves an empty name.
TEST(LinuxProcesses, ExecutableBaseNameDropsTheFolderAndTheDeletedMark) {
  struct Case {
    const char* target;
    const char* name;
  };
  for (const Case& c : {Case{"/usr/bin/python3.11", "python3.11"}, Case{"/opt/app/bin/game (deleted)", "game"},
                        Case{"/tmp/a b/with space", "with space"}, Case{"plain", "plain"}, Case{"/", ""}})
    EXPECT_EQ(ExecutableBaseName(c.target), c.name) << c.target;
}

TEST(LinuxProcesses, ListsThisProcessUnderItsExecutablesName) {
  Tamber_Platform::Linux::Processes processes;
  std::vector<uint32_t> ids;
  // The second argument caps how many ids are collected: 1u << 22 leaves room for the whole list,
  // while the cap of 1 further down allows at most one id.
  ASSERT_TRUE(processes.Enumerate(ids, 1u << 22));
  const uint32_t self = static_cast<uint32_t>(getpid());
  EXPECT_NE(std::find(ids.begin(), ids.end(), self), ids.end());
  EXPECT_EQ(processes.ImageName(self), std::filesystem::read_symlink("/proc/self/exe").filename().string());
  std::vector<uint32_t> few;
  processes.Enumerate(few, 1);
  EXPECT_LE(few.size(), 1u);
}

TEST(LinuxProcesses, AProcessThatDoesNotExistCannotBeOpened) {
  Tamber_Platform::Linux::Processes processes;
  // Beyond the largest process id Linux hands out (2^22).
  const uint32_t nobody = (1u << 22) + 12345;
  EXPECT_EQ(processes.ImageName(nobody), std::nullopt);
  EXPECT_EQ(processes.GetAffinity(nobody), std::nullopt);
  EXPECT_EQ(processes.SetAffinity(nobody, 1), IProcesses::SetResult::kNotOpened);
  // The process exists here, so a zero mask is refused rather than reported as not opened.
  EXPECT_EQ(processes.SetAffinity(static_cast<uint32_t>(getpid()), 0), IProcesses::SetResult::kRefused);
}

}  // namespace

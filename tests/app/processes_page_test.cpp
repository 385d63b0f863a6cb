// The Processes page on a simulated machine's own process list, and once on
// a real child process of this test with several threads.
#include "app/processes_page.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/hotkeys/keyboard_hook.h"
#include "page_fixture.h"
#include "platform/linux/affinity.h"
#include "platform/linux/processes.h"
#include "platform/platform.h"
#include "ui/profile.h"

namespace {

using namespace Tamber_App_Testing;
using Tamber_Sim::SimProcess;
namespace Testing = Tamber_UI::Testing;

// --- The threaded child --------------------------------------------------------
// Started as a copy of this program with TAMBER_AFFINITY_CHILD=n in its
// environment, the program becomes the child before main() runs: it starts n
// threads, writes "ready" and ends when its standard input closes.
[[maybe_unused]] const bool kIsThreadedChild = [] {
  const char* threads = std::getenv("TAMBER_AFFINITY_CHILD");
  if (!threads) return false;
  for (int i = 0; i < std::atoi(threads); ++i) std::thread([] { for (;;) pause(); }).detach();
  static_cast<void>(write(1, "ready\n", 6));
  char byte;
  while (read(0, &byte, 1) > 0) {
  }
  _exit(0);
}();

// A child process of this test, under a name of its own: a link to this
// program named "tamber-affinity-<this process's id>", so that nothing else
// on the machine has its name.
class ThreadedChild {
 public:
  explicit ThreadedChild(const Tamber::Testing::TempDir& dir, int threads) {
    name_ = "tamber-affinity-" + std::to_string(getpid());
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path path = dir / name_;
    std::error_code error;
    std::filesystem::create_hard_link(self, path, error);
    if (error) std::filesystem::copy_file(self, path);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string env = "TAMBER_AFFINITY_CHILD=" + std::to_string(threads);
    const std::string program = path.string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    char* envp[] = {const_cast<char*>(env.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    if (spawned != 0) throw std::runtime_error("cannot start the child");
    char ready[6];
    size_t got = 0;
    while (got < sizeof ready) {
      const ssize_t n = read(out[0], ready + got, sizeof ready - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    close(out[0]);
    if (got != sizeof ready) throw std::runtime_error("the child did not start");
  }
  ~ThreadedChild() {
    close(stdin_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  pid_t pid() const { return pid_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  pid_t pid_ = 0;
  int stdin_ = -1;
};

// Every thread's mask of process `pid`, as the kernel has it.
std::vector<uint64_t> ThreadMasks(pid_t pid) {
  std::vector<uint64_t> masks;
  for (pid_t tid : Tamber_Platform::Linux::TasksOf(pid)) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(tid, sizeof set, &set) == 0) masks.push_back(Tamber_Platform::Linux::SetToMask(set));
  }
  return masks;
}

// --- The page ------------------------------------------------------------------

class ProcessesPageTest : public PageTest {
 protected:
  // The page needs only the processor.
  ProcessesPageTest() : PageTest({.processor_only = true}) {}
  void TearDown() override {
    page_.reset();
    PageTest::TearDown();
  }

  void Create() {
    page_ = std::make_unique<CProcesses>(profile_.get());
    ASSERT_TRUE(Testing::CreateModeless(*page_));
  }
  Tamber_UI::Control Item(int id) const { return page_->GetDlgItem(id); }
  Tamber_UI::Control Box(int k) const { return Item(CProcesses::IDC_FIRST_BOX + k); }
  std::vector<std::string> ListItems() const {
    std::vector<std::string> items;
    const Tamber_UI::Control list = Item(CProcesses::IDC_PROCESS);
    for (int i = 0; i < list.GetCount(); ++i) items.push_back(list.GetLBText(i));
    return items;
  }
  int ItemOf(const std::string& name) const {
    const std::vector<std::string> items = ListItems();
    for (size_t i = 1; i < items.size(); ++i)
      if (items[i] == name) return static_cast<int>(i);
    return -1;
  }
  // Ticks exactly the boxes of `mask`, as the user clicks them.
  void TickBoxes(uint64_t mask) {
    for (unsigned k = 0; k < page_->GetProcessorCount() && k < 36; ++k) {
      const bool want = mask >> k & 1;
      if ((Box(static_cast<int>(k)).GetCheck() == Tamber_UI::BST_CHECKED) != want) {
        ASSERT_TRUE(Testing::Click(Box(static_cast<int>(k))));
      }
    }
  }
  uint64_t Ticked() const {
    uint64_t mask = 0;
    for (int k = 0; k < 36; ++k) {
      if (Box(k).GetCheck() == Tamber_UI::BST_CHECKED) mask |= uint64_t{1} << k;
    }
    return mask;
  }
  // Chooses process `name` and the slot (1 to 8, 0 for none), ticks `mask`
  // and presses "Set".
  void SetProcess(const std::string& name, int slot, uint64_t mask) {
    ASSERT_TRUE(Testing::SelectItem(Item(CProcesses::IDC_SHORTCUT), slot));
    const int item = ItemOf(name);
    ASSERT_GT(item, 0) << name;
    ASSERT_TRUE(Testing::SelectItem(Item(CProcesses::IDC_PROCESS), item));
    TickBoxes(mask);
    ASSERT_TRUE(Testing::Click(Item(CProcesses::IDC_SET)));
  }
  uint64_t AffinityOf(const std::string& name) { return machine().processes().FindByName(name)->affinity; }

  std::unique_ptr<CProcesses> page_;
};

TEST_F(ProcessesPageTest, ListsTheProcessesThatOpenAndHidesTheBoxesBeyondTheProcessors) {
  UseBoard(0);  // Core i7-8700K: 12 logical processors
  std::vector<SimProcess> list = Tamber_Sim::SimProcesses::Desktop();
  list.push_back({9001, "EXPLORER.EXE"});
  SimProcess nameless{9002, "hidden.exe"};
  nameless.name_readable = false;
  list.push_back(nameless);
  machine().processes().Set(list);
  Create();

  EXPECT_EQ(ListItems(), (std::vector<std::string>{"<Select process>", "winlogon.exe", "svchost.exe", "Tamber.exe",
                                                   "chrome.exe", "chrome.exe", "Game.exe", "encoder.exe",
                                                   "notepad.exe", "<unknown>"}));
  EXPECT_EQ(Item(CProcesses::IDC_PROCESS).GetCurSel(), 0);
  const Tamber_UI::Control shortcut = Item(CProcesses::IDC_SHORTCUT);
  ASSERT_EQ(shortcut.GetCount(), 9);
  EXPECT_EQ(shortcut.GetLBText(0), "<Select Hotkey>");
  EXPECT_EQ(shortcut.GetLBText(3), "ALT + c");
  EXPECT_EQ(shortcut.GetCurSel(), 0);
  EXPECT_EQ(page_->GetProcessorCount(), 12u);
  for (int k = 0; k < 36; ++k) EXPECT_EQ(Box(k).IsWindowVisible(), k < 12) << "UC" << k;
  EXPECT_TRUE(prompts_.texts().empty());
}

TEST_F(ProcessesPageTest, ChoosingAProcessShowsItsMask) {
  UseBoard(0);
  Create();
  std::vector<SimProcess> list = machine().processes().List();
  for (SimProcess& p : list)
    if (p.name == "Game.exe") p.affinity = 0x0A5;
  machine().processes().Set(list);
  ASSERT_TRUE(Testing::SelectItem(Item(CProcesses::IDC_PROCESS), ItemOf("Game.exe")));
  EXPECT_EQ(Ticked(), 0x0A5u);
  ASSERT_TRUE(Testing::Click(Item(CProcesses::IDC_REFRESH)));
  EXPECT_EQ(Ticked(), 0u) << "a refresh clears the boxes";
}

TEST_F(ProcessesPageTest, SetAppliesTheTickedProcessorsAndStoresTheSlot) {
  UseBoard(0);
  Create();
  SetProcess("Game.exe", 0, 0x00F);
  EXPECT_EQ(AffinityOf("Game.exe"), 0x00Fu);
  for (const auto& slot : page_->GetSlots()) EXPECT_TRUE(slot.name.empty()) << "no slot chosen, none stored";

  // Slot 2 (Alt+B): encoder.exe, then Game.exe in its place: encoder.exe
  // gets all 12 processors back.
  SetProcess("encoder.exe", 2, 0x030);
  EXPECT_EQ(AffinityOf("encoder.exe"), 0x030u);
  EXPECT_EQ(page_->GetSlots()[1].name, "encoder.exe");
  EXPECT_EQ(page_->GetSlots()[1].mask, 0x030u);
  SetProcess("Game.exe", 2, 0x300);
  EXPECT_EQ(AffinityOf("encoder.exe"), 0xFFFu);
  EXPECT_EQ(AffinityOf("Game.exe"), 0x300u);
  EXPECT_EQ(page_->GetSlots()[1].name, "Game.exe");
  // Storing the same process again leaves the others as they are.
  SetProcess("encoder.exe", 0, 0x001);
  SetProcess("Game.exe", 2, 0xC00);
  EXPECT_EQ(AffinityOf("encoder.exe"), 0x001u);
  EXPECT_EQ(AffinityOf("Game.exe"), 0xC00u);
  EXPECT_TRUE(prompts_.texts().empty());
}

TEST_F(ProcessesPageTest, ChoosingAShortcutAppliesItsSlotAtOnce) {
  UseBoard(0);
  Create();
  SetProcess("chrome.exe", 3, 0x006);
  // Both chrome.exe processes back to every processor; the slot applies to
  // the first one only.
  std::vector<SimProcess> list = machine().processes().List();
  for (SimProcess& p : list) p.affinity = 0;
  machine().processes().Set(list);
  ASSERT_TRUE(Testing::SelectItem(Item(CProcesses::IDC_SHORTCUT), 0));
  ASSERT_TRUE(Testing::SelectItem(Item(CProcesses::IDC_SHORTCUT), 3));
  EXPECT_EQ(machine().processes().Find(5012)->affinity, 0x006u);
  EXPECT_EQ(machine().processes().Find(5240)->affinity, 0u);
  EXPECT_EQ(Item(CProcesses::IDC_PROCESS).GetCurSel(), ItemOf("chrome.exe"));
  EXPECT_EQ(Ticked(), 0x006u);
}

TEST_F(ProcessesPageTest, AffinityHotkeysApplyTheirSlot) {
  UseBoard(0);
  Create();
  SetProcess("notepad.exe", 1, 0x081);
  std::vector<SimProcess> list = machine().processes().List();
  for (SimProcess& p : list) p.affinity = 0;
  machine().processes().Set(list);
  const int sets_before = machine().processes().FindByName("notepad.exe")->affinity_sets;

  // Alt+C: slot 2 is empty; Alt+A: slot 0's process, applied (twice: once by
  // the hotkey, once more as the page shows the slot).
  page_->PostMessage(Tamber_GUI::Hotkeys::WM_AFFINITY_HOTKEY, 2);
  Testing::ProcessPostedMessages();
  EXPECT_EQ(AffinityOf("notepad.exe"), 0u);
  page_->PostMessage(Tamber_GUI::Hotkeys::WM_AFFINITY_HOTKEY, 0);
  Testing::ProcessPostedMessages();
  EXPECT_EQ(AffinityOf("notepad.exe"), 0x081u);
  EXPECT_EQ(machine().processes().FindByName("notepad.exe")->affinity_sets, sets_before + 2);
  EXPECT_EQ(Item(CProcesses::IDC_SHORTCUT).GetCurSel(), 1);

  // Its process ended: nothing happens, without a word.
  machine().processes().End(7104);
  page_->OnAffinityHotkey(0);
  page_->OnAffinityHotkey(8);
  EXPECT_TRUE(prompts_.texts().empty());
}

TEST_F(ProcessesPageTest, FailuresAreToldOrPassedOverAsTheyCome) {
  UseBoard(0);
  Create();
  // A mask the process refuses.
  std::vector<SimProcess> list = machine().processes().List();
  for (SimProcess& p : list)
    if (p.name == "svchost.exe") p.refuses_affinity = true;
  machine().processes().Set(list);
  SetProcess("svchost.exe", 4, 0x001);
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Set process affinity error."}));
  EXPECT_TRUE(page_->GetSlots()[3].name.empty()) << "a failed set stores nothing";
  // No box ticked: an empty mask is refused too.
  prompts_.Clear();
  SetProcess("Game.exe", 0, 0);
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Set process affinity error."}));
  // A process that ended after the list was made is passed over silently.
  prompts_.Clear();
  ASSERT_TRUE(Testing::SelectItem(Item(CProcesses::IDC_PROCESS), ItemOf("encoder.exe")));
  machine().processes().End(6320);
  TickBoxes(0x3);
  ASSERT_TRUE(Testing::Click(Item(CProcesses::IDC_SET)));
  EXPECT_TRUE(prompts_.texts().empty());
  // The list cannot be read to its end: said, and what was read is shown.
  machine().processes().FailEnumeration(5);
  ASSERT_TRUE(Testing::Click(Item(CProcesses::IDC_REFRESH)));
  EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{"Enumerate all processes error"}));
  EXPECT_EQ(ListItems(), (std::vector<std::string>{"<Select process>", "winlogon.exe", "svchost.exe"}));
}

TEST_F(ProcessesPageTest, ListsAtMost1024Processes) {
  UseBoard(0);
  std::vector<SimProcess> list;
  for (uint32_t pid = 1; pid <= 1100; ++pid) list.push_back({pid, "worker" + std::to_string(pid) + ".exe"});
  machine().processes().Set(list);
  Create();
  ASSERT_EQ(page_->GetProcesses().size(), 1024u);
  EXPECT_EQ(page_->GetProcesses().back().name, "worker1024.exe");
}

// Slots keep all 64 bits: "Mask%d" the low 32 (as stored before), "MaskHigh%d"
// the high 32; a slot stored without the second value reads as before.
TEST_F(ProcessesPageTest, SlotsRoundTripThroughTheProfileWithAll64Bits) {
  UseBoard(0);
  ASSERT_TRUE(Tamber_UI::WriteProfileString("AffinityProcesses", "Name0", "Game.exe"));
  ASSERT_TRUE(Tamber_UI::WriteProfileInt("AffinityProcesses", "Mask0", static_cast<int>(0x8000000Fu)));
  ASSERT_TRUE(Tamber_UI::WriteProfileInt("AffinityProcesses", "MaskHigh0", 0xA));
  ASSERT_TRUE(Tamber_UI::WriteProfileString("AffinityProcesses", "Name1", "old.exe"));
  ASSERT_TRUE(Tamber_UI::WriteProfileInt("AffinityProcesses", "Mask1", 0x3));
  // An empty slot's stored mask is not read.
  ASSERT_TRUE(Tamber_UI::WriteProfileInt("AffinityProcesses", "Mask2", 0x7));
  {
    CProcesses page(profile_.get());
    EXPECT_EQ(page.GetSlots()[0].mask, 0xA8000000Full);
    EXPECT_EQ(page.GetSlots()[1].mask, 0x3u);
    EXPECT_EQ(page.GetSlots()[2].name, "");
    EXPECT_EQ(page.GetSlots()[2].mask, 0u);
  }
  EXPECT_EQ(Tamber_UI::GetProfileInt("AffinityProcesses", "Mask0", 0), 0x8000000Fu);
  EXPECT_EQ(Tamber_UI::GetProfileInt("AffinityProcesses", "MaskHigh0", 0), 0xAu);
  EXPECT_EQ(Tamber_UI::GetProfileInt("AffinityProcesses", "MaskHigh1", 99), 0u);
  EXPECT_EQ(Tamber_UI::GetProfileString("AffinityProcesses", "Name2", "absent"), "absent");
  CProcesses again(profile_.get());
  EXPECT_EQ(again.GetSlots()[0].mask, 0xA8000000Full);
}

// On 36 logical processors every box takes part, and the mask that gives a
// process all of them back has bits 0 to 35.
TEST_F(ProcessesPageTest, ThirtySixProcessorsUseEveryBox) {
  UseProcessor(Tamber_Sim::CpuPreset::kSkylakeX, Tamber_Sim::CpuPresetOptions{}.WithCores(18));
  Create();
  ASSERT_EQ(page_->GetProcessorCount(), 36u);
  for (int k = 0; k < 36; ++k) EXPECT_TRUE(Box(k).IsWindowVisible()) << k;
  SetProcess("Game.exe", 5, 0xF00000000ull);
  EXPECT_EQ(AffinityOf("Game.exe"), 0xF00000000ull);
  SetProcess("encoder.exe", 5, 0x1);
  EXPECT_EQ(AffinityOf("Game.exe"), 0xFFFFFFFFFull);
}

TEST(ProcessesPageMasks, LowBitsStayDefinedFromSixtyFourOn) {
  struct Case {
    unsigned n;
    uint64_t mask;
  };
  for (const Case& c : {Case{0, 0}, Case{12, 0xFFF}, Case{36, 0xFFFFFFFFFull}, Case{63, 0x7FFFFFFFFFFFFFFFull},
                        Case{64, ~uint64_t{0}}, Case{100, ~uint64_t{0}}})
    EXPECT_EQ(CProcesses::LowBits(c.n), c.mask) << c.n;
}

TEST(ProcessesPageShell, TheDesktopShellIsNeverListed) {
  for (const char* name : {"explorer.exe", "Explorer.EXE", "gnome-shell", "plasmashell", "Xorg", "xwayland"})
    EXPECT_TRUE(CProcesses::IsShellProcess(name)) << name;
  for (const char* name : {"explorer", "explorer.exe2", "gnome-shell-calendar-server", "Tamber.exe", ""})
    EXPECT_FALSE(CProcesses::IsShellProcess(name)) << name;
}

// A real process: a child of this test with four threads, each of which
// must end up with the slot's mask, through "Set" and through the hotkey.
TEST_F(ProcessesPageTest, AppliesASlotToEveryThreadOfARealProcess) {
  auto services = machine_ptr()->MakeServices();
  services->processes = std::make_unique<Tamber_Platform::Linux::Processes>();
  Tamber_Platform::Install(std::move(services));
  UseBoard(0);  // 12 logical processors on the page
  cpu_set_t own;
  CPU_ZERO(&own);
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  const uint64_t usable = Tamber_Platform::Linux::SetToMask(own) & 0xFFF;
  if (__builtin_popcountll(usable) < 2) GTEST_SKIP() << "fewer than two of processors 0 to 11 usable here";
  const uint64_t target = usable & -usable;  // the lowest usable processor alone

  ThreadedChild child(dir_, 3);
  ASSERT_EQ(ThreadMasks(child.pid()).size(), 4u);
  Create();
  SetProcess(child.name(), 1, target);
  EXPECT_TRUE(prompts_.texts().empty());
  EXPECT_EQ(ThreadMasks(child.pid()), std::vector<uint64_t>(4, target));
  EXPECT_EQ(page_->GetSlots()[0].name, child.name());

  // Every thread back to what it had; Alt+A sets the slot's mask again.
  for (pid_t tid : Tamber_Platform::Linux::TasksOf(child.pid())) ASSERT_EQ(sched_setaffinity(tid, sizeof own, &own), 0);
  page_->PostMessage(Tamber_GUI::Hotkeys::WM_AFFINITY_HOTKEY, 0);
  Testing::ProcessPostedMessages();
  EXPECT_EQ(ThreadMasks(child.pid()), std::vector<uint64_t>(4, target));
}

}  // namespace

namespace {

// The delayed "Set" (its controls are hidden, and nothing shows them): the
// delay in seconds, the controls disabled meanwhile, then "Set" once.
TEST_F(ProcessesPageTest, TheDelayedSetRunsOnceAfterItsDelay) {
  UseBoard(0);
  Create();
  Testing::VirtualTimers timers;
  ASSERT_TRUE(Testing::SelectItem(Item(CProcesses::IDC_PROCESS), ItemOf("Game.exe")));
  TickBoxes(0x00C);
  page_->SetDlgItemText(CProcesses::IDC_DELAY, "3");
  page_->OnBnClickedStart();
  EXPECT_FALSE(Item(CProcesses::IDC_DELAY).IsWindowEnabled());
  EXPECT_FALSE(Item(CProcesses::IDC_START).IsWindowEnabled());
  timers.Advance(2999);
  EXPECT_EQ(AffinityOf("Game.exe"), 0u);
  timers.Advance(1);
  EXPECT_EQ(AffinityOf("Game.exe"), 0x00Cu);
  EXPECT_TRUE(Testing::RunningTimers(*page_).empty());
  EXPECT_TRUE(Item(CProcesses::IDC_DELAY).IsWindowEnabled());
  EXPECT_TRUE(Item(CProcesses::IDC_START).IsWindowEnabled());
  EXPECT_EQ(page_->GetDlgItemText(CProcesses::IDC_DELAY), "0");
}

}  // namespace

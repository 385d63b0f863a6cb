/*
 * Lets the user pin a listed process to chosen logical processors through check boxes, and binds
 * named affinity masks to slots that the ALT hotkeys recall. Slots are read from the profile in
 * the constructor and written back in the destructor as low and high 32-bit halves. OnInitDialog
 * makes the page the hotkey receiver and counts processors, which bounds the boxes in use.
 * RefreshProcesses rebuilds the combo list and processes_ together, so combo index s maps to
 * processes_[s - 1]. A delay timer can defer the Set action.
 */
#include "app/processes_page.h"

#include <algorithm>

#include "app/hotkeys/keyboard_hook.h"
#include "app/profile.h"
#include "app/tamber_app.h"
#include "common/text.h"
#include "hardware/cpu/generic_cpu.h"
#include "platform/platform.h"
#include "ui/profile.h"

namespace {

// Null when there is no application; the page then has no profile and its processor count stays 0.
Orlo_Utility::CProfile* AppProfile() {
  CTamberApp* app = AfxGetTamberApp();
  return app ? app->GetProfileManager() : nullptr;
}

// The desktop's shell: Windows' (and Wine's) explorer.exe, and on a Linux
// desktop the shells of the common desktops and the display servers, which
// a narrowed affinity would make the whole desktop feel.
constexpr const char* kShellProcesses[] = {"explorer.exe", "gnome-shell", "plasmashell", "Xorg", "Xwayland"};

// Folds only ASCII A to Z and requires equal lengths, so "Explorer.EXE" matches "explorer.exe"
// while other bytes must match exactly.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Appends the slot number to the base, so Key("Mask", 3) gives "Mask3".
std::string Key(const char* base, int slot) { return Tamber::Text::Format("%s%d", base, slot); }

}  // namespace

CProcesses::CProcesses() : CProcesses(AppProfile()) {}

CProcesses::CProcesses(Orlo_Utility::CProfile* profile) : Dialog(IDD), profile_(profile) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots_[i];
    slot.name = Tamber_UI::GetProfileString(kSection, Key("Name", i));
    // An empty name marks an unused slot, and its mask is not read.
    if (slot.name.empty()) continue;
    const uint64_t low = Tamber_UI::GetProfileInt(kSection, Key("Mask", i), 0);
    const uint64_t high = Tamber_UI::GetProfileInt(kSection, Key("MaskHigh", i), 0);
    // Joins the two stored halves: high 1 and low 3 give bit 32 plus bits 0 and 1.
    slot.mask = high << 32 | low;
  }

  OnCommand(IDC_REFRESH, [this] { RefreshProcesses(); });
  OnCommand(IDC_SET, [this] { OnBnClickedSet(); });
  OnCommand(IDC_START, [this] { OnBnClickedStart(); });
  OnSelChange(IDC_PROCESS, [this] { OnSelchangeProcess(); });
  OnSelChange(IDC_SHORTCUT, [this] { OnSelchangeShortcut(); });
  // The message's WPARAM carries the slot index.
  OnMessage(Tamber_GUI::Hotkeys::WM_AFFINITY_HOTKEY,
            [this](Tamber_UI::WPARAM slot, Tamber_UI::LPARAM) { OnAffinityHotkey(static_cast<unsigned>(slot)); });
  // Only the delay timer is handled; other timer ids are ignored.
  OnTimer([this](unsigned id) {
    if (id == kDelayTimer) OnDelayTimer();
  });
}

CProcesses::~CProcesses() {
  for (int i = 0; i < kSlots; ++i) {
    const Slot& slot = slots_[i];
    if (slot.name.empty()) continue;  // what an earlier run stored stays
    Tamber_UI::WriteProfileString(kSection, Key("Name", i), slot.name);
    // The mask is stored as two 32-bit halves, each written as an int bit pattern.
    Tamber_UI::WriteProfileInt(kSection, Key("Mask", i), static_cast<int>(static_cast<uint32_t>(slot.mask)));
    Tamber_UI::WriteProfileInt(kSection, Key("MaskHigh", i), static_cast<int>(static_cast<uint32_t>(slot.mask >> 32)));
  }
  // Clears the hotkey receiver that OnInitDialog set, so hotkeys stop reaching this page.
  Tamber_GUI::Hotkeys::SetProcessesPage({});
}

// Shifting by 64 is undefined, so n of 64 or more returns all ones; n = 6 gives 0x3F.
uint64_t CProcesses::LowBits(unsigned n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// Shell processes are kept out of the list so that their affinity cannot be narrowed here.
bool CProcesses::IsShellProcess(const std::string& name) {
  return std::any_of(std::begin(kShellProcesses), std::end(kShellProcesses),
                     [&name](const char* shell) { return EqualsIgnoringAsciiCase(name, shell); });
}

void CProcesses::DoDataExchange(Tamber_UI::DataExchange& dx) { Tamber_UI::DDX_Text(dx, IDC_DELAY, delay_); }

bool CProcesses::OnInitDialog() {
  Dialog::OnInitDialog();
  // The page receives the affinity hotkeys from now on.
  Tamber_GUI::Hotkeys::SetProcessesPage(GetSafeHandle());

  Tamber_UI::Control shortcut = GetDlgItem(IDC_SHORTCUT);
  shortcut.AddString("<Select Hotkey>");
  for (char letter = 'a'; letter <= 'h'; ++letter) shortcut.AddString(Tamber::Text::Format("ALT + %c", letter));
  shortcut.SetCurSel(0);

  // The logical processors: cores times the threads of the first core.
  processor_count_ = 0;
  if (profile_) {
    if (auto* cpu = dynamic_cast<Tamber_Hardware_CPU::GenericCPU*>(profile_->GetProcessor())) {
      const auto& cores = cpu->GetCores();
      const size_t threads = cores.empty() ? 0 : cores.front().size();
      // For example, 8 cores with 2 threads on the first core give 16. A negative core count
      // counts as 0, and without a GenericCPU the count stays 0.
      processor_count_ = static_cast<unsigned>(std::max<int32_t>(cpu->GetCoreCount(), 0) * threads);
    }
  }
  RefreshProcesses();
  // Hides the boxes past the processor count; UsedBoxes caps the count at kBoxes.
  for (int k = static_cast<int>(UsedBoxes()); k < kBoxes; ++k) GetDlgItem(IDC_FIRST_BOX + k).ShowWindow(Tamber_UI::SW_HIDE);
  return true;
}

unsigned CProcesses::UsedBoxes() const { return std::min<unsigned>(processor_count_, kBoxes); }

void CProcesses::SetBoxes(uint64_t mask) {
  // Mask bits at or above UsedBoxes are not shown.
  for (unsigned k = 0; k < UsedBoxes(); ++k)
    GetDlgItem(IDC_FIRST_BOX + static_cast<int>(k)).SetCheck((mask >> k & 1) ? Tamber_UI::BST_CHECKED : Tamber_UI::BST_UNCHECKED);
}

uint64_t CProcesses::MaskFromBoxes() const {
  uint64_t mask = 0;
  for (unsigned k = 0; k < UsedBoxes(); ++k)
    if (GetDlgItem(IDC_FIRST_BOX + static_cast<int>(k)).GetCheck() == Tamber_UI::BST_CHECKED) mask |= uint64_t{1} << k;
  return mask;
}

int CProcesses::FindProcess(const std::string& name) const {
  for (size_t i = 0; i < processes_.size(); ++i)
    if (processes_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool CProcesses::ApplyMask(uint32_t pid, uint64_t mask) {
  using Result = Tamber_Platform::IProcesses::SetResult;
  Tamber_Platform::IProcesses* system = Tamber_Platform::Processes();
  // With no platform the result is kNotOpened, so the call fails silently.
  const Result result = system ? system->SetAffinity(pid, mask) : Result::kNotOpened;
  // A process that cannot be opened is passed over without a word.
  if (result == Result::kRefused) MessageBox("Set process affinity error.");
  return result == Result::kSet;
}

void CProcesses::RefreshProcesses() {
  Tamber_UI::Control list = GetDlgItem(IDC_PROCESS);
  list.ResetContent();
  list.AddString("<Select process>");
  list.SetCurSel(0);
  processes_.clear();

  Tamber_Platform::IProcesses* system = Tamber_Platform::Processes();
  std::vector<uint32_t> ids;
  // Enumeration failure shows an error, but the list is still built from whatever ids holds.
  if (!system || !system->Enumerate(ids, kMaxProcesses)) MessageBox("Enumerate all processes error");
  if (system) {
    for (uint32_t pid : ids) {
      // Process id 0 is skipped.
      if (pid == 0) continue;
      // A process that cannot be opened is left out without a word; one that
      // opens but whose name cannot be read is "<unknown>".
      std::optional<std::string> name = system->ImageName(pid);
      if (!name) continue;
      if (name->empty()) *name = kUnknownName;
      if (IsShellProcess(*name)) continue;
      processes_.push_back({pid, *name});
      list.AddString(*name);
    }
  }
  // No process is selected after a rebuild, so all boxes are cleared.
  SetBoxes(0);
}

void CProcesses::OnSelchangeProcess() {
  const int s = GetDlgItem(IDC_PROCESS).GetCurSel();
  // Index 0 is the placeholder, and -1 means nothing is selected; both are rejected.
  if (s < 1 || s > static_cast<int>(processes_.size())) return;
  Tamber_Platform::IProcesses* system = Tamber_Platform::Processes();
  if (!system) return;
  if (const std::optional<uint64_t> mask = system->GetAffinity(processes_[s - 1].pid)) SetBoxes(*mask);
}

void CProcesses::OnBnClickedSet() {
  const int s = GetDlgItem(IDC_PROCESS).GetCurSel();
  if (s < 1 || s > static_cast<int>(processes_.size())) return;
  const Process process = processes_[s - 1];
  const uint64_t mask = MaskFromBoxes();
  // If the affinity cannot be set, the hotkey slot is left unchanged.
  if (!ApplyMask(process.pid, mask)) return;

  const int h = GetDlgItem(IDC_SHORTCUT).GetCurSel();
  // Entry h maps to slot h - 1; "<Select Hotkey>" (0) sets the affinity without binding it.
  if (h < 1 || h > kSlots) return;
  Slot& slot = slots_[h - 1];
  // The process the slot held before gets every processor back.
  if (!slot.name.empty() && slot.name != process.name) {
    const int previous = FindProcess(slot.name);
    // LowBits gives every processor back, for example 0xFFFF for 16 processors; a previous process
    // that is no longer listed is left as it is.
    if (previous >= 0) ApplyMask(processes_[previous].pid, LowBits(processor_count_));
  }
  slot = {process.name, mask};
}

void CProcesses::OnSelchangeShortcut() {
  const int h = GetDlgItem(IDC_SHORTCUT).GetCurSel();
  if (h < 1 || h > kSlots) return;
  // Refreshing first keeps the process ids current; the slot's process is then selected and set
  // again through OnBnClickedSet.
  RefreshProcesses();
  const Slot slot = slots_[h - 1];
  if (slot.name.empty()) return;
  const int index = FindProcess(slot.name);
  if (index < 0) return;
  GetDlgItem(IDC_PROCESS).SetCurSel(index + 1);
  SetBoxes(slot.mask);
  OnBnClickedSet();
}

void CProcesses::OnAffinityHotkey(unsigned i) {
  if (i >= kSlots || slots_[i].name.empty()) return;
  RefreshProcesses();
  const int index = FindProcess(slots_[i].name);
  if (index < 0) return;
  // Applies the mask at once; OnSelchangeShortcut then refreshes again, shows the slot on the page
  // and sets the mask a second time.
  ApplyMask(processes_[index].pid, slots_[i].mask);
  GetDlgItem(IDC_SHORTCUT).SetCurSel(static_cast<int>(i) + 1);
  OnSelchangeShortcut();
}

void CProcesses::OnBnClickedStart() {
  if (!UpdateData(true)) return;
  // Whole seconds, up to what a 32-bit millisecond period holds.
  const unsigned seconds = static_cast<unsigned>(std::clamp(delay_, 0, 4294967));
  GetDlgItem(IDC_DELAY).EnableWindow(false);
  GetDlgItem(IDC_START).EnableWindow(false);
  SetTimer(kDelayTimer, seconds * 1000);
}

void CProcesses::OnDelayTimer() {
  OnBnClickedSet();
  // The timer runs once: it is killed after the first Set.
  KillTimer(kDelayTimer);
  GetDlgItem(IDC_DELAY).EnableWindow(true);
  GetDlgItem(IDC_START).EnableWindow(true);
  delay_ = 0;
  // Writes the zeroed delay back to the edit box.
  UpdateData(false);
}

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace Orlo_Utility {
class CProfile;
}

// The "Processes" page (template 208): sets the processor affinity of a
// running process, and keeps eight affinity slots (a process name with a
// mask) that Alt+A to Alt+H apply again. Choosing a slot in "Shortcut"
// applies it at once; "Set" applies the ticked processors to the chosen
// process and, with a slot chosen, stores it there.
//
// The slots live in the application's profile, section "AffinityProcesses":
// "Name%d", "Mask%d" (the low 32 bits of the mask, as ever) and
// "MaskHigh%d" (the high 32 bits, for processors 32 to 63).
class CProcesses : public Tamber_UI::Dialog {
 public:
  static constexpr int IDD = 208;
  static constexpr int kSlots = 8;
  static constexpr size_t kMaxProcesses = 1024;
  static constexpr int kBoxes = 36;
  static constexpr int IDC_SHORTCUT = 2101;
  static constexpr int IDC_PROCESS = 2102;
  static constexpr int IDC_REFRESH = 2103;
  static constexpr int IDC_SET = 2104;
  static constexpr int IDC_DELAY = 2105;
  static constexpr int IDC_START = 2106;
  static constexpr int IDC_FIRST_BOX = 2110;
  static constexpr unsigned kDelayTimer = 1;

  static constexpr const char* kSection = "AffinityProcesses";
  static constexpr const char* kUnknownName = "<unknown>";

  struct Slot {
    std::string name;  // empty: the slot holds nothing
    uint64_t mask = 0;
  };
  struct Process {
    uint32_t pid = 0;
    std::string name;
  };

  // Reads the slots; the processor comes from the application's profile
  // manager.
  CProcesses();
  explicit CProcesses(Orlo_Utility::CProfile* profile);
  // Writes back every slot that holds a name.
  ~CProcesses() override;

  // The handlers.
  void RefreshProcesses();
  void OnSelchangeProcess();
  void OnBnClickedSet();
  void OnSelchangeShortcut();
  void OnAffinityHotkey(unsigned slot);
  void OnBnClickedStart();
  void OnDelayTimer();

  const std::array<Slot, kSlots>& GetSlots() const { return slots_; }
  const std::vector<Process>& GetProcesses() const { return processes_; }
  // The logical processors of the CPU hardware (0 without one).
  unsigned GetProcessorCount() const { return processor_count_; }

  // The mask with the n low bits set (every bit from 64 on).
  static uint64_t LowBits(unsigned n);
  // The desktop's shell processes are never listed: their names, compared
  // without regard to ASCII case.
  static bool IsShellProcess(const std::string& name);

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  // Boxes 0 to min(n, 36) - 1.
  unsigned UsedBoxes() const;
  void SetBoxes(uint64_t mask);
  uint64_t MaskFromBoxes() const;
  // The first listed process with this name (exact comparison), or -1.
  int FindProcess(const std::string& name) const;
  // Sets a process's mask; "Set process affinity error." when the mask is
  // refused, nothing when the process cannot be opened. True when set.
  bool ApplyMask(uint32_t pid, uint64_t mask);

  Orlo_Utility::CProfile* profile_;
  std::array<Slot, kSlots> slots_;
  std::vector<Process> processes_;
  unsigned processor_count_ = 0;
  int delay_ = 0;
};

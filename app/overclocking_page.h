#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/subject.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/types.h"
#include "ui/dialog.h"
#include "ui/tooltip.h"

namespace Tamber_Hardware {
class ISensor;
}
namespace Tamber_Hardware_Mainboard {
class Mainboard;
}
namespace Tamber_Hardware_Memory {
class IMemory;
}
namespace Orlo_Utility {
class CProfile;
}

// The "Overclocking" page (template 206): the current processor, base,
// memory and PCI-Express clocks once a second, and the user's choice of base
// clock, per-core turbo ratios, ring (mesh) ratio and turbo, applied in one
// step. As a profile observer it applies a loaded profile, applies what it
// shows before a profile is saved or after a resume, and shows its stored
// values again before a suspend.
class COverclocking : public Tamber_UI::Dialog, public Orlo_Utility::IObserver {
 public:
  static constexpr int IDD = 206;
  static constexpr unsigned kTimer = 1;
  static constexpr unsigned kPeriodMs = 1000;

  static constexpr int kRows = 19;  // ratio rows of the template
  static constexpr int IDC_CURRENT_CPU = 1705, IDC_SELECTION_CPU = 1706;
  static constexpr int IDC_CURRENT_BCLK = 1707, IDC_SELECTION_BCLK = 1708;
  static constexpr int IDC_CURRENT_RAM = 1709, IDC_SELECTION_RAM = 1710;
  static constexpr int IDC_CURRENT_PCIE = 1711, IDC_SELECTION_PCIE = 1712;
  static constexpr int IDC_PCIE_LABEL = 1704;
  static constexpr int IDC_BCLK_SLIDER = 1791, IDC_PCIE_SLIDER = 1792;
  static constexpr int IDC_BCLK_DOWN = 1841, IDC_PCIE_DOWN = 1842;
  static constexpr int IDC_BCLK_UP = 1891, IDC_PCIE_UP = 1892;
  static constexpr int IDC_TURBO = 1941, IDC_RESTORE = 1942, IDC_APPLY = 1943;
  static constexpr int RowLabel(int row) { return 1721 + row; }
  static constexpr int RowText(int row) { return 1751 + row; }
  static constexpr int RowSlider(int row) { return 1801 + row; }
  static constexpr int RowDown(int row) { return 1851 + row; }
  static constexpr int RowUp(int row) { return 1901 + row; }

  // The values Apply writes as the current and power limits, every time:
  // the largest the registers hold.
  static constexpr uint32_t kCurrentLimitMilliamperes = 1023875;
  static constexpr uint32_t kPowerLimitWatts = 4095;
  // The ring ratio is tried this often, with this pause after each failure.
  static constexpr int kRingAttempts = 10;
  static constexpr uint32_t kRingRetryMs = 500;

  // Attaches to the application's profile manager.
  COverclocking();
  // Attaches to `profile` (not owned; may be null: then the page has no
  // hardware and shows nothing).
  explicit COverclocking(Orlo_Utility::CProfile* profile);
  // Detaches.
  ~COverclocking() override;

  // IObserver.
  void OnProfileLoaded() override;
  void OnApply() override { OnBnClickedApply(); }
  void OnSuspend() override;

  // The handlers, as the messages reach them.
  void OnHScroll(const Tamber_UI::Control& slider);
  void OnBnClickedApply();
  void OnBnClickedRestore();
  void OnBnClickedTurboMode();
  void OnDecrement(int id);
  void OnIncrement(int id);
  void OnTimer(unsigned id);
  void OnActivate(int state);

  // Keeps the rows consistent after row `row`'s slider moved to `value`.
  void PropagateRatio(int row, const Tamber_UI::Control& slider, int value);

  // What the page holds (its fields, as the last exchange left them).
  int GetCoreRows() const { return core_rows_; }
  bool HasRingRow() const { return ring_present_ != 0; }
  int GetBclkPosition() const { return bclk_position_; }
  int GetPciePosition() const { return pcie_position_; }
  int GetRatioPosition(int row) const { return ratio_positions_.at(static_cast<size_t>(row)); }
  int GetTurboCheck() const { return turbo_check_; }
  bool HasIndependentRows() const { return independent_rows_ != 0; }
  const Tamber_Hardware_CPU::TurboGroups& GetTurboGroups() const { return groups_; }
  const Tamber_Hardware_Memory::IMemory* GetMemoryReader() const { return memory_.get(); }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  bool AllCoreMode() const;
  bool IsSkylakeX() const;
  bool IsLockedBoard() const;  // boards 2 and 6: nothing here can be changed
  bool HasPcieClock() const;
  float StrapRatio() const;
  // The slider of a "<" or ">" button; an empty handle for none.
  Tamber_UI::Control SliderOfButton(int id, int first_button) const;
  int RowOfSlider(int id) const;  // -1 for the clock sliders
  void SetRow(int row, int value);  // slider and "x %d" text
  void SetItemTextF(int id, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void ShowBclkSelection(int position, const char* format);
  void EnableRatioRows(bool enable);
  void EnableBclkControls(bool enable);
  void ChooseMemoryReader();
  void ApplySelection();
  void RefreshReadings();

  Orlo_Utility::CProfile* profile_;
  const std::vector<Tamber_Hardware::ISensor*>* cpu_sensors_ = nullptr;
  unsigned timer_ = 0;
  Tamber_Hardware_CPU::GenericCPU* cpu_ = nullptr;
  int ring_present_ = 0;
  int core_rows_ = 0;   // rows of cores (the processor's core count, at most 19)
  int core_count_ = 0;  // the processor's core count
  Tamber_Hardware_Mainboard::Mainboard* mainboard_ = nullptr;
  std::unique_ptr<Tamber_UI::ToolTip> tooltip_;
  std::unique_ptr<Tamber_Hardware_Memory::IMemory> memory_;
  Tamber_UI::Control apply_button_;
  Tamber_Hardware::BoardModel board_ = Tamber_Hardware::kBoardNotRecognised;
  Tamber_Hardware_CPU::Microarchitecture architecture_ = Tamber_Hardware_CPU::kUnknown;

  // The base clock in 10 kHz. Applied only once it came from a reading, a
  // profile or the user ("known"); a position that is none of these is the
  // slider's clamp of nothing.
  Tamber_UI::Control bclk_slider_;
  int bclk_position_ = 0;
  std::string bclk_text_;
  bool bclk_range_ = false;
  bool bclk_known_ = false;
  bool bclk_moved_ = false;  // the user moved it since the values were stored
  // The PCI-Express clock in 10 kHz, applied only when it came from a clock
  // actually set.
  Tamber_UI::Control pcie_slider_;
  int pcie_position_ = 0;
  std::string pcie_text_;
  bool pcie_known_ = false;

  std::array<Tamber_UI::Control, kRows> ratio_sliders_;
  std::array<int, kRows> ratio_positions_{};
  std::array<std::string, kRows> ratio_texts_;
  Tamber_Hardware_CPU::TurboGroups groups_;
  int independent_rows_ = 0;
  int turbo_check_ = 0;
};

/*
 * Drives the overclocking page: a base-clock slider, a PCI-Express (or mesh) clock slider, one
 * ratio row per core plus a ring row, and a turbo box. OnInitDialog reads cached values from the
 * mainboard and processor into the members, and each row edit keeps the rows consistent through
 * PropagateRatio. Apply writes clocks, ratios, turbo and limits back. OnProfileLoaded reloads the
 * saved values and applies them at once. While active, a one-second timer refreshes the current
 * clocks, using the Memory page's DRAM clock helpers for the memory clock.
 */
#include "app/overclocking_page.h"

#include <algorithm>
#include <cstdarg>
#include <optional>

#include "app/memory_page.h"
#include "app/profile.h"
#include "app/tamber_app.h"
#include "board/mainboard/mainboard.h"
#include "board/memory/imemory.h"
#include "board/memory/z170_memory.h"
#include "board/memory/zq33_memory.h"
#include "common/text.h"
#include "hardware/clock/iclock.h"
#include "hardware/cpu/turbo_groups.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/isensor.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

using Tamber_Hardware::ValueSource;
using Tamber_Hardware_CPU::kFreeGroup;
using Tamber_UI::Control;

namespace {

// Down buttons run from 1841 and up buttons from 1891: the base clock first, the PCI-Express clock
// next, then row r at 10 + r.
constexpr int kFirstDownButton = 1841, kLastDownButton = 1869;
constexpr int kFirstUpButton = 1891, kLastUpButton = 1919;
constexpr int kButtonRowOffset = 10;  // row buttons start 10 ids after the clock buttons

constexpr uint32_t kMsrTurboGroupCounts = 0x1AE;
constexpr uint32_t kMsrUncoreRatio = 0x620;

// Texts are cut to 259 characters before they reach a control.
constexpr uint32_t kTextBuffer = 260;  // characters a formatted control text may hold

bool Between(int value, int first, int last) { return value >= first && value <= last; }

}  // namespace

COverclocking::COverclocking()
    : COverclocking(AfxGetTamberApp() ? AfxGetTamberApp()->GetProfileManager() : nullptr) {}

COverclocking::COverclocking(Orlo_Utility::CProfile* profile) : Dialog(IDD), profile_(profile) {
  // Every turbo group starts free, the same state ApplySelection resets to.
  for (auto& group : groups_) group = {kFreeGroup, kFreeGroup};
  OnScroll([this](Control slider) { OnHScroll(slider); });
  OnCommand(IDC_APPLY, [this] { OnBnClickedApply(); });
  OnCommand(IDC_RESTORE, [this] { OnBnClickedRestore(); });
  OnCommand(IDC_TURBO, [this] { OnBnClickedTurboMode(); });
  OnCommandRange(kFirstDownButton, kLastDownButton, [this](int id) { OnDecrement(id); });
  OnCommandRange(kFirstUpButton, kLastUpButton, [this](int id) { OnIncrement(id); });
  Dialog::OnTimer([this](unsigned id) { OnTimer(id); });
  Dialog::OnActivate([this](int state) { OnActivate(state); });
  OnCtlColor([](Tamber_UI::CtlColor& color) {
    // The reading and selection texts, the id range from IDC_CURRENT_CPU to IDC_SELECTION_PCIE,
    // are drawn in blue.
    if (color.kind == Tamber_UI::CTLCOLOR_STATIC && Between(color.id, IDC_CURRENT_CPU, IDC_SELECTION_PCIE))
      color.SetTextColor(Tamber_UI::RGB(0, 0, 255));
  });
  // Attached so the profile manager can reach the page; detached in the destructor.
  if (profile_) profile_->Attach(this);
}

COverclocking::~COverclocking() {
  // The tooltip is dropped before the page detaches from the profile, then the memory reader.
  tooltip_.reset();
  if (profile_) profile_->Detach(this);
  memory_.reset();
}

// --- What the processor and the board are -------------------------------------

bool COverclocking::AllCoreMode() const { return cpu_ && cpu_->IsOrloTamberRatioAvailable() == 1; }
bool COverclocking::IsSkylakeX() const { return architecture_ == Tamber_Hardware_CPU::kSkylakeX; }
// Boards 2 and 6 get every control disabled and only show values.
bool COverclocking::IsLockedBoard() const { return board_ == 2 || board_ == 6; }
bool COverclocking::HasPcieClock() const { return Between(board_, 7, 10) || Between(board_, 18, 29); }

float COverclocking::StrapRatio() const {
  Tamber_ICCS::IClock* clock = mainboard_ ? mainboard_->GetClock() : nullptr;
  // Without a mainboard or clock generator the strap counts as 1, so positions show as plain MHz.
  return clock ? clock->GetStrapRatio() : 1.0f;
}

// --- Controls ------------------------------------------------------------------

void COverclocking::SetItemTextF(int id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Tamber::Text::FormatV(format, args);
  va_end(args);
  if (text.size() >= kTextBuffer) text.resize(kTextBuffer - 1);
  SetDlgItemText(id, text);
}

// Moves the slider and its text together; the member positions are only updated by
// UpdateData(true).
void COverclocking::SetRow(int row, int value) {
  ratio_sliders_[static_cast<size_t>(row)].SetPos(value);
  SetItemTextF(RowText(row), "x %d", value);
}

void COverclocking::ShowBclkSelection(int position, const char* format) {
  // Positions are in 10 kHz units: position 10000 with a strap of 1.0 shows 100.00 MHz, and with a
  // strap of 1.25 shows 125.00.
  const float mhz = static_cast<float>(position) * StrapRatio() / 100.0f;
  bclk_text_ = Tamber::Text::Format(format, static_cast<double>(mhz));
}

void COverclocking::EnableRatioRows(bool enable) {
  // A processor without turbo and the boards whose ratios are fixed keep
  // their rows disabled whatever the check says.
  const bool on = enable && cpu_ && cpu_->IsTurboAvailable() && !IsLockedBoard();
  for (int row = 0; row < kRows; ++row)
    for (int id : {RowSlider(row), RowDown(row), RowUp(row)}) GetDlgItem(id).EnableWindow(on);
}

void COverclocking::EnableBclkControls(bool enable) {
  for (int id : {IDC_BCLK_SLIDER, IDC_BCLK_DOWN, IDC_BCLK_UP}) GetDlgItem(id).EnableWindow(enable);
}

void COverclocking::DoDataExchange(Tamber_UI::DataExchange& dx) {
  Tamber_UI::DDX_Slider(dx, IDC_BCLK_SLIDER, bclk_position_);
  Tamber_UI::DDX_Text(dx, IDC_SELECTION_BCLK, bclk_text_);
  Tamber_UI::DDX_Slider(dx, IDC_PCIE_SLIDER, pcie_position_);
  Tamber_UI::DDX_Text(dx, IDC_SELECTION_PCIE, pcie_text_);
  for (int row = 0; row < kRows; ++row) {
    Tamber_UI::DDX_Slider(dx, RowSlider(row), ratio_positions_[static_cast<size_t>(row)]);
    Tamber_UI::DDX_Text(dx, RowText(row), ratio_texts_[static_cast<size_t>(row)]);
  }
  Tamber_UI::DDX_Check(dx, IDC_TURBO, turbo_check_);
  // Only when values go to the controls does the turbo check decide the rows' state.
  if (!dx.IsSaving()) EnableRatioRows(turbo_check_ != 0);
}

// --- Initialisation ------------------------------------------------------------

bool COverclocking::OnInitDialog() {
  Dialog::OnInitDialog();
  apply_button_ = GetDlgItem(IDC_APPLY);
  bclk_slider_ = GetDlgItem(IDC_BCLK_SLIDER);
  pcie_slider_ = GetDlgItem(IDC_PCIE_SLIDER);
  for (int row = 0; row < kRows; ++row) ratio_sliders_[static_cast<size_t>(row)] = GetDlgItem(RowSlider(row));

  // 1. The hardware.
  if (profile_) {
    mainboard_ = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(profile_->GetMainboard());
    cpu_ = dynamic_cast<Tamber_Hardware_CPU::GenericCPU*>(profile_->GetProcessor());
  }
  if (mainboard_) board_ = mainboard_->GetBoardModel();
  if (cpu_) {
    architecture_ = cpu_->GetMicroarchitecture();
    cpu_sensors_ = &cpu_->GetSensors();
    core_count_ = std::max(cpu_->GetCoreCount(), 0);
  }

  // 2. The base clock: shown only when it was read or set, and only where
  // the board has a range for it.
  uint32_t minimum = 0, maximum = 0;
  // The range comes back in Hz, like GetBclk, and is divided by 10000 to get slider units.
  bclk_range_ = mainboard_ && mainboard_->GetClock() && mainboard_->GetBclkRange(&minimum, &maximum);
  if (bclk_range_) {
    // The cached value is shown; a 0 leaves the selection text empty and the clock unwritten by
    // Apply.
    bclk_position_ = static_cast<int>(mainboard_->GetBclk(ValueSource::Cached) / 10000);
    bclk_known_ = bclk_position_ != 0;
    if (bclk_known_) ShowBclkSelection(bclk_position_, "%.2f");
    bclk_slider_.SetRange(static_cast<int>(minimum / 10000), static_cast<int>(maximum / 10000));
    // A page of 100 units is 1 MHz; a line of 10 is 0.1 MHz, the same step as the buttons.
    bclk_slider_.SetPageSize(100);
    bclk_slider_.SetLineSize(10);
  }

  // 3. The tooltip of the base clock's controls.
  tooltip_ = std::make_unique<Tamber_UI::ToolTip>();
  tooltip_->Create(*this);
  const std::string tip = Tamber_Resources::LoadString(Tamber_Resources::IDS_BCLK_TIP);
  for (int id : {IDC_BCLK_SLIDER, IDC_BCLK_DOWN, IDC_BCLK_UP}) tooltip_->AddTool(GetDlgItem(id), tip);
  tooltip_->Activate(true);

  // 4. The PCI-Express clock, from the value last set.
  if (HasPcieClock() && mainboard_ && mainboard_->GetClock()) {
    // The last value set, not a reading; 0 means never set, and Apply then leaves the PCI-Express
    // clock alone.
    pcie_position_ = static_cast<int>(mainboard_->GetLastPcieClock() / 10000);
    pcie_known_ = pcie_position_ != 0;
    Tamber_ICCS::ClockRange range;
    if (mainboard_->GetClock()->GetRange(Tamber_ICCS::kUsagePciExpress, &range) == Tamber_ICCS::kClockOk) {
      pcie_slider_.SetRange(static_cast<int>(range.minimum / 10000), static_cast<int>(range.maximum / 10000));
    } else if (bclk_range_) {
      pcie_slider_.SetRange(static_cast<int>(minimum / 10000), static_cast<int>(maximum / 10000));
    }
    pcie_slider_.SetPageSize(10);
    pcie_slider_.SetLineSize(1);
  }

  // 5. The uncore of Skylake-X on board 7 is the mesh.
  if (board_ == 7 && IsSkylakeX()) SetDlgItemText(IDC_PCIE_LABEL, "MESH");

  // 6. Turbo: on boards 2 and 6 the box stays disabled, but it shows the
  // processor's state, so that an apply leaves turbo as it is.
  Control turbo = GetDlgItem(IDC_TURBO);
  if (cpu_) {
    if (!IsLockedBoard()) turbo.EnableWindow(cpu_->IsTurboAvailable() != 0);
    // Cached state, so Apply writes back what the processor already had unless the box is changed.
    turbo_check_ = static_cast<int>(cpu_->GetTurboMode(ValueSource::Cached));
  }

  // 7. A row per core, within the template's rows.
  core_rows_ = std::min(core_count_, kRows);
  // The preset limits stand when there is no processor; GetRatioLimits may narrow them.
  uint32_t low = Tamber_Hardware_CPU::GenericCPU::kPresetRatioMinimum;
  uint32_t high = Tamber_Hardware_CPU::GenericCPU::kPresetRatioMaximum, one_core = 0;
  if (cpu_) cpu_->GetRatioLimits(&low, &high, &one_core);
  // Clamps into the slider's range. A missing ratio (0) becomes `low`, and a ratio of 60 with a
  // top of 50 becomes 50.
  auto clamp = [&](int64_t ratio) {
    return static_cast<int>(std::clamp<int64_t>(ratio, static_cast<int64_t>(low), static_cast<int64_t>(high)));
  };
  const bool turbo_available = cpu_ && cpu_->IsTurboAvailable() != 0;
  auto prepare_row = [&](int row, int position) {
    Control& slider = ratio_sliders_[static_cast<size_t>(row)];
    slider.SetRange(static_cast<int>(low), static_cast<int>(high));
    slider.SetPageSize(5);
    slider.SetLineSize(1);
    ratio_positions_[static_cast<size_t>(row)] = position;
  };
  if (cpu_) {
    const std::vector<int32_t>& ratios = cpu_->GetCoreRatios(ValueSource::Cached);
    // In all-core mode every row shows the one shared ratio instead of the per-core list.
    const uint32_t all_core = AllCoreMode() ? cpu_->GetOrloTamberRatio(ValueSource::Cached) : 0;
    for (int i = 0; i < core_rows_; ++i) {
      const int64_t ratio = AllCoreMode() ? int64_t{all_core}
                                          : (static_cast<size_t>(i) < ratios.size() ? ratios[static_cast<size_t>(i)] : 0);
      const int position = clamp(ratio);
      prepare_row(i, position);
      ratio_texts_[static_cast<size_t>(i)] = Tamber::Text::Format("x %d", position);
    }
  }

  // 8. The ring (mesh) row after the cores, when the template has room.
  int rows_used = core_rows_;
  // The ring row is the row after the last core, so it needs a free row and a ring ratio other
  // than 0.
  if (cpu_ && core_rows_ < kRows) {
    const uint32_t ring = cpu_->GetRingRatio(ValueSource::Cached);
    if (ring != 0) {
      SetDlgItemText(RowLabel(core_rows_), turbo_check_ != 0 && IsSkylakeX() ? "MESH" : "RING");
      ratio_texts_[static_cast<size_t>(core_rows_)] = Tamber::Text::Format("x %u", ring);
      prepare_row(core_rows_, clamp(ring));
      ring_present_ = 1;
      rows_used = core_rows_ + 1;
    }
  }

  // 9. The rows nobody uses.
  for (int row = rows_used; row < kRows; ++row)
    for (int id : {RowLabel(row), RowText(row), RowSlider(row), RowDown(row), RowUp(row)})
      GetDlgItem(id).ShowWindow(Tamber_UI::SW_HIDE);

  // 10. The memory reader.
  ChooseMemoryReader();

  // 11. Values to controls.
  UpdateData(false);
  // Rows without turbo stay disabled after the load, even though the turbo box may be checked.
  if (!turbo_available)
    for (int row = 0; row < rows_used; ++row)
      for (int id : {RowSlider(row), RowDown(row), RowUp(row)}) GetDlgItem(id).EnableWindow(false);

  // 12. Skylake-X: board 10 keeps its base clock; cores whose limits are set
  // one by one do not pull each other.
  if (IsSkylakeX()) {
    if (board_ == 10) EnableBclkControls(false);
    uint32_t eax = 0, edx = 0;
    // When MSR 0x1AE reads all zeros, the rows move independently: PropagateRatio then leaves the
    // other cores alone.
    if (Ring0::IsOpen() && Ring0::ReadMsr(kMsrTurboGroupCounts, &eax, &edx) && eax == 0 && edx == 0)
      independent_rows_ = 1;
  }
  // A base clock without a range cannot be chosen.
  if (!bclk_range_) EnableBclkControls(false);

  // 13. Boards 2 and 6 change nothing here.
  if (IsLockedBoard()) {
    EnableBclkControls(false);
    // `<=` includes the ring row at index core_rows_.
    for (int row = 0; row <= core_rows_ && row < kRows; ++row)
      for (int id : {RowSlider(row), RowDown(row), RowUp(row)}) GetDlgItem(id).EnableWindow(false);
    GetDlgItem(IDC_RESTORE).EnableWindow(false);
  }
  apply_button_.EnableWindow(false);
  return true;
}

void COverclocking::ChooseMemoryReader() {
  using Tamber_Hardware_Memory::Z170Memory;
  using Tamber_Hardware_Memory::Zq33Memory;
  if (!mainboard_) return;
  // Boards 0–6 and 11–17 use Z170Memory, 18–22 Zq33Memory, and 7–10 depend on the architecture.
  // Every other board, or 7–10 with another architecture, has no reader, and RefreshReadings falls
  // back to MCHBAR.
  if (Between(board_, 0, 6) || Between(board_, 11, 17)) {
    memory_ = std::make_unique<Z170Memory>();
  } else if (Between(board_, 7, 10)) {
    if (architecture_ == Tamber_Hardware_CPU::kSkylakeX) memory_ = std::make_unique<Zq33Memory>();
    if (architecture_ == Tamber_Hardware_CPU::kKabyLakeX) memory_ = std::make_unique<Z170Memory>();
  } else if (Between(board_, 18, 22)) {
    memory_ = std::make_unique<Zq33Memory>();
  }
}

// --- The user's changes ----------------------------------------------------------

int COverclocking::RowOfSlider(int id) const { return Between(id, RowSlider(0), RowSlider(kRows - 1)) ? id - RowSlider(0) : -1; }

void COverclocking::OnHScroll(const Control& slider) {
  const int id = slider.GetDlgCtrlID();
  const int p = slider.GetPos();
  if (id == IDC_BCLK_SLIDER) {
    // Marks the base clock as chosen, so Apply writes it even if it was 0 at load.
    bclk_moved_ = true;
    SetItemTextF(IDC_SELECTION_BCLK, "%.2f", static_cast<double>(static_cast<float>(p) * StrapRatio() / 100.0f));
  } else if (id == IDC_PCIE_SLIDER) {
    // The PCI-Express text is position / 100 MHz with no strap: 10000 shows 100.0.
    SetItemTextF(IDC_SELECTION_PCIE, "%.1f", static_cast<double>(static_cast<float>(p) / 100.0f));
  } else if (const int row = RowOfSlider(id); row >= 0) {
    SetItemTextF(RowText(row), "x %d", p);
    PropagateRatio(row, slider, p);
  }
  apply_button_.EnableWindow(true);
}

// Maps a button to its slider by offset. For the down buttons, 1841 is the base clock, 1842
// PCI-Express and 1853 row 2. Other ids give an empty control, which the callers stop on.
Control COverclocking::SliderOfButton(int id, int first_button) const {
  if (id == first_button) return bclk_slider_;
  if (id == first_button + 1) return pcie_slider_;
  const int row = id - first_button - kButtonRowOffset;
  if (row >= 0 && row < kRows) return ratio_sliders_[static_cast<size_t>(row)];
  return {};
}

void COverclocking::OnDecrement(int id) {
  Control slider = SliderOfButton(id, kFirstDownButton);
  if (!slider) return;
  const int p = slider.GetPos();
  int value = p;
  if (id == IDC_BCLK_DOWN) {
    bclk_moved_ = true;
    // The base clock steps 0.1 MHz (10 units) and stops at the range's minimum rather than
    // skipping the press.
    value = std::max(p - 10, slider.GetRangeMin());
    SetItemTextF(IDC_SELECTION_BCLK, "%.2f", static_cast<double>(static_cast<float>(value) * StrapRatio() / 100.0f));
  } else if (id == IDC_PCIE_DOWN) {
    if (p > slider.GetRangeMin()) value = p - 1;
    SetItemTextF(IDC_SELECTION_PCIE, "%.1f", static_cast<double>(static_cast<float>(value) / 100.0f));
  } else if (p > slider.GetRangeMin()) {
    const int row = id - kFirstDownButton - kButtonRowOffset;
    value = p - 1;
    SetItemTextF(RowText(row), "x %d", value);
    PropagateRatio(row, slider, value);
  }
  slider.SetPos(value);
  apply_button_.EnableWindow(true);
}

void COverclocking::OnIncrement(int id) {
  Control slider = SliderOfButton(id, kFirstUpButton);
  if (!slider) return;
  const int p = slider.GetPos();
  int value = p;
  if (id == IDC_BCLK_UP) {
    bclk_moved_ = true;
    value = std::min(p + 10, slider.GetRangeMax());
    SetItemTextF(IDC_SELECTION_BCLK, "%.2f", static_cast<double>(static_cast<float>(value) * StrapRatio() / 100.0f));
  } else if (id == IDC_PCIE_UP) {
    if (p < slider.GetRangeMax()) value = p + 1;
    SetItemTextF(IDC_SELECTION_PCIE, "%.1f", static_cast<double>(static_cast<float>(value) / 100.0f));
  } else {
    const int row = id - kFirstUpButton - kButtonRowOffset;
    // The ring never goes above the first core.
    const bool ring_held = ring_present_ && row == core_rows_ && p >= ratio_sliders_[0].GetPos();
    if (p < slider.GetRangeMax() && !ring_held) {
      value = p + 1;
      SetItemTextF(RowText(row), "x %d", value);
      PropagateRatio(row, slider, value);
    }
  }
  // Runs even when nothing changed, and the apply button is still enabled.
  slider.SetPos(value);
  apply_button_.EnableWindow(true);
}

void COverclocking::PropagateRatio(int row, const Control& slider, int value) {
  (void)slider;
  const int n = core_rows_;
  // The ring is touched only when it exists and sits inside the template's rows.
  const bool ring = ring_present_ != 0 && n < kRows;
  auto position = [this](int r) { return ratio_sliders_[static_cast<size_t>(r)].GetPos(); };
  auto lower_ring_to = [&](int v) {
    if (ring && position(n) > v) SetRow(n, v);
  };
  if (AllCoreMode()) {
    // In all-core mode a core row drags every other core with it. On boards 0–13 and 18–29 the
    // ring is also lowered to the new value if it is higher.
    if (row < n) {
      for (int r = 0; r < n; ++r)
        if (r != row) SetRow(r, value);
      if (Between(board_, 0, 13) || Between(board_, 18, 29)) lower_ring_to(value);
    } else if (position(0) < value) {
      for (int r = 0; r < n; ++r) SetRow(r, value);
    }
    return;
  }
  if (row < n) {
    if (independent_rows_) return;
    // Core ratios never rise with the core index.
    for (int r = 0; r < row; ++r)
      if (position(r) < value) SetRow(r, value);
    for (int r = row + 1; r < n; ++r)
      if (position(r) > value) SetRow(r, value);
    // Only a change to the first core pulls the ring down; other rows never touch it.
    if (row == 0 && Between(board_, 0, 29)) lower_ring_to(value);
  } else if (position(0) < value) {
    // The ring never exceeds the first core.
    SetRow(n, position(0));
  }
}

void COverclocking::OnBnClickedTurboMode() {
  Control box = GetDlgItem(IDC_TURBO);
  if (box && cpu_ && cpu_->IsTurboAvailable()) {
    const bool on = box.GetCheck() == Tamber_UI::BST_CHECKED;
    if (!on) {
      // Turning turbo off drops every core row to the highest non-turbo ratio.
      for (int row = 0; row < core_rows_; ++row) SetRow(row, static_cast<int>(cpu_->GetMaxNonTurboRatio()));
      if (ring_present_) SetDlgItemText(RowLabel(core_rows_), IsSkylakeX() ? "MESH" : "RING");
    }
    EnableRatioRows(on);
    if (on && IsSkylakeX() && ring_present_) SetDlgItemText(RowLabel(core_rows_), "MESH");
  }
  apply_button_.EnableWindow(true);
}

// --- Apply ---------------------------------------------------------------------------

void COverclocking::OnBnClickedApply() { ApplySelection(); }

void COverclocking::ApplySelection() {
  // 1. Controls to values.
  UpdateData(true);
  // A base clock moved since the last apply counts as known from now on.
  if (bclk_moved_) bclk_known_ = true;
  bclk_moved_ = false;
  // 2. The groups start free.
  for (auto& group : groups_) group = {kFreeGroup, kFreeGroup};

  // 3. The clocks; the mainboard says what fails. A position that came from
  // no reading and no choice is not written.
  if (mainboard_) {
    if (bclk_known_) mainboard_->SetBclk(static_cast<uint32_t>(bclk_position_) * 10000u);
    if (HasPcieClock() && pcie_known_) mainboard_->SetPcieClock(static_cast<uint32_t>(pcie_position_) * 10000u);
  }

  if (cpu_) {
    // 4. The core ratios.
    if (AllCoreMode()) {
      // All-core mode writes only the first row's ratio; all rows hold the same value.
      if (core_rows_ > 0) cpu_->SetOrloTamberRatio(static_cast<uint32_t>(ratio_positions_[0]));
    } else if (core_rows_ > 0) {
      // Cores past the template's rows run as the last row says.
      std::vector<int32_t> per_core(static_cast<size_t>(core_count_));
      for (size_t i = 0; i < per_core.size(); ++i)
        per_core[i] = ratio_positions_[std::min(i, static_cast<size_t>(core_rows_ - 1))];
      groups_ = Tamber_Hardware_CPU::BuildTurboGroups(per_core);
      std::vector<int32_t>& cached = cpu_->GetCoreRatios(ValueSource::Cached);
      // The cached ratios follow the new values before the write, for as many cores as the cache
      // holds.
      for (size_t i = 0; i < per_core.size() && i < cached.size(); ++i) cached[i] = per_core[i];
      // A core that had to take the ratio of the core before it shows it.
      for (int row = 0; row < core_rows_; ++row) {
        ratio_positions_[static_cast<size_t>(row)] = per_core[static_cast<size_t>(row)];
        ratio_texts_[static_cast<size_t>(row)] = Tamber::Text::Format("x %d", per_core[static_cast<size_t>(row)]);
      }
      // The ring flag tells the processor whether a ring ratio follows in this apply.
      if (!cpu_->SetCoreRatios(static_cast<uint32_t>(ring_present_), &groups_))
        MessageBox("CPU core ratio set error");
    }
    // 5. The ring, which may need a few tries.
    if (ring_present_) {
      bool set = false;
      // Stops at the first success; each failed try, the last one included, sleeps kRingRetryMs.
      for (int attempt = 0; attempt < kRingAttempts && !set; ++attempt) {
        set = cpu_->SetRingRatio(static_cast<uint32_t>(ratio_positions_[static_cast<size_t>(core_rows_)]));
        if (!set) Tamber_Platform::Time().Sleep(kRingRetryMs);
      }
      if (!set) MessageBox("Set RING ratio error.");
    }
    // 6. Turbo.
    if (cpu_->IsTurboAvailable()) cpu_->SetTurboMode(static_cast<uint32_t>(turbo_check_));
    // 7. The limits, at their largest, every time.
    cpu_->SetCurrentLimit(kCurrentLimitMilliamperes);
    // Both power limits are written with the same value and a second argument of 1.
    cpu_->SetPowerLimit1(kPowerLimitWatts, 1);
    cpu_->SetPowerLimit2(kPowerLimitWatts, 1);
  }

  // 8. Done.
  apply_button_.EnableWindow(false);
  // Pushes the positions and texts rewritten in step 4 back to the controls.
  UpdateData(false);
}

void COverclocking::OnBnClickedRestore() {
  bclk_moved_ = false;
  // Puts back the member values, the last loaded or applied, discarding slider moves that were
  // never applied.
  UpdateData(false);
  apply_button_.EnableWindow(false);
}

void COverclocking::OnSuspend() { OnBnClickedRestore(); }

void COverclocking::OnProfileLoaded() {
  if (!cpu_ && !mainboard_) return;
  // 1. The base clock saved (or, when nothing was saved, the clock's own).
  if (bclk_range_) {
    // bclk_range_ is only set with a mainboard, so the pointer is valid here.
    bclk_position_ = static_cast<int>(mainboard_->GetBclk(ValueSource::Settings) / 10000);
    bclk_known_ = bclk_position_ != 0;
    bclk_text_.clear();
    if (bclk_known_) ShowBclkSelection(bclk_position_, "%.1f");
  }
  bclk_moved_ = false;
  if (cpu_) {
    // 2. The core ratios saved.
    if (AllCoreMode()) {
      const uint32_t ratio = cpu_->GetOrloTamberRatio(ValueSource::Settings);
      for (int row = 0; row < core_rows_; ++row) ratio_positions_[static_cast<size_t>(row)] = static_cast<int>(ratio);
    } else {
      const std::vector<int32_t>& ratios = cpu_->GetCoreRatios(ValueSource::Settings);
      // A saved list shorter than the rows leaves the remaining rows as they were.
      for (int row = 0; row < core_rows_ && static_cast<size_t>(row) < ratios.size(); ++row)
        ratio_positions_[static_cast<size_t>(row)] = ratios[static_cast<size_t>(row)];
    }
    for (int row = 0; row < core_rows_; ++row)
      ratio_texts_[static_cast<size_t>(row)] = Tamber::Text::Format("x %d", ratio_positions_[static_cast<size_t>(row)]);
    // 3. The ring and turbo saved.
    if (core_rows_ < kRows) {
      const uint32_t ring = cpu_->GetRingRatio(ValueSource::Settings);
      // Written without checking ring_present_; the ratio is applied only when a ring row exists.
      ratio_positions_[static_cast<size_t>(core_rows_)] = static_cast<int>(ring);
      ratio_texts_[static_cast<size_t>(core_rows_)] = Tamber::Text::Format("x %u", ring);
    }
    turbo_check_ = static_cast<int>(cpu_->GetTurboMode(ValueSource::Settings));
  }
  // 4. Values to controls (the sliders keep each value within their range).
  UpdateData(false);
  // Board 10 with Skylake-X keeps its base clock locked after every load.
  if (IsSkylakeX() && board_ == 10) EnableBclkControls(false);
  // 5. Apply.
  ApplySelection();
}

// --- Readings ---------------------------------------------------------------------------

void COverclocking::OnTimer(unsigned) { RefreshReadings(); }

void COverclocking::RefreshReadings() {
  // 1. The first core's clock.
  if (cpu_sensors_) {
    // Only the clock sensor with index 3 is shown, and only when it reads above 0, so a zero
    // reading keeps the old text.
    for (Tamber_Hardware::ISensor* sensor : *cpu_sensors_)
      if (sensor->GetSensorType() == Tamber_Hardware::SensorType::Clock && sensor->GetIndex() == 3 &&
          sensor->GetValue() > 0.0f)
        SetItemTextF(IDC_CURRENT_CPU, "%.1f", static_cast<double>(sensor->GetValue()));
  }

  // 2. The base clock.
  Tamber_ICCS::IClock* clock = mainboard_ ? mainboard_->GetClock() : nullptr;
  double bclk_hz = 0.0;
  if (clock) {
    Tamber_ICCS::ClockSettings settings;
    // A failed query leaves bclk_hz at 0, which the memory helpers treat as an unknown base clock.
    if (clock->GetFrequency(Tamber_ICCS::kUsageBaseClock, &settings) == Tamber_ICCS::kClockOk)
      bclk_hz = static_cast<double>(settings.frequency);
    // Boards 2–29 show the base clock as read, 30–34 multiplied by the strap, and every other
    // board leaves the text alone.
    if (Between(board_, 2, 29)) {
      SetItemTextF(IDC_CURRENT_BCLK, "%.2f", bclk_hz / 1e6);
    } else if (Between(board_, 30, 34)) {
      SetItemTextF(IDC_CURRENT_BCLK, "%.2f", bclk_hz / 1e6 * static_cast<double>(clock->GetStrapRatio()));
    }
  }

  // 3. The memory clock, by the Memory page's rule: a base clock that is not
  // known (no clock generator, or a failed reading), a ratio of 0 or a clock
  // of 0 shows no clock, and the text stays as it was.
  std::optional<double> ram_mhz;
  if (memory_) {
    uint32_t khz = 0;
    // A failed reader call leaves ram_mhz empty, so the text keeps its last value.
    if (memory_->GetValue(Tamber_Hardware_Memory::kDramClock, &khz))
      ram_mhz = ReaderDramClockMhz(board_, khz, bclk_hz);
  } else if (mainboard_ && Ring0::IsOpen()) {
    // Without a reader the MCHBAR word is read through the driver; that needs a mainboard and an
    // open driver.
    if (const std::optional<uint32_t> word = ReadMchBarMemoryClockWord()) ram_mhz = MchBarDramClockMhz(*word, bclk_hz);
  }
  if (ram_mhz) SetItemTextF(IDC_CURRENT_RAM, "%.1f", *ram_mhz);

  // 4. The PCI-Express clock. Board 7 with a mesh shows the mesh clock in
  // its place (below); the field is set once, with what it shows.
  std::optional<double> pcie_mhz;
  if (clock && Between(board_, 0, 29)) {
    Tamber_ICCS::ClockSettings settings;
    double hz = 0.0;
    if (clock->GetFrequency(Tamber_ICCS::kUsagePciExpress, &settings) == Tamber_ICCS::kClockOk)
      hz = static_cast<double>(settings.frequency);
    // A failed PCI-Express query still sets the field, to 0.0.
    pcie_mhz = hz / 1e6;
  }

  // 5. Board 7 derives the selection row from the readings.
  if (board_ == 7) {
    // Board 7 works from the texts on the page: `a` is the current base clock in MHz, `b` the
    // selected one.
    const double a = Tamber::Text::ParseDouble(GetDlgItemText(IDC_CURRENT_BCLK));
    const double b = Tamber::Text::ParseDouble(GetDlgItemText(IDC_SELECTION_BCLK));
    // Uses the last core row's ratio: x 40 at b = 100.0 shows 4000.0.
    if (core_rows_ > 0) SetItemTextF(IDC_SELECTION_CPU, "%.1f", ratio_positions_[static_cast<size_t>(core_rows_ - 1)] * b);
    // A base clock that reads 0, or no current memory clock, gives no
    // memory selection: the text stays.
    const std::string ram = GetDlgItemText(IDC_CURRENT_RAM);
    // Scales the memory clock by the base-clock change: 2400 MHz at a = 100 and b = 102 shows
    // 2448.0.
    if (a != 0.0 && !ram.empty()) SetItemTextF(IDC_SELECTION_RAM, "%.1f", Tamber::Text::ParseDouble(ram) * b / a);
    uint32_t eax = 0, edx = 0;
    if (IsSkylakeX() && Ring0::IsOpen() && Ring0::ReadMsr(kMsrUncoreRatio, &eax, &edx)) {
      // The low 7 bits of MSR 0x620 times the current base clock replace the PCI-Express reading
      // with the mesh clock.
      pcie_mhz = (eax & 0x7F) * a;
      if (core_rows_ < kRows)
        SetItemTextF(IDC_SELECTION_PCIE, "%.1f", ratio_positions_[static_cast<size_t>(core_rows_)] * b);
    }
  }
  if (pcie_mhz) SetItemTextF(IDC_CURRENT_PCIE, "%.1f", *pcie_mhz);
}

void COverclocking::OnActivate(int state) {
  if (state == Tamber_UI::WA_ACTIVE) {
    if (timer_ == 0) {
      // Refreshed at once on activation so the readings are not a second old.
      RefreshReadings();
      timer_ = SetTimer(kTimer, kPeriodMs);
    }
  } else if (state == Tamber_UI::WA_INACTIVE && timer_ != 0) {
    KillTimer(timer_);
    timer_ = 0;
    // Unapplied edits are dropped.
    bclk_moved_ = false;
    // Leaving the page puts the last loaded or applied values back on the controls.
    UpdateData(false);
  }
}

/*
 * The LED page reads the board lighting state once and writes each change back to the controller.
 * The constructor keeps the controller only if it is present. OnInitDialog then calls Refresh,
 * which reads the mode, colour and parameter, fills the mode combo, shows or hides the colour
 * swatch and stores the colour in brush_. The colour handler paints the swatch with brush_.
 * Picking a mode or a colour calls Apply, which sends the selected mode, the swatch colour and the
 * fixed kParameter to the controller.
 */
#include "app/led_page.h"

#include "common/text.h"
#include "hardware/smbus/smbus.h"

namespace {

// The row count comes from the table, so adding a mode row also adds it to the combo and to the
// range checks.
constexpr int kRows = static_cast<int>(std::size(CMainboardLed::kModes));

}  // namespace

CMainboardLed::CMainboardLed() : Dialog(IDD) {
  // The controller detects itself when the SMBus is there.
  auto ctrl = std::make_unique<Control::BrimLedCtrl>();
  if (ctrl->IsPresent()) ctrl_ = std::move(ctrl);

  OnSelChange(IDC_MODE, [this] { OnSelchangeMode(); });
  OnCommand(IDC_SWATCH, [this] { OnClickedSwatch(); });
  OnCtlColor([this](Tamber_UI::CtlColor& color) {
    // The swatch uses the default brush until a state has been read and brush_ holds a colour.
    if (color.kind == Tamber_UI::CTLCOLOR_STATIC && color.id == IDC_SWATCH && brush_) color.SetBrush(*brush_);
  });
}

CMainboardLed::~CMainboardLed() {
  brush_.reset();
  if (ctrl_) ctrl_->Close();
}

void CMainboardLed::DoDataExchange(Tamber_UI::DataExchange& dx) {
  Tamber_UI::DDX_Control(dx, IDC_MODE, mode_);
  Tamber_UI::DDX_Control(dx, IDC_SWATCH, swatch_);
}

bool CMainboardLed::OnInitDialog() {
  Dialog::OnInitDialog();
  Refresh();
  return true;
}

// If there is no controller or the read fails, only the firmware line is cleared. The combo stays
// empty and brush_ stays unset, so clicking the swatch does nothing.
void CMainboardLed::Refresh() {
  uint32_t mode = 0;
  uint32_t colour = 0x00FFFFFF;
  uint8_t parameter = 0;
  if (!ctrl_ || !ctrl_->GetState(&mode, &colour, &parameter)) {
    SetDlgItemText(IDC_FIRMWARE, "");
    return;
  }
  mode_.ResetContent();
  int selected = 0;
  for (int row = 0; row < kRows; ++row) {
    mode_.AddString(kModes[row].text);
    // A mode that no row matches leaves row 0 ("Static ON") selected.
    if (kModes[row].mode == mode) selected = row;  // the last such row
  }
  mode_.SetCurSel(selected);
  ShowSwatchFor(selected);
  brush_ = colour;
  swatch_.Invalidate();

  uint16_t version = 0;
  uint8_t type = 0;
  // A failed version or type read is shown as 0x00 rather than leaving the line blank.
  if (!ctrl_->GetVersion(&version)) version = 0;
  if (!ctrl_->GetProductType(&type)) type = 0;
  SetDlgItemText(IDC_FIRMWARE, Tamber::Text::Format("Ver 0x%02X / PType 0x%02X", static_cast<unsigned>(version),
                                                    static_cast<unsigned>(type)));
}

void CMainboardLed::ShowSwatchFor(int row) {
  // A row of -1, which means no selection, or any row outside the table hides the swatch.
  const bool shown = row >= 0 && row < kRows && kModes[row].has_colour;
  swatch_.ShowWindow(shown ? Tamber_UI::SW_SHOW : Tamber_UI::SW_HIDE);
}

void CMainboardLed::OnSelchangeMode() {
  ShowSwatchFor(mode_.GetCurSel());
  Apply();
}

void CMainboardLed::OnClickedSwatch() {
  if (!brush_) return;
  // If the dialog is cancelled, the colour and the lights stay as they were.
  const std::optional<Tamber_UI::COLORREF> chosen = ChooseColor(*brush_, Tamber_UI::CC_FULLOPEN);
  if (!chosen) return;
  brush_ = *chosen;
  swatch_.Invalidate();
  Apply();
}

void CMainboardLed::Apply() {
  const int row = mode_.GetCurSel();
  if (row < 0 || row >= kRows) return;
  // The colour is 0 only when no state has been read.
  const Tamber_UI::COLORREF colour = brush_.value_or(0);
  // The result is not shown: a failed write leaves the lights as they were.
  if (ctrl_) ctrl_->SetState(kModes[row].mode, colour, kParameter);
}

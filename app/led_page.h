#pragma once

#include <memory>
#include <optional>

#include "board/led/brim_led_ctrl.h"
#include "ui/dialog.h"
#include "ui/types.h"

// The "LED" page (template 205): the board lighting's mode and colour as the
// LED controller reports them when the page is made; choosing a mode or a
// colour writes it to the controller at once. Only the boards that carry the
// controller have the page.
class CMainboardLed : public Tamber_UI::Dialog {
 public:
  static constexpr int IDD = 205;
  static constexpr int IDC_MODE = 1601;
  static constexpr int IDC_SWATCH = 1602;
  static constexpr int IDC_FIRMWARE = 1603;
  static constexpr uint8_t kParameter = 4;

  // The modes in the combo's order, and whether each shows a colour.
  struct ModeRow {
    uint32_t mode;
    const char* text;
    bool has_colour;
  };
  static constexpr ModeRow kModes[] = {
      {1, "Static ON", true},
      {0, "Static OFF", false},
      {2, "Rainbow", false},
      {5, "Breathing", true},
  };

  // Looks for the controller on the SMBus; keeps it only when it answers.
  CMainboardLed();
  // Closes the controller.
  ~CMainboardLed() override;

  void OnSelchangeMode();
  void OnClickedSwatch();
  void Apply();

  bool HasController() const { return ctrl_ != nullptr; }
  // The swatch's colour, none before a state was read.
  std::optional<Tamber_UI::COLORREF> GetBrushColour() const { return brush_; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  void Refresh();
  void ShowSwatchFor(int row);

  std::unique_ptr<Control::IBrimLedCtrl> ctrl_;
  std::optional<Tamber_UI::COLORREF> brush_;
  Tamber_UI::Control mode_;
  Tamber_UI::Control swatch_;
};

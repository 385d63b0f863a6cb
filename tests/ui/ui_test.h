#pragma once

// Shared pieces of the dialog layer's tests: an application on the offscreen
// platform, scripted answers, and a dialog whose message map and data
// exchange a test fills in from outside.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "ui/dialog.h"
#include "ui/testing.h"

namespace Tamber_UI::TestSupport {

namespace R = Tamber_Resources;

// Every test of the layer runs with an application and scripted prompts, so
// nothing ever waits for a person.
class UiTest : public ::testing::Test {
 protected:
  UiTest() { Testing::EnsureApplication(); }
  ~UiTest() override { Testing::ProcessPostedMessages(); }

  Testing::ScriptedPrompts prompts_;
};

// A dialog whose handlers and bindings the test sets.
class ProbeDialog : public Dialog {
 public:
  using Dialog::Dialog;
  using Dialog::OnActivate;
  using Dialog::OnCommand;
  using Dialog::OnCommandRange;
  using Dialog::OnCtlColor;
  using Dialog::OnEditChange;
  using Dialog::OnEditChangeRange;
  using Dialog::OnMessage;
  using Dialog::OnScroll;
  using Dialog::OnSelChange;
  using Dialog::OnSelChangeRange;
  using Dialog::OnSysCommand;
  using Dialog::OnTimer;

  std::function<void(DataExchange&)> exchange;
  std::function<void()> init;  // runs after the base initialisation
  int init_runs = 0;

 protected:
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    ++init_runs;
    if (init) init();
    return true;
  }
  void DoDataExchange(DataExchange& dx) override {
    if (exchange) exchange(dx);
  }
};

// A template of most control kinds, for the tests that drive controls.
inline constexpr int kProbeTemplate = 9001;
inline void RegisterProbeTemplate() {
  R::DialogTemplate t;
  t.id = kProbeTemplate;
  t.caption = "Probe";
  t.cx = 300;
  t.cy = 200;
  t.style = R::kCaption | R::kSystemMenu;
  t.controls = {
      {10, R::ControlKind::PushButton, "Go", 5, 5, 50, 14},
      {11, R::ControlKind::CheckBox, "Check", 60, 5, 50, 10},
      {12, R::ControlKind::RadioButton, "A", 5, 25, 30, 10, R::kGroup},
      {13, R::ControlKind::RadioButton, "B", 40, 25, 30, 10},
      {14, R::ControlKind::RadioButton, "C", 75, 25, 30, 10},
      {15, R::ControlKind::RadioButton, "D", 110, 25, 30, 10, R::kGroup},
      {16, R::ControlKind::RadioButton, "E", 145, 25, 30, 10},
      {20, R::ControlKind::Static, "label", 5, 40, 60, 8},
      {21, R::ControlKind::Static, "click me", 70, 40, 60, 8, R::kNotify},
      {22, R::ControlKind::Static, "value", 135, 40, 40, 10, R::kSunken | R::kCentred},
      {30, R::ControlKind::ComboBox, "", 5, 55, 80, 60},
      {31, R::ControlKind::ComboBox, "", 90, 55, 80, 60, R::kEditable},
      {40, R::ControlKind::Slider, "", 5, 75, 100, 15, R::kValueTips},
      {41, R::ControlKind::Slider, "", 110, 75, 100, 15},
      {50, R::ControlKind::Edit, "", 5, 95, 60, 14},
      {51, R::ControlKind::Edit, "", 70, 95, 60, 14, R::kNumber},
      {60, R::ControlKind::ListBox, "", 5, 115, 80, 40},
      {70, R::ControlKind::Picture, "", 220, 5, 20, 20, R::kNotify, 301},
      {80, R::ControlKind::Static, "hidden", 5, 160, 40, 8, R::kHidden},
      {81, R::ControlKind::PushButton, "Off", 50, 160, 40, 14, R::kDisabled},
      {82, R::ControlKind::GroupBox, "Group", 200, 100, 90, 60},
      {R::IDC_STATIC, R::ControlKind::Static, "first label", 5, 180, 60, 8},
      {R::IDC_STATIC, R::ControlKind::Static, "second label", 70, 180, 60, 8},
  };
  R::RegisterDialogTemplate(std::move(t));
}

}  // namespace Tamber_UI::TestSupport

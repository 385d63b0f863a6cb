// The LED, Processes and Options pages (templates 205, 208 and 209): child
// dialogs of 265 x 202 dialog units shown in the main dialog's tab control.

#include "resources/builtin_templates.h"

namespace Tamber_Resources {
namespace {

DialogTemplate PageTemplate(int id) {
  DialogTemplate t;
  t.id = id;
  t.cx = 265;
  t.cy = 202;
  t.style = kChild;
  return t;
}

}  // namespace

DialogTemplate LedPageTemplate() {
  DialogTemplate t = PageTemplate(205);
  t.controls = {
      {IDC_STATIC, ControlKind::GroupBox, "Mode", 7, 8, 251, 58},
      {1601, ControlKind::ComboBox, "", 20, 24, 110, 80},
      // The colour swatch: painted with the chosen colour, a click opens the
      // colour chooser.
      {1602, ControlKind::Static, "", 144, 23, 40, 14, kNotify | kStaticEdge},
      {1603, ControlKind::Static, "", 20, 46, 200, 8},
  };
  return t;
}

DialogTemplate ProcessesPageTemplate() {
  DialogTemplate t = PageTemplate(208);
  t.controls = {
      {IDC_STATIC, ControlKind::GroupBox, "Affinity", 7, 3, 251, 182},
      {IDC_STATIC, ControlKind::Static, "Shortcut", 26, 17, 60, 8, kRightAligned},
      {IDC_STATIC, ControlKind::Static, "Process Name", 26, 34, 60, 8, kRightAligned},
      {IDC_STATIC, ControlKind::Static, "Affinity", 26, 54, 60, 8, kRightAligned},
      {2101, ControlKind::ComboBox, "", 93, 16, 81, 90},
      {2102, ControlKind::ComboBox, "", 93, 32, 154, 88},
  };
  // "UC0" to "UC35": four columns of nine, 11 units apart.
  for (int k = 0; k < 36; ++k) {
    t.controls.push_back({2110 + k, ControlKind::CheckBox, "UC" + std::to_string(k), 96 + 38 * (k / 9),
                          54 + 11 * (k % 9), 29, 10});
  }
  t.controls.push_back({2103, ControlKind::PushButton, "Refresh Processes", 83, 163, 106, 15});
  t.controls.push_back({2104, ControlKind::PushButton, "Set", 194, 163, 53, 15});
  // The delayed "Set": hidden, and nothing shows them.
  t.controls.push_back({2106, ControlKind::PushButton, "Start", 25, 163, 53, 15, kHidden});
  t.controls.push_back({2105, ControlKind::Edit, "", 25, 138, 53, 14, kHidden | kNumber});
  return t;
}

DialogTemplate OptionsPageTemplate() {
  DialogTemplate t = PageTemplate(209);
  t.controls = {
      {2200, ControlKind::GroupBox, "Profiles", 7, 8, 251, 31},
      {2211, ControlKind::ComboBox, "", 14, 19, 113, 90},
      {2212, ControlKind::PushButton, "Save Profile", 134, 18, 56, 14},
      {2213, ControlKind::PushButton, "Load Profile", 196, 18, 56, 14},
      {2201, ControlKind::GroupBox, "Misc", 7, 40, 251, 25},
      {2214, ControlKind::CheckBox, "Load on startup", 43, 50, 81, 9},
      {2215, ControlKind::CheckBox, "Connect to mobile device", 130, 50, 96, 10, kHidden},
      // An "About" group that nothing shows.
      {IDC_STATIC, ControlKind::GroupBox, "About", 7, 70, 251, 60, kHidden},
  };
  return t;
}

}  // namespace Tamber_Resources

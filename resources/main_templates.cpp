// The main dialog and the About dialog.

#include "resources/builtin_templates.h"
#include "resources/resource_ids.h"

namespace Tamber_Resources {

// A fixed 170 x 62 box. The icon control takes image IDR_MAINFRAME from its trailing field, and
// the OK button uses id 1 with kDefault so Enter presses it.
DialogTemplate AboutDialogTemplate() {
  DialogTemplate t;
  t.id = IDD_ABOUTBOX;
  t.caption = "About Tamber";
  t.cx = 170;
  t.cy = 62;
  t.style = kCaption | kSystemMenu;
  t.controls = {
      {IDC_STATIC, ControlKind::Icon, "", 14, 14, 21, 20, 0, IDR_MAINFRAME},
      {IDC_ABOUT_VERSION, ControlKind::Static, "version", 42, 14, 114, 8},
      {1 /* IDOK */, ControlKind::PushButton, "OK", 113, 41, 50, 14, kDefault | kGroup},
  };
  return t;
}

// The 28-wide logo strip fills x 0 to 28, and the tab control starts right at x 28, so pages
// appear beside the logo. The bottom row at y 372 holds the capture button, the version text and
// Quit. The hidden capture placeholder has exactly the capture button's rectangle.
DialogTemplate MainDialogTemplate() {
  DialogTemplate t;
  t.id = IDD_MAIN;
  t.caption = "Orlo Tamber Tuning Utility";
  t.cx = 297;
  t.cy = 393;
  t.style = kCaption | kSystemMenu | kMinimizeBox | kAppWindow;
  t.controls = {
      {1 /* IDOK */, ControlKind::PushButton, "Quit", 228, 372, 67, 14},
      {IDC_LOGO, ControlKind::Picture, "", 0, 0, 28, 227, kNotify, IDB_LOGO},
      {IDC_TAB, ControlKind::Tab, "", 28, 0, 266, 368},
      {IDC_CAPTURE, ControlKind::PushButton, "Capture Screen (F5)", 28, 372, 80, 14},
      {IDC_VERSION, ControlKind::Static, "version 0.8.0", 155, 378, 68, 8},
      // Left over from an earlier layout: hidden, and nothing uses them.
      {IDC_PROCESSOR_LABEL, ControlKind::Static, "Processor Selection", 4, 374, 68, 8, kHidden},
      {IDC_PROCESSOR_LIST, ControlKind::ComboBox, "", 75, 372, 48, 60, kHidden},
      {IDC_CAPTURE_PLACEHOLDER, ControlKind::Static, "", 28, 372, 80, 14, kHidden},
  };
  return t;
}

}  // namespace Tamber_Resources

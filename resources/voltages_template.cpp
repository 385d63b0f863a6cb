// The Voltages page (207).

#include <string>

#include "resources/builtin_templates.h"

namespace Tamber_Resources {

DialogTemplate VoltagesPageTemplate() {
  DialogTemplate t;
  t.id = 207;
  t.cx = 265;
  t.cy = 346;
  t.style = kChild;
  auto& c = t.controls;

  constexpr int kRows = 14;
  constexpr int kTop = 18;
  constexpr int kPitch = 19;
  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Voltages", 4, 4, 256, 24 + kRows * kPitch});
  // One line per row: name, live reading, the value to apply (typed or
  // chosen) and the mode radio. Rows 2j and 2j + 1 share radio group j, so
  // a group starts at every even row.
  for (int r = 0; r < kRows; ++r) {
    const int y = kTop + r * kPitch;
    const uint32_t group = r % 2 == 0 ? kGroup : 0;
    c.push_back({2001 + r, ControlKind::Static, "output " + std::to_string(r + 1), 11, y + 2, 84, 9, group});
    c.push_back({2021 + r, ControlKind::Static, "", 97, y + 1, 34, 10, kSunken | kCentred});
    c.push_back({2041 + r, ControlKind::ComboBox, "", 135, y, 56, 120, kEditable});
    c.push_back({2061 + r, ControlKind::RadioButton, "Radio" + std::to_string(r + 1), 197, y + 1, 58, 10, kHidden});
    // Left from a per-processor layout: never shown, read or handled.
    c.push_back({2081 + r, ControlKind::CheckBox, "", 250, y + 1, 8, 10, kHidden});
  }
  const int buttons = kTop + kRows * kPitch + 14;
  c.push_back({2000, ControlKind::CheckBox, "Synch. all CPUs", 11, buttons + 2, 70, 10, kHidden | kGroup});
  c.push_back({1998, ControlKind::PushButton, "Restore", 123, buttons, 60, 14, kGroup});
  c.push_back({1999, ControlKind::PushButton, "Apply Selection", 190, buttons, 65, 14});
  return t;
}

}  // namespace Tamber_Resources

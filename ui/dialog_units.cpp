#include "ui/dialog_units.h"

#include <cstdint>

#include "common/text.h"

namespace Tamber_UI {

int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t divisor = c;
  const bool negative = (product < 0) != (divisor < 0);
  const int64_t magnitude = product < 0 ? -product : product;
  const int64_t d = divisor < 0 ? -divisor : divisor;
  const int64_t rounded = (magnitude + d / 2) / d;
  return static_cast<int>(negative ? -rounded : rounded);
}

Rect ControlRectFromDialogUnits(const BaseUnits& base, int x, int y, int cx, int cy) {
  const int left = MulDiv(x, base.cx, 4);
  const int top = MulDiv(y, base.cy, 8);
  return Rect{left, top, left + MulDiv(cx, base.cx, 4), top + MulDiv(cy, base.cy, 8)};
}

Rect MapDialogRect(const BaseUnits& base, const Rect& r) {
  return Rect{MulDiv(r.left, base.cx, 4), MulDiv(r.top, base.cy, 8), MulDiv(r.right, base.cx, 4),
              MulDiv(r.bottom, base.cy, 8)};
}

std::string DialogFontFamily(const std::string& template_face) {
  // The faces Windows dialogs are designed with, all drawn with the face of
  // their metrics. Anything else is asked of the font configuration as it is
  // named.
  static const char* const kWindowsDialogFaces[] = {
      "ms shell dlg", "ms shell dlg 2", "ms sans serif", "microsoft sans serif", "tahoma", "segoe ui",
  };
  const std::string face = Tamber::Text::AsciiLower(template_face);
  for (const char* known : kWindowsDialogFaces) {
    if (face == known) return "Tahoma";
  }
  return template_face.empty() ? std::string("Tahoma") : template_face;
}

}  // namespace Tamber_UI

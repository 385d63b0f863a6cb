#pragma once

// Dialog units to pixels. A template gives positions in dialog units: x and
// widths in quarters of the dialog font's average character width, y and
// heights in eighths of its character height (the font's "base units").
//
// The template font "MS Shell Dlg" (and the other Windows dialog faces) is
// drawn with a face of the same metrics as the one the templates were drawn
// for, so that dialogs come out at their intended size: Tahoma, which Debian
// provides as Wine's metric-compatible clone (fonts-wine). Where it is
// missing, DejaVu Sans (fonts-dejavu-core) stands in, about a sixth wider.
//
// Average character width = (width of "A".."Z" "a".."z" / 26 + 1) / 2, in
// whole pixels; character height = the font's ascent plus descent, as
// Windows measures them (the font's Windows ascent and descent, each
// rounded to whole pixels).

#include <string>

#include "ui/types.h"

namespace Tamber_UI {

struct BaseUnits {
  int cx = 0;  // average character width in pixels
  int cy = 0;  // character height in pixels
  bool operator==(const BaseUnits&) const = default;
};

// a * b / c rounded to the nearest whole number, halves away from zero; 0
// when c is 0.
int MulDiv(int a, int b, int c);

// The rectangle of a control at (x, y) of size cx x cy dialog units: each of
// the four numbers is converted on its own, x and cx with MulDiv(v, base.cx,
// 4), y and cy with MulDiv(v, base.cy, 8).
Rect ControlRectFromDialogUnits(const BaseUnits& base, int x, int y, int cx, int cy);

// A rectangle given in dialog units (left, top, right, bottom), each edge
// converted on its own.
Rect MapDialogRect(const BaseUnits& base, const Rect& dialog_units);

// The font family that stands in for a template's font face.
std::string DialogFontFamily(const std::string& template_face);

// The face used when the one DialogFontFamily names is not installed.
inline constexpr char kFallbackDialogFamily[] = "DejaVu Sans";

}  // namespace Tamber_UI

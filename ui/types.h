#pragma once

// Values the dialog layer shares with the pages: colours, message numbers,
// command ids, message-box types and the like. They carry the numbers the
// dialogs were designed with, so a page reads like its description.

#include <cstdint>

namespace Tamber_UI {

// A colour as 0x00BBGGRR.
using COLORREF = uint32_t;
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// Message parameters.
using WPARAM = uintptr_t;
using LPARAM = intptr_t;

// Messages a dialog can be posted. WM_COMMAND goes to the command handlers
// (the id in the low word of the first parameter), WM_ACTIVATE to the
// activation handler, WM_TIMER to the timer handler, WM_SYSCOMMAND to the
// system-command handler; every other number to the handler registered for
// it with OnMessage.
inline constexpr unsigned WM_ACTIVATE = 0x0006;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_APP = 0x8000;

// WM_ACTIVATE states.
inline constexpr int WA_INACTIVE = 0;
inline constexpr int WA_ACTIVE = 1;
inline constexpr int WA_CLICKACTIVE = 2;

// Command ids and message-box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message-box types: buttons, combined with an icon.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONMASK = 0xF0;

// Colour chooser: open with the custom-colour part shown.
inline constexpr unsigned CC_FULLOPEN = 0x02;

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// Check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;

// Combo and list boxes: no selection, or an index that does not exist.
inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;

// Kinds of control asked for their colours (CtlColor::kind).
inline constexpr int CTLCOLOR_EDIT = 1;
inline constexpr int CTLCOLOR_LISTBOX = 2;
inline constexpr int CTLCOLOR_BTN = 3;
inline constexpr int CTLCOLOR_STATIC = 6;

// Cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_HAND = 32649;

// A rectangle in pixels; right and bottom are one past the last pixel.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

}  // namespace Tamber_UI

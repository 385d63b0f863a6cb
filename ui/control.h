#pragma once

// A handle to one control of a dialog window, as GetDlgItem returns it.
//
// A handle is cheap to copy and never dangles: once its window is gone (or
// for an id the template does not have) it is empty, every operation on it
// does nothing and every query answers its default (empty text, 0, -1 for
// "no selection"). Operations that do not fit the control's kind do nothing
// either. Its operations are const: a handle is like a pointer to the
// control.
//
// Changes made through a handle never run the dialog's handlers: handlers
// run for what the user does (a click, a selection, a slider drag, typing),
// and for posted messages.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "resources/dialog_template.h"
#include "ui/types.h"

namespace Tamber_UI {

namespace detail {
class Window;
struct Access;
}

using Tamber_Resources::ControlKind;

// Colours for one control, asked of the dialog's control-colour handler.
struct CtlColor {
  int id = 0;
  int kind = CTLCOLOR_STATIC;              // CTLCOLOR_STATIC, CTLCOLOR_BTN, CTLCOLOR_EDIT, CTLCOLOR_LISTBOX
  std::optional<COLORREF> text_color;      // none: the default text colour
  std::optional<COLORREF> brush;           // none: the default background

  void SetTextColor(COLORREF color) { text_color = color; }
  void SetBrush(COLORREF color) { brush = color; }
};

class Control {
 public:
  Control() = default;

  // True while the control's window exists.
  explicit operator bool() const;

  int GetDlgCtrlID() const;
  ControlKind GetKind() const;

  // --- Every kind ---------------------------------------------------------
  // Static, button, check box, radio button, group box, edit: the text.
  // Combo box with an edit field: the edit text. Drop-down list: the
  // selected item's text (setting it does nothing).
  void SetWindowText(std::string_view text) const;
  std::string GetWindowText() const;

  void EnableWindow(bool enable = true) const;
  bool IsWindowEnabled() const;  // the control's own state
  void ShowWindow(int show) const;     // SW_HIDE or SW_SHOW
  // The control's own visible state, as the template and ShowWindow set it,
  // whether or not its dialog is on the screen.
  bool IsWindowVisible() const;

  // Rectangle in pixels in the dialog's client area.
  Rect GetRect() const;
  // (0, 0, width, height).
  Rect GetClientRect() const;

  void Invalidate() const;  // repaint (asking the colour handler again)
  void SetFocus() const;
  void SetCursor(int cursor) const;  // IDC_ARROW or IDC_HAND while the mouse is over it

  // What the dialog's control-colour handler answers for this control.
  CtlColor QueryCtlColor() const;

  // --- Check boxes and radio buttons --------------------------------------
  void SetCheck(int state) const;  // BST_UNCHECKED, BST_CHECKED
  int GetCheck() const;

  // --- Combo boxes and list boxes -----------------------------------------
  int AddString(std::string_view text) const;  // index of the new item; the selection stays
  void ResetContent() const;                   // no items, no selection
  int GetCount() const;
  int SetCurSel(int index) const;              // index, or CB_ERR (selection cleared) when out of range
  int GetCurSel() const;                 // CB_ERR when nothing is selected
  std::string GetLBText(int index) const;

  // --- Sliders ------------------------------------------------------------
  // The position is kept within the range.
  void SetRange(int min, int max) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos) const;
  int GetPos() const;
  void SetTicFreq(int frequency) const;
  void SetPageSize(int size) const;
  void SetLineSize(int size) const;

  // --- Tab controls -------------------------------------------------------
  // (GetCurSel, SetCurSel and GetCount above serve tabs as well.)
  int InsertItem(int index, std::string_view text) const;  // index of the new tab
  std::string GetItemText(int index) const;
  Rect GetItemRect(int index) const;  // in the tab control's client area

  // --- Pictures -----------------------------------------------------------
  // Shows bitmap resource `bitmap_id` at the bitmap's own size (the control
  // takes that size, keeping its top-left corner); 0 removes the bitmap.
  // False when there is no such bitmap.
  bool SetBitmap(int bitmap_id) const;
  int GetBitmap() const;  // the id shown, 0 for none

 private:
  friend struct detail::Access;
  friend class TabControl;
  Control(std::weak_ptr<detail::Window> window, int index) : window_(std::move(window)), index_(index) {}

  // A control class that handles its own selection changes (the tab
  // control) takes them here; the dialog's handlers then do not see them.
  void ReflectSelChange(std::function<void()> handler) const;

  std::weak_ptr<detail::Window> window_;
  int index_ = -1;  // position in the template's control list
};

}  // namespace Tamber_UI

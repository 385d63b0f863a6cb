#pragma once

// Dialog data exchange: fields of a dialog bound to its controls, in both
// directions. DoDataExchange lists the bindings; UpdateData(false) moves the
// fields into the controls, UpdateData(true) moves the controls' values back
// into the fields, validating what the user can type.
//
// Numbers are written and read in the C locale, whatever the process locale.
// When a value does not validate, the user is told ("Please enter an
// integer." or "Please enter a number."), the control gets the focus, the
// exchange stops there (fields bound before it have their new values, the
// field itself keeps its old one) and UpdateData answers false. A binding to
// an id the template does not have stops the exchange the same way, without
// a message.

#include <string>

#include "ui/control.h"

namespace Tamber_UI {

class Dialog;

class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool save_and_validate) : dialog_(dialog), save_(save_and_validate) {}

  // True: controls to fields; false: fields to controls.
  bool IsSaving() const { return save_; }
  Dialog& GetDialog() const { return dialog_; }

  // The control with this id; stops the exchange when there is none.
  Control PrepareCtrl(int id);
  // Stops the exchange: the value of `control` does not validate.
  [[noreturn]] void Fail(const Control& control);

 private:
  Dialog& dialog_;
  bool save_;
};

// Text of any control with text (statics, buttons, edits, combo boxes; see
// Control::SetWindowText). Numbers: "%d" and "%.6g"; a text to save must be
// a whole number (a number) with nothing else but surrounding spaces.
void DDX_Text(DataExchange& dx, int id, std::string& value);
void DDX_Text(DataExchange& dx, int id, int& value);
void DDX_Text(DataExchange& dx, int id, float& value);
// Check state of a check box (BST_UNCHECKED, BST_CHECKED).
void DDX_Check(DataExchange& dx, int id, int& value);
// Radio group starting at `first_id`: the index of the checked button in the
// group, -1 when none is checked. The group is the radio buttons from
// `first_id` up to the next control with the kGroup flag.
void DDX_Radio(DataExchange& dx, int first_id, int& value);
// Selected index of a combo box (-1 for none).
void DDX_CBIndex(DataExchange& dx, int id, int& index);
// Position of a slider.
void DDX_Slider(DataExchange& dx, int id, int& pos);
// Binds a control handle to the control (either direction).
void DDX_Control(DataExchange& dx, int id, Control& control);

}  // namespace Tamber_UI

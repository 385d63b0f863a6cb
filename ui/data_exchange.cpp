/*
 * Binds dialog fields to controls in the direction DataExchange::IsSaving gives. Each DDX function
 * first gets the control through PrepareCtrl, which stops the whole exchange when the id is
 * missing. It then either writes the field into the control or reads the control back into the
 * field. Numeric text is validated when saving: bad input shows a warning and calls Fail. Fail
 * throws, so the field assignment after it runs only for a value that parsed.
 */
#include "ui/data_exchange.h"

#include <cfloat>
#include <cmath>

#include "common/text.h"
#include "ui/dialog.h"

namespace Tamber_UI {
namespace {

// Invalid input is a warning with only an OK button; the user cannot dismiss the exchange any
// other way.
constexpr unsigned kInvalidInput = MB_OK | MB_ICONWARNING;

// An int that a control holds as its state: read with `get`, written with
// `set`.
template <typename Set>
void ExchangeInt(DataExchange& dx, int id, int& value, int (Control::*get)() const, Set set) {
  // The getter is a member pointer, but the setter is a callable. SetCurSel returns int while
  // SetCheck and SetPos return void, so one member-pointer type could not hold all three.
  const Control control = dx.PrepareCtrl(id);
  if (dx.IsSaving()) {
    value = (control.*get)();
  } else {
    set(control, value);
  }
}

}  // namespace

void DDX_Text(DataExchange& dx, int id, std::string& value) {
  Control control = dx.PrepareCtrl(id);
  if (dx.IsSaving()) {
    value = control.GetWindowText();
  } else {
    control.SetWindowText(value);
  }
}

void DDX_Text(DataExchange& dx, int id, int& value) {
  Control control = dx.PrepareCtrl(id);
  if (!dx.IsSaving()) {
    control.SetWindowText(Tamber::Text::Format("%d", value));
    return;
  }
  const auto parsed = Tamber::Text::ParseExactInt32(control.GetWindowText());
  if (!parsed) {
    dx.GetDialog().MessageBox("Please enter an integer.", kInvalidInput);
    // Fail never returns, so dereferencing `parsed` below is reached only when parsing succeeded.
    dx.Fail(control);
  }
  value = *parsed;
}

void DDX_Text(DataExchange& dx, int id, float& value) {
  Control control = dx.PrepareCtrl(id);
  if (!dx.IsSaving()) {
    // FLT_DIG significant digits, the most a float keeps exactly through text.
    control.SetWindowText(Tamber::Text::Format("%.*g", FLT_DIG, static_cast<double>(value)));
    return;
  }
  const auto parsed = Tamber::Text::ParseExactDouble(control.GetWindowText());
  // A double beyond float range is rejected rather than cast. For example, "1e39" parses, but its
  // magnitude exceeds FLT_MAX, so the user sees the same message.
  if (!parsed || std::fabs(*parsed) > FLT_MAX) {
    dx.GetDialog().MessageBox("Please enter a number.", kInvalidInput);
    dx.Fail(control);
  }
  value = static_cast<float>(*parsed);
}

void DDX_Check(DataExchange& dx, int id, int& value) {
  ExchangeInt(dx, id, value, &Control::GetCheck, [](const Control& c, int v) { c.SetCheck(v); });
}

void DDX_CBIndex(DataExchange& dx, int id, int& index) {
  ExchangeInt(dx, id, index, &Control::GetCurSel, [](const Control& c, int v) { c.SetCurSel(v); });
}

void DDX_Slider(DataExchange& dx, int id, int& pos) {
  ExchangeInt(dx, id, pos, &Control::GetPos, [](const Control& c, int v) { c.SetPos(v); });
}

// The handle is copied in either direction; an id the template lacks stops the exchange like any
// other binding.
void DDX_Control(DataExchange& dx, int id, Control& control) { control = dx.PrepareCtrl(id); }

}  // namespace Tamber_UI

// Texts set on controls that already show them.

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <string>

#include "tests/ui/ui_test.h"
#include "ui/qt/window.h"

namespace Tamber_UI {
namespace {

using TestSupport::kProbeTemplate;
using TestSupport::ProbeDialog;
using TestSupport::UiTest;

// The line edit a person types into: the edit itself, or a combo box's field.
QLineEdit* FieldOf(const Dialog& dialog, int id) {
  const auto& window = detail::Access::WindowOf(dialog);
  QWidget* widget = window->Entry(window->IndexOfId(id))->widget;
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->lineEdit();
  return qobject_cast<QLineEdit*>(widget);
}

class ControlTextTest : public UiTest {
 protected:
  void SetUp() override { TestSupport::RegisterProbeTemplate(); }
};

// A refresh that sets a field to the text it already has leaves what the
// user is doing in it alone (the selection, the undo history); another text
// replaces it. Every way a dialog sets a text goes the same way.
TEST_F(ControlTextTest, TheSameTextLeavesAFieldAsTheUserHasIt) {
  struct Way {
    const char* name;
    std::function<void(ProbeDialog&, int id, const std::string& text)> set;
  };
  std::string field;  // bound by the data exchange
  const Way ways[] = {
      {"SetWindowText", [](ProbeDialog& d, int id, const std::string& text) { d.GetDlgItem(id).SetWindowText(text); }},
      {"SetDlgItemText", [](ProbeDialog& d, int id, const std::string& text) { d.SetDlgItemText(id, text); }},
      {"UpdateData", [&field](ProbeDialog& d, int id, const std::string& text) {
         d.exchange = [&field, id](DataExchange& dx) { DDX_Text(dx, id, field); };
         field = text;
         ASSERT_TRUE(d.UpdateData(false));
       }},
  };
  const int fields[] = {50, 31};  // an edit, a combo box with an edit field
  for (const Way& way : ways) {
    for (const int id : fields) {
      SCOPED_TRACE(std::string(way.name) + " on control " + std::to_string(id));
      ProbeDialog dialog(kProbeTemplate);
      ASSERT_TRUE(Testing::CreateModeless(dialog));
      ASSERT_TRUE(Testing::TypeText(dialog.GetDlgItem(id), "1.250"));
      QLineEdit* edit = FieldOf(dialog, id);
      ASSERT_NE(edit, nullptr);
      edit->setSelection(2, 2);

      way.set(dialog, id, "1.250");
      EXPECT_EQ(edit->selectedText(), QStringLiteral("25"));
      EXPECT_TRUE(edit->isUndoAvailable());

      way.set(dialog, id, "1.300");
      EXPECT_EQ(dialog.GetDlgItemText(id), "1.300");
      EXPECT_FALSE(edit->hasSelectedText());
    }
  }
}

}  // namespace
}  // namespace Tamber_UI

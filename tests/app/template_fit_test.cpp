// Every dialog template the program has, built as a window in the dialog
// font: each visible control's text fits its rectangle, visible controls do
// not overlap (group boxes frame others by design), and the tab strip holds
// every page's tab in one row.

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStyle>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/pages.h"
#include "tests/app/dialog_font.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "ui/dialog.h"
#include "ui/dialog_units.h"
#include "ui/testing.h"

namespace {

namespace R = Tamber_Resources;
using Tamber_UI::Rect;

class TemplateWindow : public Tamber_UI::Dialog {
 public:
  explicit TemplateWindow(int id) : Dialog(id) {}
};

using Tamber_App_Testing::DialogFont;

// The check box the window made for a control: the one with its text at
// its place.
const QCheckBox* CheckBoxAt(const Rect& rect, const QString& text) {
  const QRect geometry(rect.left, rect.top, rect.Width(), rect.Height());
  for (QWidget* top : QApplication::topLevelWidgets())
    for (const QCheckBox* box : top->findChildren<QCheckBox*>())
      if (box->text() == text && box->geometry() == geometry) return box;
  return nullptr;
}

// Room a control's frame and decoration take from its text's width.
int Decoration(const R::ControlTemplate& c, const Rect& rect, const QFontMetrics& metrics) {
  switch (c.kind) {
    // A push button draws its text inside its 2-pixel edge and a 1-pixel
    // focus frame on each side (the small arrow buttons of the tuning pages
    // hold one character in 12 dialog units).
    case R::ControlKind::PushButton: return 6;
    // A check box draws its label after the box and the gap of the style it
    // is drawn in.
    case R::ControlKind::CheckBox: {
      const QCheckBox* box = CheckBoxAt(rect, QString::fromStdString(c.text));
      if (box == nullptr) {
        ADD_FAILURE() << "no check box \"" << c.text << "\" at its place";
        return 0;
      }
      return box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
             box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    }
    case R::ControlKind::RadioButton: return metrics.height() + metrics.averageCharWidth();
    case R::ControlKind::GroupBox: return 2 * metrics.averageCharWidth();
    case R::ControlKind::Static: return (c.flags & (R::kSunken | R::kStaticEdge)) != 0 ? 4 : 0;
    default: return 0;
  }
}

bool HasOwnText(R::ControlKind kind) {
  switch (kind) {
    case R::ControlKind::Static:
    case R::ControlKind::PushButton:
    case R::ControlKind::CheckBox:
    case R::ControlKind::RadioButton:
    case R::ControlKind::GroupBox: return true;
    default: return false;
  }
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class TemplateFitTest : public ::testing::Test {
 protected:
  void SetUp() override { Tamber_UI::Testing::EnsureApplication(); }
};

TEST_F(TemplateFitTest, EveryTextFitsAndNoVisibleControlsOverlap) {
  const std::vector<int> ids = R::DialogTemplateIds();
  // The pages of this program at least.
  for (int expected : {R::IDD_ABOUTBOX, R::IDD_MAIN, 201, 202, 203})
    EXPECT_NE(std::find(ids.begin(), ids.end(), expected), ids.end()) << expected;

  for (int id : ids) {
    SCOPED_TRACE(testing::Message() << "template " << id);
    const R::DialogTemplate* t = R::FindDialogTemplate(id);
    ASSERT_NE(t, nullptr);
    TemplateWindow window(id);
    ASSERT_TRUE(Tamber_UI::Testing::CreateModeless(window));
    const QFontMetrics metrics(DialogFont(*t));
    const Rect client = window.GetClientRect();
    const Rect unit = window.MapDialogRect(Rect{0, 0, 4, 8});
    const Tamber_UI::BaseUnits base{unit.right, unit.bottom};

    struct Placed {
      const R::ControlTemplate* control;
      Rect rect;
    };
    std::vector<Placed> visible;
    for (size_t i = 0; i < t->controls.size(); ++i) {
      const R::ControlTemplate& c = t->controls[i];
      if ((c.flags & R::kHidden) != 0) continue;
      // A control with an id of its own as the window has it (pictures take
      // their bitmap's size, combo boxes their field's height); the labels
      // sharing -1 where their dialog units put them.
      const bool unique = std::count_if(t->controls.begin(), t->controls.end(),
                                        [&c](const R::ControlTemplate& o) { return o.id == c.id; }) == 1;
      const Rect rect = unique ? window.GetDlgItem(c.id).GetRect()
                               : Tamber_UI::ControlRectFromDialogUnits(base, c.x, c.y, c.cx, c.cy);
      SCOPED_TRACE(testing::Message() << "control " << c.id << " \"" << c.text << "\"");
      EXPECT_LE(rect.right, client.right);
      EXPECT_LE(rect.bottom, client.bottom);
      if (HasOwnText(c.kind) && !c.text.empty()) {
        const QString text = QString::fromStdString(c.text).remove(QLatin1Char('&'));
        const int available = rect.Width() - Decoration(c, rect, metrics);
        if (c.kind == R::ControlKind::GroupBox) {
          EXPECT_LE(metrics.horizontalAdvance(text), available);
        } else {
          EXPECT_TRUE(Tamber_App_Testing::TextFits(metrics, text.toStdString(), available, rect.Height()))
              << rect.Width() << " x " << rect.Height();
        }
      }
      if (c.kind != R::ControlKind::GroupBox) visible.push_back({&c, rect});
    }
    for (size_t a = 0; a < visible.size(); ++a)
      for (size_t b = a + 1; b < visible.size(); ++b)
        EXPECT_FALSE(Overlap(visible[a].rect, visible[b].rect))
            << visible[a].control->id << " \"" << visible[a].control->text << "\" and " << visible[b].control->id
            << " \"" << visible[b].control->text << "\"";
  }
}

// The nine labels hold about 370 pixels of text in the dialog font and the
// strip is 266 units (about 400 pixels) wide: with the tabs' padding they
// cannot all be seen at once, so the strip scrolls, as a single-line tab
// control does. Each tab shows its whole label, all in one row.
TEST_F(TemplateFitTest, TheNineTabsShowTheirWholeLabelsInOneRow) {
  const R::DialogTemplate* t = R::FindDialogTemplate(R::IDD_MAIN);
  ASSERT_NE(t, nullptr);
  TemplateWindow window(R::IDD_MAIN);
  ASSERT_TRUE(Tamber_UI::Testing::CreateModeless(window));
  const QFontMetrics metrics(DialogFont(*t));
  const Tamber_UI::Control tabs = window.GetDlgItem(R::IDC_TAB);
  const auto& table = Tamber_GUI::PageTable();
  ASSERT_EQ(table.size(), 9u);
  for (const Tamber_GUI::PageEntry& page : table) tabs.InsertItem(tabs.GetCount(), page.text);
  const Rect first = tabs.GetItemRect(0);
  EXPECT_EQ(first.left, 0);
  int previous_right = first.left;
  for (int i = 0; i < tabs.GetCount(); ++i) {
    SCOPED_TRACE(tabs.GetItemText(i));
    const Rect item = tabs.GetItemRect(i);
    EXPECT_EQ(item.top, first.top);
    EXPECT_EQ(item.left, previous_right);
    EXPECT_GE(item.Width(), metrics.horizontalAdvance(QString::fromStdString(table[static_cast<size_t>(i)].text)));
    previous_right = item.right;
  }
}

}  // namespace

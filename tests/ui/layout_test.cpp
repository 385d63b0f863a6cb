// Dialog units to pixels, and templates laid out by them.

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QFontInfo>
#include <QFontMetrics>

#include "resources/resource_ids.h"
#include "tests/ui/ui_test.h"
#include "ui/dialog_units.h"
#include "ui/qt/widgets.h"

namespace Tamber_UI {
namespace {

using TestSupport::ProbeDialog;
using TestSupport::UiTest;
namespace R = Tamber_Resources;

// MulDiv computes a*b/c with halves rounded away from zero. For example, 3*7/4 = 5.25 gives 5,
// 2*7/4 = 3.5 gives 4, -3.5 gives -4, and 7*-3/2 = -10.5 gives -11. A zero divisor gives 0. The
// last case needs a product wider than int.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {228, 7, 4, 399}, {3, 7, 4, 5},    {2, 7, 4, 4},   {-2, 7, 4, -4}, {372, 13, 8, 605},
      {3, 13, 8, 5},    {5, 13, 8, 8},   {1, 6, 4, 2},   {0, 7, 4, 0},   {10, 7, 0, 0},
      {7, -3, 2, -11},  {-7, -3, 2, 11}, {65535, 65535, 65535, 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, ControlsConvertEachNumberWhileMapDialogRectConvertsEachEdge) {
  const BaseUnits base{7, 13};
  // x 2 -> 3.5 -> 4 and cx 2 -> 4: the control is 4 pixels wide, while the
  // edge at 4 units is at 7 pixels.
  EXPECT_EQ(ControlRectFromDialogUnits(base, 2, 8, 2, 8), (Rect{4, 13, 8, 26}));
  EXPECT_EQ(MapDialogRect(base, Rect{2, 8, 4, 16}), (Rect{4, 13, 7, 26}));
  const BaseUnits windows_like{6, 13};
  // 228*6/4 = 342, 372*13/8 = 604.5 gives 605, 67*6/4 = 100.5 gives 101, and 14*13/8 = 22.75 gives
  // 23.
  EXPECT_EQ(ControlRectFromDialogUnits(windows_like, 228, 372, 67, 14), (Rect{342, 605, 342 + 101, 605 + 23}));
}

TEST(DialogUnits, WindowsDialogFacesMapToTheFaceOfTheirMetrics) {
  EXPECT_EQ(DialogFontFamily("MS Shell Dlg"), "Tahoma");
  EXPECT_EQ(DialogFontFamily("ms shell dlg 2"), "Tahoma");
  EXPECT_EQ(DialogFontFamily("MS Sans Serif"), "Tahoma");
  EXPECT_EQ(DialogFontFamily(""), "Tahoma");
  EXPECT_EQ(DialogFontFamily("Courier New"), "Courier New");
}

// The base units Windows gives the templates' font, "MS Shell Dlg" 8, on a
// screen of 96 dots per inch: what the templates were drawn with.
BaseUnits ExpectedBaseUnits(const R::DialogTemplate& t) {
  EXPECT_EQ(t.font_name, "MS Shell Dlg");
  EXPECT_EQ(t.font_points, 8);
  return BaseUnits{6, 13};
}

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, MainDialogControlsLandWhereTheirDialogUnitsSay) {
  const R::DialogTemplate* t = R::FindDialogTemplate(R::IDD_MAIN);
  ASSERT_NE(t, nullptr);
  const BaseUnits base = ExpectedBaseUnits(*t);
  ASSERT_GT(base.cx, 0);
  ASSERT_GT(base.cy, 0);

  ProbeDialog dialog(R::IDD_MAIN);
  bool checked = false;
  Testing::ModalHandler drive([&](Dialog& d) {
    checked = true;
    // Dialog units are quarters of the base width and eighths of the base height, so a 4 by 8 unit
    // rectangle maps to exactly one base unit.
    EXPECT_EQ(d.MapDialogRect(Rect{0, 0, 4, 8}), (Rect{0, 0, base.cx, base.cy})) << "base units";
    // 297*6/4 = 445.5 gives 446, and 393*13/8 = 638.625 gives 639.
    EXPECT_EQ(d.GetClientRect(), (Rect{0, 0, MulDiv(297, base.cx, 4), MulDiv(393, base.cy, 8)}));
    EXPECT_EQ(d.GetWindowText(), "Orlo Tamber Tuning Utility");
    for (const R::ControlTemplate& c : t->controls) {
      const Control control = d.GetDlgItem(c.id);
      ASSERT_TRUE(control) << c.id;
      const Rect expected = ControlRectFromDialogUnits(base, c.x, c.y, c.cx, c.cy);
      const Rect actual = control.GetRect();
      EXPECT_EQ(actual.left, expected.left) << c.id;
      EXPECT_EQ(actual.top, expected.top) << c.id;
      // Every kind must match the template's left and top. Only width and height depend on the
      // kind of control.
      if (c.kind == R::ControlKind::Picture) {
        // A picture takes its bitmap's own size.
        const R::Image* bitmap = R::FindBitmap(c.image);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(actual.Width(), bitmap->width) << c.id;
        EXPECT_EQ(actual.Height(), bitmap->height) << c.id;
        EXPECT_EQ(control.GetBitmap(), c.image);
      } else if (c.kind == R::ControlKind::ComboBox) {
        // The field is as high as the font needs; the template's height is
        // that of the dropped-down list.
        EXPECT_EQ(actual.Width(), expected.Width()) << c.id;
        EXPECT_GT(actual.Height(), 0);
        EXPECT_LT(actual.Height(), expected.Height());
      } else {
        EXPECT_EQ(actual, expected) << c.id;
      }
      EXPECT_EQ(control.IsWindowVisible(), (c.flags & R::kHidden) == 0) << c.id;
      EXPECT_EQ(control.GetWindowText(), c.kind == R::ControlKind::Picture ? "" : c.text) << c.id;
    }
    d.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dialog.RunModal(), IDCANCEL);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(LayoutTest, TheTemplateFontHasTheMetricsTheTemplatesWereDrawnFor) {
  // The base units 6 by 13 hold only at 96 dpi, so the test requires that screen.
  ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0) << "the offscreen screen";
  // Debian's fonts-wine provides the face (scripts/bootstrap.sh).
  const QFont font = detail::DialogFont("MS Shell Dlg", 8);
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(detail::BaseUnitsOf(font), (BaseUnits{6, 13}));

  // The nine tab labels fit the main dialog's tab control.
  ProbeDialog dialog(R::IDD_MAIN);
  ASSERT_TRUE(Testing::CreateModeless(dialog));
  const Control tabs = dialog.GetDlgItem(R::IDC_TAB);
  ASSERT_TRUE(tabs);
  const QFontMetrics metrics(font);
  int labels = 0;
  for (const char* label :
       {"CPU", "Mainboard", "Memory", "Monitoring", "LED", "Overclocking", "Voltages", "Processes", "Options"})
    labels += metrics.horizontalAdvance(QString::fromLatin1(label));
  // The labels' widths added together must fit the tab control; the test allows no padding around
  // them.
  EXPECT_LE(labels, tabs.GetRect().Width());
  // 266 dialog units × 6 / 4 gives 399 pixels.
  EXPECT_EQ(tabs.GetRect().Width(), MulDiv(266, 6, 4));
}

TEST_F(LayoutTest, AboutDialogIconTakesTheIconSize) {
  const R::DialogTemplate* t = R::FindDialogTemplate(R::IDD_ABOUTBOX);
  ASSERT_NE(t, nullptr);
  const BaseUnits base = ExpectedBaseUnits(*t);
  ProbeDialog about(R::IDD_ABOUTBOX);
  ASSERT_TRUE(Testing::CreateModeless(about));
  const Control version = about.GetDlgItem(R::IDC_ABOUT_VERSION);
  EXPECT_EQ(version.GetRect(), ControlRectFromDialogUnits(base, 42, 14, 114, 8));
  const Control ok = about.GetDlgItem(IDOK);
  EXPECT_EQ(ok.GetRect(), ControlRectFromDialogUnits(base, 113, 41, 50, 14));
  const Control icon = about.GetDlgItem(R::IDC_STATIC);
  EXPECT_EQ(icon.GetKind(), R::ControlKind::Icon);
  // The icon is always 32 by 32 pixels at its template position: 14*6/4 = 21 and 14*13/8 = 22.75,
  // which gives 23.
  EXPECT_EQ(icon.GetRect(), (Rect{MulDiv(14, base.cx, 4), MulDiv(14, base.cy, 8), MulDiv(14, base.cx, 4) + 32,
                                  MulDiv(14, base.cy, 8) + 32}));
}

}  // namespace
}  // namespace Tamber_UI

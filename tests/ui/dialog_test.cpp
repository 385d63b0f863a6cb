// Controls by id, handlers, data exchange and control colours.

#include <QCheckBox>
#include <QImage>
#include <QStyle>
#include <QTemporaryDir>
#include <QWidget>

#include <map>
#include <stdexcept>

#include "tests/support/locale.h"
#include "tests/ui/ui_test.h"
#include "ui/qt/window.h"
#include "ui/tooltip.h"

namespace Tamber_UI {
namespace {

using TestSupport::kProbeTemplate;
using TestSupport::ProbeDialog;
using TestSupport::UiTest;
namespace R = Tamber_Resources;

// Each test starts from a new ProbeDialog built on the probe template. SetUp registers the
// template before building the dialog, because the dialog is looked up by that id. Tests that
// install handlers or an exchange do so before Create, which turns the dialog into a modeless
// window.
class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    TestSupport::RegisterProbeTemplate();
    dialog_ = std::make_unique<ProbeDialog>(kProbeTemplate);
  }
  // ASSERT_TRUE inside a void helper returns only from the helper, so a failed creation is
  // reported but the calling test goes on.
  void Create() { ASSERT_TRUE(Testing::CreateModeless(*dialog_)); }
  Control Item(int id) { return dialog_->GetDlgItem(id); }

  // Counts every handler call, by a name.
  void RecordEverything() {
    // The ranges 1 to 100 take in every id the tests act on except 999 and 4242. An action on
    // those two could not be counted in any case.
    dialog_->OnCommandRange(1, 100, [this](int id) { ++calls_["command " + std::to_string(id)]; });
    dialog_->OnSelChangeRange(1, 100, [this](int id) { ++calls_["sel " + std::to_string(id)]; });
    dialog_->OnEditChangeRange(1, 100, [this](int id) { ++calls_["edit " + std::to_string(id)]; });
    // The key holds the slider's position at the time of the call. "scroll 40 at 37" therefore
    // proves that the handler sees the position after the move, not the one before it.
    dialog_->OnScroll([this](Control slider) {
      ++calls_["scroll " + std::to_string(slider.GetDlgCtrlID()) + " at " + std::to_string(slider.GetPos())];
    });
  }

  std::unique_ptr<ProbeDialog> dialog_;
  // Maps a name such as "command 10" to its call count. Comparing the whole map catches missing
  // calls, doubled calls and unexpected calls at once.
  std::map<std::string, int> calls_;
};

// Every kind of user action runs exactly one matching handler, found by control id.
TEST_F(DialogTest, HandlersRunForWhatTheUserDoesByControlId) {
  RecordEverything();
  int single = 0;
  // Because this single handler wins over the range, "command 12" must be absent from calls_ while
  // single reaches 1.
  dialog_->OnCommand(12, [&] { ++single; });  // beats the range
  Create();

  EXPECT_TRUE(Testing::Click(Item(10)));
  EXPECT_TRUE(Testing::Click(Item(11)));
  EXPECT_EQ(Item(11).GetCheck(), BST_CHECKED) << "a check box toggles itself";
  EXPECT_TRUE(Testing::Click(Item(12)));
  EXPECT_TRUE(Testing::Click(Item(13)));
  EXPECT_EQ(Item(12).GetCheck(), BST_UNCHECKED) << "radio buttons of a group clear each other";
  EXPECT_EQ(Item(13).GetCheck(), BST_CHECKED);
  EXPECT_TRUE(Testing::Click(Item(15)));
  EXPECT_EQ(Item(13).GetCheck(), BST_CHECKED) << "another group is left alone";
  EXPECT_TRUE(Testing::Click(Item(21))) << "a static with kNotify sends clicks";
  EXPECT_TRUE(Testing::Click(Item(70))) << "so does a picture";

  // AddString runs no handler, so only the SelectItem calls below produce the "sel" entries.
  Item(30).AddString("zero");
  Item(30).AddString("one");
  EXPECT_TRUE(Testing::SelectItem(Item(30), 1));
  EXPECT_EQ(Item(30).GetCurSel(), 1);
  Item(60).AddString("row");
  EXPECT_TRUE(Testing::SelectItem(Item(60), 0));
  // Typing into the combo box's edit field counts as an edit change, "edit 31", and not as a
  // selection change.
  EXPECT_TRUE(Testing::TypeText(Item(31), "1.250"));
  EXPECT_EQ(Item(31).GetWindowText(), "1.250");
  EXPECT_TRUE(Testing::TypeText(Item(50), "typed"));
  EXPECT_TRUE(Testing::MoveSlider(Item(40), 37));

  // One entry per user action: the clicks, two selections, two typed fields and the slider move.
  // Id 12 is absent because its own handler took the click.
  const std::map<std::string, int> expected = {
      {"command 10", 1}, {"command 11", 1}, {"command 13", 1}, {"command 15", 1}, {"command 21", 1},
      {"command 70", 1}, {"sel 30", 1},     {"sel 60", 1},     {"edit 31", 1},    {"edit 50", 1},
      {"scroll 40 at 37", 1},
  };
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(single, 1);
}

// Each attempt on a control the user cannot use returns false from its Testing helper. The empty
// calls_ at the end shows that no handler ran either.
TEST_F(DialogTest, WhatTheUserCannotReachDoesNothing) {
  RecordEverything();
  Create();
  EXPECT_FALSE(Testing::Click(Item(20))) << "a plain static sends no clicks";
  EXPECT_FALSE(Testing::Click(Item(81))) << "disabled in the template";
  EXPECT_FALSE(Testing::Click(Item(80))) << "hidden in the template";
  Item(10).EnableWindow(false);
  EXPECT_FALSE(Testing::Click(Item(10)));
  // The control is enabled again before it is hidden, so the next click proves that hiding alone
  // blocks it.
  Item(10).EnableWindow(true);
  Item(10).ShowWindow(SW_HIDE);
  EXPECT_FALSE(Testing::Click(Item(10)));
  EXPECT_FALSE(Testing::SelectItem(Item(30), 0)) << "no items";
  EXPECT_FALSE(Testing::TypeText(Item(30), "x")) << "a drop-down list has no edit field";
  EXPECT_FALSE(Testing::Click(Item(999)));
  EXPECT_TRUE(Testing::TypeText(Item(51), "12a")) << "a number field takes the keys...";
  EXPECT_EQ(Item(51).GetWindowText(), "") << "...but refuses what is not a digit";
  EXPECT_EQ(calls_.size(), 0u);
}

// Changes made in code through Control handles run no handler, even when they change a selection,
// a text, a check or a position. Only user actions do.
TEST_F(DialogTest, ChangesMadeThroughHandlesRunNoHandler) {
  RecordEverything();
  Create();
  Control combo = Item(30);
  combo.AddString("a");
  combo.AddString("b");
  combo.SetCurSel(1);
  combo.ResetContent();
  Item(31).AddString("1.000");
  Item(31).SetCurSel(0);
  Item(31).SetWindowText("2.000");
  Item(11).SetCheck(BST_CHECKED);
  Item(12).SetCheck(BST_CHECKED);
  Item(40).SetRange(10, 20);  // moves the position from 0 to 10
  Item(40).SetPos(15);
  Item(50).SetWindowText("text");
  Item(60).AddString("row");
  Item(60).SetCurSel(0);
  // Flushes anything that was queued, so a handler run later through a posted message would still
  // show up in calls_ before the check.
  Testing::ProcessPostedMessages();
  EXPECT_EQ(calls_.size(), 0u);
  // 15 lies within the range 10..20, so SetPos keeps it as given.
  EXPECT_EQ(Item(40).GetPos(), 15);
}

TEST_F(DialogTest, ComboAndListBoxesKeepTheirSelectionAsTheyAreFilled) {
  Create();
  Control list = Item(30);
  EXPECT_EQ(list.AddString("zero"), 0);
  EXPECT_EQ(list.AddString("one"), 1);
  EXPECT_EQ(list.GetCount(), 2);
  // Items are appended at the next index and none is selected. The drop-down list's text stays
  // empty until an item is selected.
  EXPECT_EQ(list.GetCurSel(), CB_ERR) << "adding items selects none";
  EXPECT_EQ(list.GetWindowText(), "");
  EXPECT_EQ(list.SetCurSel(1), 1);
  EXPECT_EQ(list.GetWindowText(), "one");
  // On a drop-down list the text follows the selection. Setting another text leaves index 1
  // selected.
  list.SetWindowText("zero");
  EXPECT_EQ(list.GetCurSel(), 1) << "a drop-down list's text is its selection";
  // With two items, index 5 returns CB_ERR and also drops the earlier selection.
  EXPECT_EQ(list.SetCurSel(5), CB_ERR);
  EXPECT_EQ(list.GetCurSel(), CB_ERR) << "an index out of range clears the selection";
  EXPECT_EQ(list.GetLBText(0), "zero");
  // An index past the end gives an empty text rather than an error.
  EXPECT_EQ(list.GetLBText(7), "");
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);

  Control edit_combo = Item(31);
  edit_combo.SetWindowText("typed");
  edit_combo.AddString("1.100");
  edit_combo.AddString("1.200");
  EXPECT_EQ(edit_combo.GetWindowText(), "typed") << "adding items leaves the edit text";
  EXPECT_EQ(edit_combo.GetCurSel(), CB_ERR);
  // Selecting index 1 replaces the typed text with that item's text, "1.200".
  edit_combo.SetCurSel(1);
  EXPECT_EQ(edit_combo.GetWindowText(), "1.200");
  edit_combo.ResetContent();
  EXPECT_EQ(edit_combo.GetWindowText(), "") << "emptying a combo box empties its edit field";

  Control listbox = Item(60);
  EXPECT_EQ(listbox.AddString("x"), 0);
  // The list box reports LB_ERR where the combo boxes report CB_ERR.
  EXPECT_EQ(listbox.GetCurSel(), LB_ERR);
  EXPECT_EQ(listbox.SetCurSel(0), 0);
  EXPECT_EQ(listbox.GetLBText(0), "x");
}

// The default range is 0..100. After SetRange(8, 80), SetPos(120) is clamped to 80 and SetPos(3)
// to 8. Page, line and tick settings leave the range as it is.
TEST_F(DialogTest, SlidersKeepThePositionWithinTheRange) {
  Create();
  Control slider = Item(41);
  EXPECT_EQ(slider.GetRangeMin(), 0);
  EXPECT_EQ(slider.GetRangeMax(), 100);
  slider.SetRange(8, 80);
  slider.SetPos(120);
  EXPECT_EQ(slider.GetPos(), 80);
  slider.SetPos(3);
  EXPECT_EQ(slider.GetPos(), 8);
  slider.SetPageSize(5);
  slider.SetLineSize(1);
  slider.SetTicFreq(10);
  EXPECT_EQ(slider.GetRangeMin(), 8);
  EXPECT_EQ(slider.GetRangeMax(), 80);
}

// One field of each binding, loaded into the controls, changed by the user
// and saved back.
struct Fields {
  std::string label = "label text";
  std::string edit = "edit text";
  std::string combo_text = "1.350";
  int number = 42;
  float ratio = 1.5f;
  int check = BST_CHECKED;
  // Index 2 of the group that starts at button 12 checks the third button, 14.
  int radio = 2;
  // -1 leaves every button of the group that starts at 15 unchecked.
  int radio2 = -1;
  // Index 1 needs the list to hold at least two items; init fills it with "a", "b" and "c".
  int index = 1;
  int pos = 25;
};

// The order of the bindings matters. An exchange stops at the first binding that fails, so the
// edit (50) is saved before the number (51) and the ratio (22) are checked, and the slider (40)
// comes after them. The failure test relies on this order.
void Bind(DataExchange& dx, Fields& f) {
  DDX_Text(dx, 20, f.label);
  DDX_Text(dx, 50, f.edit);
  DDX_Text(dx, 31, f.combo_text);
  DDX_Text(dx, 51, f.number);
  DDX_Text(dx, 22, f.ratio);
  DDX_Check(dx, 11, f.check);
  DDX_Radio(dx, 12, f.radio);
  DDX_Radio(dx, 15, f.radio2);
  DDX_CBIndex(dx, 30, f.index);
  DDX_Slider(dx, 40, f.pos);
}

TEST_F(DialogTest, DataExchangeRoundTripsInBothDirections) {
  // The comma locale is installed before anything is formatted or parsed. The macro fails the test
  // when no such locale exists, since then the test would prove nothing.
  Tamber::Testing::ScopedCommaLocale comma;
  TAMBER_REQUIRE_COMMA_LOCALE(comma);
  Fields f;
  dialog_->exchange = [&](DataExchange& dx) { Bind(dx, f); };
  dialog_->init = [&] {
    // Fill the list before the fields go to the controls again.
    Item(30).AddString("a");
    Item(30).AddString("b");
    Item(30).AddString("c");
    EXPECT_TRUE(dialog_->UpdateData(false));
  };
  Create();

  EXPECT_EQ(Item(20).GetWindowText(), "label text");
  EXPECT_EQ(Item(50).GetWindowText(), "edit text");
  EXPECT_EQ(Item(31).GetWindowText(), "1.350");
  EXPECT_EQ(Item(51).GetWindowText(), "42");
  EXPECT_EQ(Item(22).GetWindowText(), "1.5") << "C-locale number in a decimal-comma process";
  EXPECT_EQ(Item(11).GetCheck(), BST_CHECKED);
  // radio = 2 checks button 14 and neither 12 nor 13.
  EXPECT_EQ(Item(14).GetCheck(), BST_CHECKED);
  EXPECT_EQ(Item(12).GetCheck() + Item(13).GetCheck(), 0);
  EXPECT_EQ(Item(15).GetCheck() + Item(16).GetCheck(), 0) << "-1: no button of the group checked";
  EXPECT_EQ(Item(30).GetCurSel(), 1);
  EXPECT_EQ(Item(40).GetPos(), 25);

  Testing::TypeText(Item(50), "changed");
  // The leading space reaches f.combo_text unchanged, because text bindings store the text exactly
  // as typed.
  Testing::TypeText(Item(31), " 0.900");
  Testing::TypeText(Item(51), "7");
  // Exponent notation with a decimal point is read as -22.5, even though the process locale writes
  // commas.
  Item(22).SetWindowText("-2.25e1");
  // The box was checked by the load, so this click unchecks it.
  Testing::Click(Item(11));
  Testing::Click(Item(12));
  // Button 16 is the second of the group that starts at 15, so radio2 becomes 1.
  Testing::Click(Item(16));
  Testing::SelectItem(Item(30), 2);
  Testing::MoveSlider(Item(40), 60);
  ASSERT_TRUE(dialog_->UpdateData(true));
  // The label cannot be edited by the user, so saving keeps its loaded text.
  EXPECT_EQ(f.label, "label text");
  EXPECT_EQ(f.edit, "changed");
  EXPECT_EQ(f.combo_text, " 0.900");
  EXPECT_EQ(f.number, 7);
  EXPECT_EQ(f.ratio, -22.5f);
  EXPECT_EQ(f.check, BST_UNCHECKED);
  EXPECT_EQ(f.radio, 0);
  EXPECT_EQ(f.radio2, 1);
  EXPECT_EQ(f.index, 2);
  EXPECT_EQ(f.pos, 60);
  // No prompt was shown, so every binding passed validation.
  EXPECT_TRUE(prompts_.messages().empty());
}

TEST_F(DialogTest, AValueThatDoesNotValidateStopsTheExchangeAndTellsTheUser) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  // "1,5" fails because numbers are read with a decimal point whatever the locale. "1e39" lies
  // beyond the range of float, and "99999999999" beyond the range of int.
  const Case cases[] = {
      {51, "", "Please enter an integer."},
      {51, "99999999999", "Please enter an integer."},
      {22, "1,5", "Please enter a number."},
      {22, "1e39", "Please enter a number."},
      {22, "abc", "Please enter a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Prompts are cleared for each case, so the check below sees only this case's single message.
    prompts_.Clear();
    Fields f;
    Fields before = f;
    // A new dialog for each case keeps the texts typed in earlier cases out of this one.
    dialog_ = std::make_unique<ProbeDialog>(kProbeTemplate);
    dialog_->exchange = [&](DataExchange& dx) { Bind(dx, f); };
    Create();
    // Edit 50 is bound before the failing field, so its saved text shows that the exchange was
    // partly done before it stopped.
    Testing::TypeText(Item(50), "saved before the failure");
    Item(c.id).SetWindowText(c.text);
    EXPECT_FALSE(dialog_->UpdateData(true));
    EXPECT_EQ(prompts_.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(prompts_.messages()[0].caption, "Tamber");
    EXPECT_EQ(f.edit, "saved before the failure") << "fields bound before the failing one are saved";
    EXPECT_EQ(f.number, before.number) << "the failing field keeps its value";
    EXPECT_EQ(f.ratio, before.ratio);
    EXPECT_EQ(f.pos, before.pos) << "fields after it are not touched";
  }
}

// Id 4242 is not in the template, so the exchange fails in both directions. The slider binding
// after it is never reached, which leaves after at 5.
TEST_F(DialogTest, ABindingToAMissingControlStopsTheExchange) {
  std::string text = "x";
  int after = 5;
  dialog_->exchange = [&](DataExchange& dx) {
    DDX_Text(dx, 4242, text);
    DDX_Slider(dx, 40, after);
  };
  Create();
  EXPECT_FALSE(dialog_->UpdateData(false));
  EXPECT_FALSE(dialog_->UpdateData(true));
  EXPECT_EQ(after, 5);
  int radio = 0;
  // The exchange can be swapped after Create. A radio binding on push button 10 fails because that
  // control is no radio button.
  dialog_->exchange = [&](DataExchange& dx) { DDX_Radio(dx, 10, radio); };
  EXPECT_FALSE(dialog_->UpdateData(true)) << "a radio binding on a push button";
  // This dialog was never created, so there are no controls to load into.
  ProbeDialog no_window(kProbeTemplate);
  EXPECT_FALSE(no_window.UpdateData(false));
}

// The exception's text is shown in an error message box, and the dialog keeps sending later clicks
// to their handlers.
TEST_F(DialogTest, AnExceptionInAHandlerIsShownAndTheDialogGoesOn) {
  int after = 0;
  dialog_->OnCommand(10, [] { throw std::runtime_error("the chip did not answer"); });
  dialog_->OnCommand(11, [&] { ++after; });
  Create();
  EXPECT_TRUE(Testing::Click(Item(10)));
  EXPECT_EQ(prompts_.texts(), std::vector<std::string>{"the chip did not answer"});
  EXPECT_EQ(prompts_.messages()[0].type, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(Testing::Click(Item(11)));
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(dialog_->IsWindow());
}

TEST_F(DialogTest, HandlesOfAGoneWindowAreEmptyAndHarmless) {
  Create();
  // The handle is taken while the window exists, so the checks after DestroyWindow test a handle
  // that has outlived its window.
  Control button = Item(10);
  EXPECT_TRUE(button);
  EXPECT_EQ(button.GetDlgCtrlID(), 10);
  EXPECT_FALSE(Item(4242)) << "an id the template does not have";
  dialog_->DestroyWindow();
  EXPECT_FALSE(dialog_->IsWindow());
  EXPECT_FALSE(button);
  // These calls on a dead handle do nothing. The getters return an empty text and CB_ERR.
  button.SetWindowText("x");
  button.EnableWindow(false);
  EXPECT_EQ(button.GetWindowText(), "");
  EXPECT_EQ(button.GetCurSel(), CB_ERR);
  EXPECT_FALSE(dialog_->GetDlgItem(10));
  // Without a window, SetTimer returns 0 and PostMessage returns false.
  EXPECT_EQ(dialog_->SetTimer(1, 100), 0u);
  EXPECT_FALSE(dialog_->PostMessage(WM_APP));
  // A window made again has fresh controls.
  Create();
  EXPECT_TRUE(Item(10));
  // init runs once for each creation, so it has now run twice.
  EXPECT_EQ(dialog_->init_runs, 2);
}

TEST_F(DialogTest, StateChangesThroughHandles) {
  Create();
  Control label = Item(20);
  EXPECT_TRUE(label.IsWindowVisible());
  label.ShowWindow(SW_HIDE);
  EXPECT_FALSE(label.IsWindowVisible());
  label.ShowWindow(SW_SHOW);
  EXPECT_TRUE(label.IsWindowVisible());
  EXPECT_FALSE(Item(81).IsWindowEnabled());
  Item(81).EnableWindow();
  EXPECT_TRUE(Item(81).IsWindowEnabled());
  dialog_->SetDlgItemText(82, "Frame");
  EXPECT_EQ(dialog_->GetDlgItemText(82), "Frame");
  EXPECT_EQ(Item(82).GetKind(), R::ControlKind::GroupBox);
  EXPECT_EQ(dialog_->GetDlgItemText(R::IDC_STATIC), "first label") << "the first of several unaddressed labels";
  // The client rectangle starts at 0,0 and has the control's width and height.
  EXPECT_EQ(Item(10).GetClientRect(), (Rect{0, 0, Item(10).GetRect().Width(), Item(10).GetRect().Height()}));
}

// A picture's rectangle keeps its top-left corner and takes the size of the bitmap it shows;
// bitmap 305 makes it 93 by 70 pixels. An id with no bitmap (299) fails and keeps the current
// bitmap, 0 clears it, and a label refuses a bitmap.
TEST_F(DialogTest, PicturesShowABitmapAtItsOwnSize) {
  Create();
  Control picture = Item(70);
  const Rect before = picture.GetRect();
  EXPECT_EQ(picture.GetBitmap(), 301);
  EXPECT_EQ(before.Width(), 95);
  ASSERT_TRUE(picture.SetBitmap(305));
  EXPECT_EQ(picture.GetBitmap(), 305);
  EXPECT_EQ(picture.GetRect(), (Rect{before.left, before.top, before.left + 93, before.top + 70}));
  EXPECT_FALSE(picture.SetBitmap(299)) << "no such bitmap";
  EXPECT_EQ(picture.GetBitmap(), 305);
  EXPECT_TRUE(picture.SetBitmap(0));
  EXPECT_EQ(picture.GetBitmap(), 0);
  EXPECT_FALSE(Item(20).SetBitmap(301)) << "not a picture";
}

// The widget of a control, to look at what is drawn.
QWidget* WidgetOf(const Control& control) {
  auto window = detail::Access::WindowOf(control);
  // WindowOf is null for a handle without a window, and then there is no widget to grab.
  return window ? window->Entry(detail::Access::IndexOf(control))->widget.data() : nullptr;
}

// A widget on a screen of `dpi` dots per inch, as a style measuring for it
// sees it.
class DpiWidget : public QWidget {
 public:
  explicit DpiWidget(int dpi) : dpi_(dpi) {}

 protected:
  // Only the dpi metrics are replaced. A style that measures for this widget sees the chosen dpi,
  // while every other metric stays the widget's own.
  int metric(PaintDeviceMetric metric) const override {
    return metric == PdmDpiX || metric == PdmDpiY ? dpi_ : QWidget::metric(metric);
  }

 private:
  int dpi_;
};

// A check box is drawn with the box and gap the templates were laid out
// for: 13 and 3 pixels at 96 dpi, in proportion at other resolutions. A
// wider box or gap cuts the label of a template's narrow check box.
TEST_F(DialogTest, CheckBoxesHaveTheTemplatesBoxAndGapAtEveryResolution) {
  Create();
  QWidget* box = WidgetOf(Item(11));
  ASSERT_NE(qobject_cast<QCheckBox*>(box), nullptr);
  const QStyle* style = box->style();
  struct Case {
    int dpi, indicator, spacing;
  };
  // The values scale from 96 dpi with halves rounded up. At 144 dpi, 13 × 1.5 = 19.5 gives 20 and
  // 3 × 1.5 = 4.5 gives 5. At 192 dpi both are doubled, giving 26 and 6.
  const Case cases[] = {{96, 13, 3}, {144, 20, 5}, {192, 26, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    DpiWidget screen(c.dpi);
    ASSERT_EQ(screen.logicalDpiX(), c.dpi);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &screen), c.indicator);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &screen), c.indicator);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &screen), c.spacing);
  }
}

// True when some pixel of the image is clearly blue.
bool ShowsBlue(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Edge pixels of text blend with the background and fail the test, but one pixel fully drawn
      // in the colour is enough.
      if (c.blue() > 150 && c.red() < 100 && c.green() < 100) return true;
    }
  }
  return false;
}

TEST_F(DialogTest, TheColourHandlerDecidesHowControlsAreDrawn) {
  COLORREF swatch = RGB(255, 0, 0);
  // The handler runs at each query and each paint. It reads swatch by reference, so changing
  // swatch changes the next drawing.
  dialog_->OnCtlColor([&](CtlColor& c) {
    if (c.kind == CTLCOLOR_STATIC && c.id == 22) c.SetTextColor(RGB(0, 0, 255));
    if (c.kind == CTLCOLOR_STATIC && c.id == 21) c.SetBrush(swatch);
  });
  Create();
  Item(22).SetWindowText("1.234 V");

  const CtlColor value = Item(22).QueryCtlColor();
  EXPECT_EQ(value.id, 22);
  EXPECT_EQ(value.kind, CTLCOLOR_STATIC);
  EXPECT_EQ(value.text_color, RGB(0, 0, 255));
  // Only the text colour was set, so the brush stays empty.
  EXPECT_FALSE(value.brush.has_value());
  EXPECT_FALSE(Item(20).QueryCtlColor().text_color.has_value()) << "labels keep the default";
  EXPECT_EQ(Item(10).QueryCtlColor().kind, CTLCOLOR_BTN);
  EXPECT_EQ(Item(50).QueryCtlColor().kind, CTLCOLOR_EDIT);

  const QImage blue_text = WidgetOf(Item(22))->grab().toImage();
  EXPECT_TRUE(ShowsBlue(blue_text)) << "the value is drawn in blue";
  const QImage plain = WidgetOf(Item(20))->grab().toImage();
  EXPECT_FALSE(ShowsBlue(plain));

  QImage red = WidgetOf(Item(21))->grab().toImage();
  // The sample is taken at mid-width on row 1, inside the swatch.
  EXPECT_EQ(red.pixelColor(red.width() / 2, 1), QColor(255, 0, 0)) << "the swatch is filled with its brush";
  swatch = RGB(0, 255, 0);
  // Invalidate makes the widget ask the handler again on the next paint, so it picks up the new
  // swatch colour.
  Item(21).Invalidate();
  red = WidgetOf(Item(21))->grab().toImage();
  EXPECT_EQ(red.pixelColor(red.width() / 2, 1), QColor(0, 255, 0));
}

// AddTool fails before Create and fails for a control that does not exist. Texts are shown only
// while the tooltip is active, and they vanish when the ToolTip object goes out of scope.
TEST_F(DialogTest, TooltipsShowTheirTextsWhileActive) {
  Create();
  {
    ToolTip tips;
    EXPECT_FALSE(tips.AddTool(Item(40), "before Create"));
    ASSERT_TRUE(tips.Create(*dialog_));
    EXPECT_TRUE(tips.AddTool(Item(40), "Orlo recommends applying 103 or less when setting the BCLK."));
    EXPECT_TRUE(tips.AddTool(Item(10), "Hotkey: F5"));
    EXPECT_FALSE(tips.AddTool(Item(4242), "no such control"));
    EXPECT_EQ(Testing::ToolTipText(Item(10)), "") << "not active yet";
    tips.Activate(true);
    EXPECT_EQ(Testing::ToolTipText(Item(10)), "Hotkey: F5");
    EXPECT_EQ(Testing::ToolTipText(Item(40)), "Orlo recommends applying 103 or less when setting the BCLK.");
    tips.Activate(false);
    EXPECT_EQ(Testing::ToolTipText(Item(10)), "");
    tips.Activate(true);
  }
  EXPECT_EQ(Testing::ToolTipText(Item(10)), "") << "gone with the tooltip";
  ProbeDialog no_window(kProbeTemplate);
  ToolTip orphan;
  // Create fails because this dialog has no window to attach to.
  EXPECT_FALSE(orphan.Create(no_window));
}

TEST_F(DialogTest, AScreenshotShowsTheWholeDialog) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath(QStringLiteral("probe.png")).toStdString();
  // Without a window there is nothing to capture, and SaveScreenshot returns false.
  EXPECT_FALSE(Testing::SaveScreenshot(*dialog_, path)) << "no window yet";
  Create();
  ASSERT_TRUE(Testing::SaveScreenshot(*dialog_, path));
  const QImage image(QString::fromStdString(path));
  const Rect client = dialog_->GetClientRect();
  // The image has the size of the client rectangle.
  EXPECT_EQ(image.width(), client.Width());
  EXPECT_EQ(image.height(), client.Height());
}

TEST_F(DialogTest, SystemMenuItemsSendTheirCommands) {
  std::vector<unsigned> commands;
  dialog_->OnSysCommand([&](unsigned command) { commands.push_back(command); });
  Create();
  Menu menu = dialog_->GetSystemMenu();
  ASSERT_TRUE(menu);
  menu.AppendSeparator();
  menu.AppendItem(16, "&About Tamber...");
  const std::vector<std::pair<unsigned, std::string>> items = {{0, ""}, {16, "&About Tamber..."}};
  // A separator is listed as id 0 with an empty text.
  EXPECT_EQ(Testing::SystemMenuItems(*dialog_), items);
  EXPECT_TRUE(Testing::ChooseSystemMenuItem(*dialog_, 16));
  // Id 17 is not on the menu, so choosing it fails and sends no command.
  EXPECT_FALSE(Testing::ChooseSystemMenuItem(*dialog_, 17));
  EXPECT_EQ(commands, std::vector<unsigned>{16});

  // A template with only an id and a size creates a window that has no system menu.
  R::DialogTemplate bare;
  bare.id = 9002;
  bare.cx = 50;
  bare.cy = 20;
  R::RegisterDialogTemplate(bare);
  ProbeDialog no_menu(9002);
  ASSERT_TRUE(Testing::CreateModeless(no_menu));
  EXPECT_FALSE(no_menu.GetSystemMenu());
}

}  // namespace
}  // namespace Tamber_UI

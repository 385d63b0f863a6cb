// Questions to the user, modal dialogs and the application profile.

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include "resources/resource_ids.h"
#include "tests/ui/ui_test.h"
#include "ui/qt/window.h"
#include "ui/profile.h"
#include "ui/prompts.h"

namespace Tamber_UI {
namespace {

namespace R = Tamber_Resources;
using TestSupport::kProbeTemplate;
using TestSupport::ProbeDialog;
using TestSupport::UiTest;

// The scripted prompts come from UiTest. This fixture only registers the probe template.
class PromptsTest : public UiTest {
 protected:
  void SetUp() override { TestSupport::RegisterProbeTemplate(); }
};

// The free MessageBox goes through the scripted prompts, and its default caption is "Tamber". An
// unscripted call answers with the first button: IDOK for MB_OK and MB_OKCANCEL, IDYES for
// MB_YESNO.
TEST_F(PromptsTest, MessageBoxesGoThroughTheSeamWithTheDefaultCaption) {
  prompts_.AnswerNext(IDNO);
  EXPECT_EQ(MessageBox("Install ICC Proxy?\nPlease make sure Intel ME Driver installed first.",
                       MB_YESNO | MB_ICONQUESTION),
            IDNO);
  // A call without a type is recorded as MB_OK.
  EXPECT_EQ(MessageBox("Profile is not exist."), IDOK) << "unscripted: the first button";
  EXPECT_EQ(MessageBox("Save profile 04?", MB_OKCANCEL | MB_ICONWARNING, "Options"), IDOK);
  EXPECT_EQ(MessageBox("Again?", MB_YESNO), IDYES);

  ProbeDialog dialog(kProbeTemplate);
  ASSERT_TRUE(Testing::CreateModeless(dialog));
  prompts_.AnswerNext(IDCANCEL);
  // A dialog's MessageBox also goes through the seam and also uses the default caption.
  EXPECT_EQ(dialog.MessageBox("Load profile 02?", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);

  const auto& shown = prompts_.messages();
  // Five messages in all: four from the free calls, then the dialog's at index 4.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].text, "Install ICC Proxy?\nPlease make sure Intel ME Driver installed first.");
  EXPECT_EQ(shown[0].caption, "Tamber");
  EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(shown[1].type, MB_OK);
  EXPECT_EQ(shown[2].caption, "Options");
  EXPECT_EQ(shown[4].text, "Load profile 02?");
  EXPECT_EQ(shown[4].caption, "Tamber");
}

TEST_F(PromptsTest, TheColourChooserIsAnsweredByTheSeam) {
  ProbeDialog dialog(kProbeTemplate);
  ASSERT_TRUE(Testing::CreateModeless(dialog));
  // The scripted colour is returned once. The next request has no answer and acts as cancelled.
  prompts_.AnswerNextColor(RGB(255, 0, 0));
  EXPECT_EQ(dialog.ChooseColor(RGB(255, 255, 255), CC_FULLOPEN), RGB(255, 0, 0));
  EXPECT_EQ(dialog.ChooseColor(RGB(1, 2, 3)), std::nullopt) << "unscripted: cancelled";
  ASSERT_EQ(prompts_.color_requests().size(), 2u);
  // RGB(255, 255, 255) is 0x00FFFFFF, the initial colour of the first request.
  EXPECT_EQ(prompts_.color_requests()[0].initial, 0x00FFFFFFu);
  EXPECT_EQ(prompts_.color_requests()[0].flags, CC_FULLOPEN);
  EXPECT_EQ(prompts_.color_requests()[1].initial, RGB(1, 2, 3));
  // Red sits in the low byte: RGB(255, 0, 0) becomes 0x000000FF.
  EXPECT_EQ(RGB(255, 0, 0), 0x000000FFu) << "colours are 0x00BBGGRR";
}

// While the inner seam is alive, it takes every prompt. After it leaves scope, the fixture's seam
// receives them again. The outer record holds only "outer", so the inner prompt never reached it.
TEST_F(PromptsTest, SeamsNestAndRestore) {
  {
    Testing::ScriptedPrompts inner;
    inner.AnswerNext(IDNO);
    EXPECT_EQ(MessageBox("inner", MB_YESNO), IDNO);
    EXPECT_EQ(inner.texts(), std::vector<std::string>{"inner"});
  }
  MessageBox("outer");
  EXPECT_EQ(prompts_.texts(), std::vector<std::string>{"outer"});
}

// ModalHandler runs its callback inside the modal loop with the running dialog. RunModal returns
// the code the dialog ended with.
TEST_F(PromptsTest, AModalDialogRunsUntilEndDialogAndLosesItsWindow) {
  ProbeDialog dialog(kProbeTemplate);
  std::string typed;
  dialog.exchange = [&](DataExchange& dx) { DDX_Text(dx, 50, typed); };
  bool visible_while_running = false;
  Testing::ModalHandler drive([&](Dialog& d) {
    visible_while_running = d.IsWindowVisible();
    Testing::TypeText(d.GetDlgItem(50), "kept");
    d.PostMessage(WM_COMMAND, IDOK);  // as Enter on the default button would
  });
  EXPECT_EQ(dialog.RunModal(), IDOK);
  EXPECT_EQ(dialog.init_runs, 1);
  EXPECT_TRUE(visible_while_running);
  // The IDOK command runs the data exchange before ending, which copies the field text into typed.
  EXPECT_EQ(typed, "kept") << "OK saves the fields before the dialog ends";
  EXPECT_FALSE(dialog.IsWindow());
  // init_runs was checked after the first run. The second run builds a new window from the same
  // object.
  EXPECT_EQ(dialog.RunModal(), IDOK) << "it can run again";
}

// The exchange fails because "many" is not an integer, so OK shows "Please enter an integer."
// (answered by the script) and the dialog stays. The queued WM_APP then finds it visible and
// cancels it.
TEST_F(PromptsTest, OkWithAFieldThatDoesNotValidateKeepsTheDialogOpen) {
  ProbeDialog dialog(kProbeTemplate);
  int number = 0;
  dialog.exchange = [&](DataExchange& dx) { DDX_Text(dx, 50, number); };
  int rounds = 0;
  Testing::ModalHandler drive([&](Dialog& d) {
    Testing::TypeText(d.GetDlgItem(50), "many");
    Testing::Click(d.GetDlgItem(10));  // a button with a handler that asks for OK
  });
  // IDOK is queued before WM_APP, so the visibility check runs only after the failed OK has been
  // handled.
  dialog.OnCommand(10, [&] {
    dialog.PostMessage(WM_COMMAND, IDOK);
    dialog.PostMessage(WM_APP);
  });
  dialog.OnMessage(WM_APP, [&](WPARAM, LPARAM) {
    ++rounds;
    EXPECT_TRUE(dialog.IsWindowVisible()) << "still running after the failed OK";
    dialog.PostMessage(WM_COMMAND, IDCANCEL);  // as Escape would
  });
  EXPECT_EQ(dialog.RunModal(), IDCANCEL);
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(prompts_.texts(), std::vector<std::string>{"Please enter an integer."});
}

// Presses a key on the dialog's window, as the keyboard would.
void PressKey(Dialog& d, int key) {
  // sendEvent delivers the key press synchronously to the dialog's Qt window. Only a press is
  // sent, with no release.
  QWidget* window = detail::Access::WindowOf(d)->widget;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
}

TEST_F(PromptsTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  struct Case {
    int template_id;
    int key;
    int expected;
  };
  // The About dialog's OK is its default button; the main dialog has none,
  // so Enter does nothing there and the dialog ends with 99.
  const Case cases[] = {{100, Qt::Key_Return, IDOK}, {100, Qt::Key_Escape, IDCANCEL},
                        {200, Qt::Key_Return, 99},   {200, Qt::Key_Escape, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template_id);
    ProbeDialog dialog(c.template_id);
    Testing::ModalHandler drive([&](Dialog& d) {
      PressKey(d, c.key);
      d.PostMessage(WM_APP);
    });
    dialog.OnMessage(WM_APP, [&](WPARAM, LPARAM) { dialog.EndDialog(99); });
    EXPECT_EQ(dialog.RunModal(), c.expected);
  }
}

TEST_F(PromptsTest, EndDialogDuringInitialisationNeverShowsTheDialog) {
  ProbeDialog dialog(kProbeTemplate);
  // init runs inside OnInitDialog, after the base initialisation. Ending there returns 42 without
  // the modal handler ever being called.
  dialog.init = [&] { dialog.EndDialog(42); };
  bool driven = false;
  Testing::ModalHandler drive([&](Dialog&) { driven = true; });
  EXPECT_EQ(dialog.RunModal(), 42);
  EXPECT_FALSE(driven);
  ProbeDialog missing(4242);
  // A template id that is not registered makes RunModal return -1.
  EXPECT_EQ(missing.RunModal(), -1) << "no such template";
}

// The inner dialog's whole modal loop runs inside Click, because the command handler is
// synchronous. The outer dialog ends only after the inner one has returned IDCANCEL.
TEST_F(PromptsTest, ANestedModalDialogReturnsToItsOwner) {
  ProbeDialog outer(kProbeTemplate);
  ProbeDialog inner(kProbeTemplate);
  int inner_result = 0;
  outer.OnCommand(10, [&] { inner_result = inner.RunModal(&outer); });
  Testing::ModalHandler drive([&](Dialog& d) {
    if (&d == &outer) {
      Testing::Click(d.GetDlgItem(10));  // runs the inner dialog to its end
      d.EndDialog(7);
    } else {
      d.EndDialog(IDCANCEL);
    }
  });
  EXPECT_EQ(outer.RunModal(), 7);
  EXPECT_EQ(inner_result, IDCANCEL);
}

TEST_F(PromptsTest, EndingNestedWindowsLeavesTheDialogsOwnLoopInnermost) {
  // Above the outer dialog: a dialog of this layer and, above that, the
  // toolkit's own message box.
  ProbeDialog outer(kProbeTemplate);
  ProbeDialog inner(kProbeTemplate);
  int inner_result = 0;
  int box_answer = 0;
  bool box_left_open = false;
  bool outer_still_running = false;
  outer.OnCommand(10, [&] { inner_result = inner.RunModal(&outer); });
  inner.OnCommand(10, [&] {
    // SetUserPrompts returns the seam it replaces. It is put back after the question, so later
    // prompts go to the script again.
    IUserPrompts* scripted = SetUserPrompts(nullptr);  // the toolkit's box
    // A zero-delay single shot fires once an event loop runs. Here that is the message box's own
    // loop, opened by the MessageBox call below.
    QTimer::singleShot(0, [&] {
      outer.EndNestedModalWindows();
      // After EndNestedModalWindows, the active modal widget should no longer be the message box.
      box_left_open = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
      outer_still_running = outer.IsWindowVisible();
      // If the box is still open, closing the box and the inner dialog here lets the test reach
      // its expectations instead of hanging.
      if (box_left_open) {
        // Not ended: close both here, so the test goes on.
        dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())->done(0);
        inner.EndDialog(IDOK);
      }
      outer.EndDialog(7);
    });
    box_answer = MessageBox("Question?", MB_YESNO);
    SetUserPrompts(scripted);
  });
  // The same driver serves both dialogs. Clicking 10 on the outer dialog runs the inner one, and
  // clicking 10 on the inner dialog asks the question.
  Testing::ModalHandler drive([&](Dialog& d) { Testing::Click(d.GetDlgItem(10)); });
  EXPECT_EQ(outer.RunModal(), 7);
  EXPECT_FALSE(box_left_open);
  EXPECT_TRUE(outer_still_running);
  EXPECT_EQ(box_answer, IDNO);  // as if closed without a button
  // The inner dialog is expected to end with IDCANCEL from EndNestedModalWindows. The outer dialog
  // keeps running until it ends with 7.
  EXPECT_EQ(inner_result, IDCANCEL);
}

TEST_F(PromptsTest, AnApplicationWindowIsOwnedByNoWindowAndOtherDialogsAreOwned) {
  // The main dialog's template asks for a task-bar entry; the About box's
  // does not. Each runs above a dialog that is already running.
  struct Case {
    int template_id;
    Qt::WindowType type;
    bool owned;
  };
  // The main template yields a top-level Qt::Window with no parent. The About template yields a
  // Qt::Dialog parented to the outer dialog's widget.
  const Case cases[] = {{R::IDD_MAIN, Qt::Window, false}, {R::IDD_ABOUTBOX, Qt::Dialog, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template_id);
    ProbeDialog outer(kProbeTemplate);
    ProbeDialog inner(c.template_id);
    QWidget* outer_widget = nullptr;
    QWidget* inner_widget = nullptr;
    outer.OnCommand(10, [&] { inner.RunModal(&outer); });
    Testing::ModalHandler drive([&](Dialog& d) {
      if (&d == &outer) {
        // While only the outer dialog runs, the active modal widget is its own widget. The inner
        // case compares its parent against this.
        outer_widget = QApplication::activeModalWidget();
        Testing::Click(d.GetDlgItem(10));
        d.EndDialog(IDOK);
      } else {
        inner_widget = QApplication::activeModalWidget();
        ASSERT_NE(inner_widget, nullptr);
        EXPECT_EQ(inner_widget->windowType(), c.type);
        // Both checks are needed: the first tests the owned case, and the second ensures an
        // unowned window has no parent at all.
        EXPECT_EQ(inner_widget->parentWidget() == outer_widget, c.owned);
        EXPECT_EQ(inner_widget->parentWidget() == nullptr, !c.owned);
        d.EndDialog(IDOK);
      }
    });
    outer.RunModal();
    EXPECT_NE(inner_widget, nullptr);
  }
}

// The profile lives in a temporary folder for these tests.
class ProfileTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // Points QSettings' native user-scope path at the temporary folder. QTemporaryDir removes that
    // folder when the fixture ends.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
  }
  QTemporaryDir folder_;
};

TEST_F(ProfileTest, ValuesRoundTripAndAbsentOnesGiveTheDefault) {
  EXPECT_EQ(GetProfileString("AffinityProcesses", "Name0", "none"), "none");
  EXPECT_EQ(GetProfileInt("AffinityProcesses", "Mask0", 0), 0u);
  // GetProfileInt returns unsigned, so a default of -1 comes back as 0xFFFFFFFF.
  EXPECT_EQ(GetProfileInt("Settings", "Connect to mobile device", -1), 0xFFFFFFFFu);

  ASSERT_TRUE(WriteProfileString("AffinityProcesses", "Name0", "game.exe"));
  // The cast makes the value negative as an int. Reading it back gives the same 32 bits as an
  // unsigned value.
  ASSERT_TRUE(WriteProfileInt("AffinityProcesses", "Mask0", static_cast<int>(0x80000F0Fu)));
  ASSERT_TRUE(WriteProfileInt("Settings", "Connect to mobile device", 1));
  // A name with non-ASCII letters must round-trip unchanged.
  ASSERT_TRUE(WriteProfileString("AffinityProcesses", "Name1", "Grüße.exe"));
  EXPECT_EQ(GetProfileString("AffinityProcesses", "Name0"), "game.exe");
  EXPECT_EQ(GetProfileInt("AffinityProcesses", "Mask0", 0), 0x80000F0Fu) << "all 32 bits, no sign";
  EXPECT_EQ(GetProfileInt("Settings", "Connect to mobile device", 0), 1u);
  EXPECT_EQ(GetProfileString("AffinityProcesses", "Name1"), "Grüße.exe");

  ASSERT_TRUE(WriteProfileInt("AffinityProcesses", "Mask0", -1));
  EXPECT_EQ(GetProfileInt("AffinityProcesses", "Mask0", 0), 0xFFFFFFFFu);

  // Under the maker's and the application's names.
  QSettings raw(QStringLiteral("Orlo"), QStringLiteral("Tamber"));
  EXPECT_EQ(raw.value(QStringLiteral("AffinityProcesses/Name0")).toString(), QStringLiteral("game.exe"));
}

TEST_F(ProfileTest, ANumberThatIsNotOneGivesTheDefault) {
  ASSERT_TRUE(WriteProfileString("Settings", "Connect to mobile device", "yes"));
  // "yes" does not parse as a number, so the default 0 is returned.
  EXPECT_EQ(GetProfileInt("Settings", "Connect to mobile device", 0), 0u);
  ASSERT_TRUE(WriteProfileString("AffinityProcesses", "Mask3", "99999999999"));
  // 99999999999 needs more than 32 bits, so the default 5 is returned. "4096" parses and is
  // returned as is.
  EXPECT_EQ(GetProfileInt("AffinityProcesses", "Mask3", 5), 5u);
  ASSERT_TRUE(WriteProfileString("AffinityProcesses", "Mask4", "4096"));
  EXPECT_EQ(GetProfileInt("AffinityProcesses", "Mask4", 5), 4096u);
}

}  // namespace
}  // namespace Tamber_UI

// The LED page on a simulated board with the LED controller.
#include "app/led_page.h"

#include <gtest/gtest.h>

#include "board/led/brim_led_protocol.h"
#include "page_fixture.h"
#include "sim/smbus/host_controller.h"
#include "sim/smbus/led_controller.h"

namespace {

using namespace Tamber_App_Testing;
using Tamber_Sim::LedController;
namespace Testing = Tamber_UI::Testing;

// Runs the fixture with the processor only. SetUp installs board 5 and stops the test at once if
// that board's fixture exposes no LED controller. The page is built by Create, not SetUp, so each
// test can set the controller's mode, parameter and colour before the page reads them.
class LedPageTest : public PageTest {
 protected:
  // The page needs no mainboard hardware.
  LedPageTest() : PageTest({.processor_only = true}) {}
  void SetUp() override {
    PageTest::SetUp();
    UseBoard(5);
    led_ = fixture_->led();
    ASSERT_NE(led_, nullptr);
  }
  void TearDown() override {
    // The page is destroyed first, and that closes the controller (see
    // ClosesTheControllerWhenItGoes). This has to happen while the controller that led_ points to
    // is still alive.
    page_.reset();
    PageTest::TearDown();
  }
  void Create() {
    page_ = std::make_unique<CMainboardLed>();
    ASSERT_TRUE(Testing::CreateModeless(*page_));
  }
  Tamber_UI::Control Item(int id) const { return page_->GetDlgItem(id); }
  // Reads the mode combo entry by entry. It is empty when the page found no controller and so
  // filled nothing.
  std::vector<std::string> Modes() const {
    std::vector<std::string> texts;
    for (int i = 0; i < Item(CMainboardLed::IDC_MODE).GetCount(); ++i) texts.push_back(Item(CMainboardLed::IDC_MODE).GetLBText(i));
    return texts;
  }

  LedController* led_ = nullptr;
  std::unique_ptr<CMainboardLed> page_;
};

TEST_F(LedPageTest, ShowsTheControllersModeColourAndFirmware) {
  struct Case {
    uint8_t mode;
    uint8_t parameter;
    int row;
    bool swatch;
  };
  // Each case gives the mode and parameter written to the controller, the combo row the page
  // should select, and whether the colour swatch shows. For example, mode 2 selects row 2
  // (Rainbow) with no swatch. Mode 3 with parameter 255 and the unlisted mode 7 both land on row 0
  // with the swatch shown.
  for (const Case& c : {Case{2, 4, 2, false}, Case{3, 255, 0, true}, Case{5, 4, 3, true}, Case{0, 4, 1, false},
                        Case{7, 4, 0, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Dropping the last page makes the next Create read the new controller state. The first pass
    // resets nothing; passes two to five each destroy a live page.
    page_.reset();
    led_->SetMode(c.mode);
    led_->SetParameter(c.parameter);
    led_->SetColour(0x00336699);
    Create();
    EXPECT_EQ(Modes(), (std::vector<std::string>{"Static ON", "Static OFF", "Rainbow", "Breathing"}));
    EXPECT_EQ(Item(CMainboardLed::IDC_MODE).GetCurSel(), c.row);
    EXPECT_EQ(Item(CMainboardLed::IDC_SWATCH).IsWindowVisible(), c.swatch);
    EXPECT_EQ(page_->GetBrushColour(), Tamber_UI::COLORREF{0x00336699});
    EXPECT_EQ(Item(CMainboardLed::IDC_SWATCH).QueryCtlColor().brush, Tamber_UI::COLORREF{0x00336699});
    EXPECT_FALSE(Item(CMainboardLed::IDC_FIRMWARE).QueryCtlColor().brush.has_value());
    EXPECT_EQ(page_->GetDlgItemText(CMainboardLed::IDC_FIRMWARE), "Ver 0x107 / PType 0x12");
  }
  // Five pages are made but the fifth is still alive here, so four resets give four closes.
  EXPECT_EQ(led_->state().closes, 4) << "each page closed the controller when it went";
}

TEST_F(LedPageTest, ChoosingAModeWritesItWithTheSwatchColour) {
  led_->SetColour(0x000000FF);  // red
  Create();
  ASSERT_TRUE(Testing::SelectItem(Item(CMainboardLed::IDC_MODE), 3));  // Breathing
  // Selecting row 3 writes mode 5 with the swatch colour and 4, the same mode/parameter pairing as
  // the {5, 4, 3, true} case above.
  EXPECT_EQ(led_->shown(), (LedController::Shown{false, 5, 0x000000FF, 4}));
  EXPECT_TRUE(Item(CMainboardLed::IDC_SWATCH).IsWindowVisible());
  ASSERT_TRUE(Testing::SelectItem(Item(CMainboardLed::IDC_MODE), 2));  // Rainbow
  EXPECT_EQ(led_->shown().mode, 2);
  EXPECT_FALSE(Item(CMainboardLed::IDC_SWATCH).IsWindowVisible());
}

TEST_F(LedPageTest, TheSwatchOpensTheColourChooserAndWritesTheChoice) {
  led_->SetColour(0x00FFFFFF);
  Create();
  const int commits = led_->state().commits;
  // A nullopt answer acts as a cancelled chooser, so the commit count must not move. The second
  // answer picks a colour; both requests are recorded.
  prompts_.AnswerNextColor(std::nullopt);
  ASSERT_TRUE(Testing::Click(Item(CMainboardLed::IDC_SWATCH)));
  EXPECT_EQ(led_->state().commits, commits) << "cancelled: nothing written";
  prompts_.AnswerNextColor(Tamber_UI::RGB(0, 128, 255));
  ASSERT_TRUE(Testing::Click(Item(CMainboardLed::IDC_SWATCH)));
  ASSERT_EQ(prompts_.color_requests().size(), 2u);
  EXPECT_EQ(prompts_.color_requests()[0].initial, 0x00FFFFFFu);
  EXPECT_EQ(prompts_.color_requests()[0].flags, Tamber_UI::CC_FULLOPEN);
  // After a chosen colour, the controller holds mode 1 with that colour, and the page's brush
  // follows it.
  EXPECT_EQ(led_->shown(), (LedController::Shown{false, 1, Tamber_UI::RGB(0, 128, 255), 4}));
  EXPECT_EQ(page_->GetBrushColour(), Tamber_UI::RGB(0, 128, 255));
}

TEST_F(LedPageTest, ClosesTheControllerWhenItGoes) {
  Create();
  EXPECT_EQ(led_->state().closes, 0);
  page_.reset();
  EXPECT_EQ(led_->state().closes, 1);
  EXPECT_FALSE(led_->unlocked());
}

TEST_F(LedPageTest, WithoutAControllerThePageStaysEmpty) {
  // With the controller not acknowledging, the page has no controller: no modes, no firmware text,
  // and a swatch click asks for no colour. The fault is cleared before the page goes, and no close
  // is counted because nothing was opened.
  led_->FailNoAck();
  Create();
  EXPECT_FALSE(page_->HasController());
  EXPECT_TRUE(Modes().empty());
  EXPECT_EQ(page_->GetDlgItemText(CMainboardLed::IDC_FIRMWARE), "");
  ASSERT_TRUE(Testing::Click(Item(CMainboardLed::IDC_SWATCH)));
  EXPECT_TRUE(prompts_.color_requests().empty());
  led_->ClearFaults();
  page_.reset();
  EXPECT_EQ(led_->state().closes, 0) << "no controller, nothing to close";
}

}  // namespace

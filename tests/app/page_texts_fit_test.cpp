// What the CPU, Mainboard and Memory pages show on every simulated board
// fits the fields it is shown in.

#include <gtest/gtest.h>

#include "app/cpu_page.h"
#include "app/mainboard_page.h"
#include "app/memory_page.h"
#include "resources/resources.h"
#include "tests/app/dialog_font.h"
#include "tests/app/page_fixture.h"

namespace Tamber_App_Testing {
namespace {

class PageTextsFitTest : public PageTest {
 protected:
  // Every static with an id of its own whose text is not empty.
  void ExpectTextsFit(const Tamber_UI::Dialog& page) {
    // The template found by the page's own template id gives both the controls to measure and the
    // dialog font their widths are measured in.
    const Tamber_Resources::DialogTemplate* t = Tamber_Resources::FindDialogTemplate(page.GetTemplateId());
    ASSERT_NE(t, nullptr);
    const QFontMetrics metrics(DialogFont(*t));
    for (const Tamber_Resources::ControlTemplate& c : t->controls) {
      if (c.id == Tamber_Resources::IDC_STATIC || c.kind != Tamber_Resources::ControlKind::Static) continue;
      const Tamber_UI::Control control = page.GetDlgItem(c.id);
      const std::string text = control.GetWindowText();
      if (text.empty()) continue;
      const Tamber_UI::Rect rect = control.GetRect();
      // A sunken or edged static gives 4 of its width to its frame, so a field 100 wide leaves 96
      // for the text, while its height is used whole.
      const int frame = (c.flags & (Tamber_Resources::kSunken | Tamber_Resources::kStaticEdge)) != 0 ? 4 : 0;
      EXPECT_TRUE(TextFits(metrics, text, rect.Width() - frame, rect.Height()))
          << "page " << page.GetTemplateId() << " control " << c.id << " \"" << text << "\" in " << rect.Width()
          << " x " << rect.Height();
    }
  }
};

TEST_F(PageTextsFitTest, OnEveryBoard) {
  for (int board = 0; board < Tamber_Sim::BoardFixture::kModelCount; ++board) {
    SCOPED_TRACE(board);
    UseBoard(board);
    // Two refreshes a second apart give readings measured across refreshes their values before any
    // page is made.
    for (int tick = 0; tick < 2; ++tick) {
      Tamber_Platform::Time().Sleep(1000);
      Refresh();
    }
    auto cpu = MakePage<CCpu>();
    // The CPU page ticks twice and the Memory page once; the Mainboard page is measured as it was
    // created.
    for (int tick = 0; tick < 2; ++tick) cpu->OnTimerTick();
    auto mainboard = MakePage<CMainboard>();
    auto memory = MakePage<CMemory>();
    memory->OnTimerTick();
    ExpectTextsFit(*cpu);
    ExpectTextsFit(*mainboard);
    ExpectTextsFit(*memory);
    // The pages hold the profile that TearDown resets, so they go first.
    cpu.reset();
    mainboard.reset();
    memory.reset();
    // TearDown closes the computer and profile and restores the paths; SetUp then prepares the
    // surroundings again for the next board.
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace Tamber_App_Testing

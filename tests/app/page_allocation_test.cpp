// A tick of the program while nothing it shows changes: the main dialog's
// tick refreshes the model, then the shown page's own timer fills its texts
// from it. With the readings held still, the whole tick makes no allocation,
// on every board and with every page shown: the hardware reads behind the
// model and the pages read into storage that is already there, the page
// texts fit a short string's own buffer or are made only when their inputs
// change, sensor names are not copied, and no text is set twice in one tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tamber_app.h"
#include "app/tamber_dlg.h"
#include "common/text.h"
#include "page_fixture.h"
#include "resources/resources.h"
#include "sim/boards/board_sensors.h"
#include "sim/clock/clock_library.h"
#include "tests/app/allocation_count.h"
#include "ui/testing.h"

namespace {

namespace Testing = Tamber_UI::Testing;

using Tamber_App_Testing::kPageTimer;

// The text of every control of a page's template.
std::vector<std::string> PageTexts(const Tamber_UI::Dialog& page) {
  std::vector<std::string> texts;
  const Tamber_Resources::DialogTemplate* tmpl = Tamber_Resources::FindDialogTemplate(page.GetTemplateId());
  if (!tmpl) return texts;
  for (const auto& control : tmpl->controls) texts.push_back(page.GetDlgItemText(control.id));
  return texts;
}

using PageTickTest = Tamber_App_Testing::ProgramTest;

TEST_F(PageTickTest, APageShownWhileNothingChangesAllocatesNothingPerTick) {
  // Every board, as the program runs it in a simulated run: the requests
  // reach the machine without a per-call record.
  const std::vector<std::string> timed = {"CPU", "Memory", "Monitoring", "Overclocking", "Voltages"};
  for (int board = 0; board < Tamber_Sim::BoardFixture::kModelCount; ++board) {
    SCOPED_TRACE(Tamber::Text::Format("board %d", board));
    if (board != 0) Restart();
    InstallBoard(board);
    machine().log().SetRecording(false);
    machine().clock_library().SetInstalled(true);
    Tamber_Sim::BoardSensorSet* sensors = fixture_->sensors();
    std::vector<std::string> ticked;
    Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
      auto* main = dynamic_cast<CTamberDlg*>(&dialog);
      if (!main) return;
      CMyTabCtrl& tabs = main->GetTabs();
      for (int i = 0; i < tabs.GetPageCount(); ++i) {
        if (i != 0) {
          ASSERT_TRUE(Testing::SelectItem(tabs.GetControl(), i));
        }
        Testing::ProcessPostedMessages();
        Tamber_UI::Dialog& page = *tabs.GetPage(i);
        if (Testing::RunningTimers(page).count(kPageTimer) == 0) continue;
        const std::string name = tabs.GetControl().GetItemText(i);
        ticked.push_back(name);
        // The board's readings stay at one step of their drift: each pass
        // over the chips starts from the same state.
        const uint64_t held = sensors ? sensors->step() : 0;
        const auto tick = [&] {
          if (sensors) sensors->Apply(held);
          const uint64_t before = g_allocations.load();
          Testing::FireTimer(*main, CTamberDlg::kRefreshTimer);
          Testing::FireTimer(page, kPageTimer);
          return g_allocations.load() - before;
        };
        // The held readings shown (the processor's clocks take two refreshes
        // to be measured).
        tick();
        tick();
        const std::vector<std::string> shown = PageTexts(page);
        EXPECT_EQ(tick(), 0u) << "page " << name;
        EXPECT_EQ(PageTexts(page), shown) << "page " << name << ": the readings moved";
      }
      dialog.EndDialog(Tamber_UI::IDOK);
    });
    CTamberApp app;
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    EXPECT_EQ(ticked, timed);
  }
}

}  // namespace

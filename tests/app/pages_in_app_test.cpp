// The real program on a simulated X299 board with the pages of this folder:
// the LED tab comes with a mainboard, each page runs in its tab. With
// TAMBER_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb), each page
// is also saved as a picture there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/executable_path.h"
#include "app/led_page.h"
#include "app/processes_page.h"
#include "app/tamber_app.h"
#include "app/tamber_dlg.h"
#include "app_fakes.h"
#include "app_testing.h"
#include "page_fixture.h"
#include "hardware/settings/persistent_settings.h"
#include "platform/platform.h"
#include "sim/boards/board_fixture.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"
#include "ui/testing.h"

namespace {

using namespace Tamber_App_Testing;
namespace Testing = Tamber_UI::Testing;

class PagesInAppTest : public ProgramTest {};

TEST_F(PagesInAppTest, TheLedProcessesAndOptionsPagesRunInTheProgram) {
  Tamber_Sim::BoardFixture fixture(8);  // X299 Holm K
  fixture.Install(machine());
  CTamberApp app;  // with the real mainboard: the LED tab comes with it
  const char* shots = std::getenv("TAMBER_SCREENSHOT_DIR");
  std::vector<std::string> tabs;
  std::string led_firmware;
  unsigned processors = 0;
  Testing::ModalHandler handler([&](Tamber_UI::Dialog& dialog) {
    auto* main = dynamic_cast<CTamberDlg*>(&dialog);
    if (!main) return;
    CMyTabCtrl& tab_ctrl = main->GetTabs();
    // A few seconds of the program's life, so the pages have readings to show.
    for (int tick = 0; tick < 3; ++tick) {
      Tamber_Platform::Time().Sleep(CTamberDlg::kRefreshPeriodMs);
      Testing::FireTimer(*main, CTamberDlg::kRefreshTimer);
    }
    for (int i = 0; i < tab_ctrl.GetPageCount(); ++i) {
      tabs.push_back(tab_ctrl.GetControl().GetItemText(i));
      Testing::SelectItem(tab_ctrl.GetControl(), i);
      Testing::ProcessPostedMessages();
      Tamber_UI::Dialog* page = tab_ctrl.GetPage(i);
      // A page showing live values refreshes them each second.
      for (int tick = 0; tick < 2; ++tick) Testing::FireTimer(*page, 1);
      if (auto* led = dynamic_cast<CMainboardLed*>(page)) led_firmware = led->GetDlgItemText(CMainboardLed::IDC_FIRMWARE);
      if (auto* processes = dynamic_cast<CProcesses*>(page)) {
        processors = processes->GetProcessorCount();
        // As a user who chose a slot and a process.
        Testing::SelectItem(processes->GetDlgItem(CProcesses::IDC_SHORTCUT), 1);
        Tamber_UI::Control list = processes->GetDlgItem(CProcesses::IDC_PROCESS);
        for (int item = 1; item < list.GetCount(); ++item)
          if (list.GetLBText(item) == "Game.exe") Testing::SelectItem(list, item);
      }
      if (shots) {
        std::string name = tabs.back();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(Testing::SaveScreenshot(dialog, (std::filesystem::path(shots) / ("page-" + name + ".png")).string()));
      }
    }
    dialog.EndDialog(Tamber_UI::IDOK);
  });
  EXPECT_FALSE(app.InitInstance());
  app.ExitInstance();
  // In tab order, among the others.
  std::vector<std::string> ours;
  for (const std::string& tab : tabs)
    if (tab == "LED" || tab == "Processes" || tab == "Options") ours.push_back(tab);
  EXPECT_EQ(ours, (std::vector<std::string>{"LED", "Processes", "Options"}));
  EXPECT_EQ(led_firmware, "Ver 0x107 / PType 0x12");
  EXPECT_EQ(processors, 12u) << "Core i7-7800X: 6 cores, 2 threads each";
  EXPECT_TRUE(prompts_.texts().empty()) << prompts_.texts().front();
}

}  // namespace

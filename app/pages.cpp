/*
 * Keeps the main dialog's page table in a function-local static, built once on the first call, and
 * picks from it the pages for one board. PagesFor returns pointers into that static table, so they
 * stay valid for the program's run.
 */
#include "app/pages.h"

#include <algorithm>

#include "app/cpu_page.h"
#include "app/led_page.h"
#include "app/mainboard_page.h"
#include "app/memory_page.h"
#include "app/monitoring_page.h"
#include "app/options_page.h"
#include "app/overclocking_page.h"
#include "app/processes_page.h"
#include "app/voltages_page.h"

namespace Tamber_GUI {

std::vector<PageEntry>& PageTable() {
  static std::vector<PageEntry> table = {
      {"CPU", Tamber_UI::PageFactoryOf<CCpu>(), CCpu::IDD, {}},
      {"Mainboard", Tamber_UI::PageFactoryOf<CMainboard>(), CMainboard::IDD, {}},
      {"Memory", Tamber_UI::PageFactoryOf<CMemory>(), CMemory::IDD, {}},
      {"Monitoring", Tamber_UI::PageFactoryOf<CMonitoring>(), 204, {}},
      {"LED", Tamber_UI::PageFactoryOf<CMainboardLed>(), 205, {1, 3, 5, 8, 9, 10}},
      {"Overclocking", Tamber_UI::PageFactoryOf<COverclocking>(), 206, {}},
      {"Voltages", Tamber_UI::PageFactoryOf<CVoltages>(), 207, {}},
      {"Processes", Tamber_UI::PageFactoryOf<CProcesses>(), 208, {}},
      {"Options", Tamber_UI::PageFactoryOf<COptions>(), 209, {}},
  };
  return table;
}

std::vector<const PageEntry*> PagesFor(Tamber_Hardware::BoardModel board_model, bool has_mainboard) {
  std::vector<const PageEntry*> pages;
  for (const PageEntry& entry : PageTable()) {
    if (!entry.factory) continue;
    if (!entry.boards.empty()) {
      if (!has_mainboard) continue;
      // A board-tied entry, such as the LED page with boards {1, 3, 5, 8, 9, 10}, is kept only
      // when a mainboard exists and its model is in the list; model 4, for example, drops the LED
      // tab.
      if (std::find(entry.boards.begin(), entry.boards.end(), board_model) == entry.boards.end()) continue;
    }
    pages.push_back(&entry);
  }
  return pages;
}

}  // namespace Tamber_GUI

#include "app/pages.h"

#include <algorithm>

#include "app/monitoring_page.h"
#include "app/overclocking_page.h"

namespace Tamber_GUI {

std::vector<PageEntry>& PageTable() {
  static std::vector<PageEntry> table = {
      {"CPU", nullptr, 201, {}},
      {"Mainboard", nullptr, 202, {}},
      {"Memory", nullptr, 203, {}},
      {"Monitoring", Tamber_UI::PageFactoryOf<CMonitoring>(), 204, {}},
      {"LED", nullptr, 205, {1, 3, 5, 8, 9, 10}},
      {"Overclocking", Tamber_UI::PageFactoryOf<COverclocking>(), 206, {}},
      {"Voltages", nullptr, 207, {}},
      {"Processes", nullptr, 208, {}},
      {"Options", nullptr, 209, {}},
  };
  return table;
}

std::vector<const PageEntry*> PagesFor(Tamber_Hardware::BoardModel board_model, bool has_mainboard) {
  std::vector<const PageEntry*> pages;
  for (const PageEntry& entry : PageTable()) {
    if (!entry.factory) continue;
    if (!entry.boards.empty()) {
      if (!has_mainboard) continue;
      if (std::find(entry.boards.begin(), entry.boards.end(), board_model) == entry.boards.end()) continue;
    }
    pages.push_back(&entry);
  }
  return pages;
}

}  // namespace Tamber_GUI

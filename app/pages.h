#pragma once

#include <string>
#include <vector>

#include "hardware/types.h"
#include "ui/tab_control.h"

// The main dialog's pages, in tab order. A page is added when its factory
// exists and, for a page tied to boards, when the board model is one of
// them. Each page's issue fills in its factory here.
namespace Tamber_GUI {

struct PageEntry {
  std::string text;                 // the tab's text
  Tamber_UI::PageFactory factory;   // null: the page is not built yet
  int template_id = 0;
  // The boards that have the page; empty: every board.
  std::vector<Tamber_Hardware::BoardModel> boards;
};

// The table itself (CPU, Mainboard, Memory, Monitoring, LED, Overclocking,
// Voltages, Processes, Options).
std::vector<PageEntry>& PageTable();

// The entries the main dialog adds for `board_model`: those with a factory
// whose board list is empty or holds the model. Without a mainboard
// (`has_mainboard` false) the board-tied pages are left out.
std::vector<const PageEntry*> PagesFor(Tamber_Hardware::BoardModel board_model, bool has_mainboard);

}  // namespace Tamber_GUI

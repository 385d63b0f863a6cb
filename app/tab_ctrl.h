#pragma once

#include "ui/tab_control.h"

// The main dialog's tab control (control 1002): it makes each page from its
// factory as a child of the tab control, lays the pages out below the tabs,
// shows the page of the selected tab and tells the pages when they are shown
// and hidden (WM_ACTIVATE), which starts and stops their display timers.
class CMyTabCtrl : public Tamber_UI::TabControl {
 public:
  using Tamber_UI::TabControl::TabControl;
};

#pragma once

// The tab host: a tab control whose tabs each show one page, a child dialog
// that the host makes, keeps and deletes.
//
// Pages are told when they are shown and hidden by a posted WM_ACTIVATE
// (WA_ACTIVE, WA_INACTIVE), which is what starts and stops their display
// timers. The page shown after LayoutPages gets no WM_ACTIVATE.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/control.h"
#include "ui/data_exchange.h"
#include "ui/dialog.h"

namespace Tamber_UI {

// Makes a page object; null when it cannot make one.
using PageFactory = std::function<std::unique_ptr<Dialog>()>;

// A factory for a page class with a default constructor.
template <typename Page>
PageFactory PageFactoryOf() {
  return [] { return std::unique_ptr<Dialog>(std::make_unique<Page>()); };
}

class TabControl {
 public:
  TabControl() = default;
  // Deletes the pages, in tab order.
  virtual ~TabControl();
  TabControl(const TabControl&) = delete;
  TabControl& operator=(const TabControl&) = delete;

  // Binds the host to its tab control (DDX_Control does this). The host
  // handles the control's selection changes itself.
  void Attach(const Control& control);
  const Control& GetControl() const { return control_; }

  // Makes a page with `factory`, creates its window from template
  // `template_id` as a child of the tab control and adds a tab with `text`
  // at the end. False, and no tab, when the factory makes no page or the
  // window cannot be made (the page is then deleted).
  bool AddTab(std::string_view text, const PageFactory& factory, int template_id);

  // Places every page in the area below the tabs (x = client left + 1,
  // y = bottom of tab 0 + 1, width = client right - left of tab 0 - 2,
  // height = client bottom - (bottom of tab 0 + 1) - 2), on top of the
  // z-order; shows page 0 and hides the others.
  void LayoutPages();

  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  Dialog* GetPage(int index) const;
  int GetCurrent() const { return current_; }

 protected:
  // The user selected another tab: hide the current page and post it
  // WA_INACTIVE; current = the selected tab; show that page and post it
  // WA_ACTIVE.
  virtual void OnSelchange();

 private:
  Control control_;
  std::vector<std::unique_ptr<Dialog>> pages_;
  int current_ = 0;
};

void DDX_Control(DataExchange& dx, int id, TabControl& tabs);

}  // namespace Tamber_UI

/*
 * Implements the tab host. Attach routes the tab control's selection changes to OnSelchange,
 * AddTab makes each page a child dialog and appends its tab, and LayoutPages sizes and shows the
 * pages. OnSelchange then swaps the visible page. current_ starts at 0, the page LayoutPages
 * shows.
 */
#include "ui/tab_control.h"

#include <utility>

namespace Tamber_UI {

TabControl::~TabControl() {
  // Unhooks the reflector first, so a selection change cannot reach OnSelchange while the pages
  // are being deleted.
  control_.ReflectSelChange(nullptr);
  for (std::unique_ptr<Dialog>& page : pages_) page.reset();
  pages_.clear();
}

void TabControl::Attach(const Control& control) {
  if (control_) control_.ReflectSelChange(nullptr);
  control_ = control;
  control_.ReflectSelChange([this] { OnSelchange(); });
}

bool TabControl::AddTab(std::string_view text, const PageFactory& factory, int template_id) {
  if (!factory) return false;
  std::unique_ptr<Dialog> page = factory();
  if (!page) return false;
  // On failure the unique_ptr deletes the page and no tab is added.
  if (!page->CreateChild(control_, template_id)) return false;
  // Inserting at GetPageCount() before push_back keeps each tab index equal to its page's index in
  // pages_.
  control_.InsertItem(GetPageCount(), text);
  pages_.push_back(std::move(page));
  return true;
}

void TabControl::LayoutPages() {
  if (pages_.empty()) return;
  const Rect client = control_.GetClientRect();
  const Rect tab0 = control_.GetItemRect(0);
  Rect area;
  area.left = client.left + 1;
  area.top = tab0.bottom + 1;
  // Example: client right 300, tab 0 left 2 and bottom 20 gives top 21 and right 1 + 296 = 297.
  area.right = area.left + (client.right - tab0.left - 2);
  area.bottom = area.top + (client.bottom - (tab0.bottom + 1) - 2);
  for (const std::unique_ptr<Dialog>& page : pages_) {
    page->MoveWindow(area);
    page->BringWindowToTop();
  }
  for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->ShowWindow(i == 0 ? SW_SHOW : SW_HIDE);
}

Dialog* TabControl::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)].get() : nullptr;
}

void TabControl::OnSelchange() {
  // GetPage returns null for an out-of-range index, so that step is skipped.
  if (Dialog* page = GetPage(current_)) {
    page->ShowWindow(SW_HIDE);
    page->PostMessage(WM_ACTIVATE, WA_INACTIVE);
  }
  current_ = control_.GetCurSel();
  if (Dialog* page = GetPage(current_)) {
    page->ShowWindow(SW_SHOW);
    page->PostMessage(WM_ACTIVATE, WA_ACTIVE);
  }
}

void DDX_Control(DataExchange& dx, int id, TabControl& tabs) {
  Control control;
  DDX_Control(dx, id, control);
  if (control.GetKind() != ControlKind::Tab) {
    dx.Fail(control);
  }
  // Rebinds only when unbound or bound to another id, so repeated exchanges keep the existing
  // reflector.
  if (!tabs.GetControl() || tabs.GetControl().GetDlgCtrlID() != id) tabs.Attach(control);
}

}  // namespace Tamber_UI

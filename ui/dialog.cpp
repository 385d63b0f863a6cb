// The toolkit-independent part of Dialog: the message map, dispatch, data
// exchange and questions to the user.

#include "ui/dialog.h"

#include <cstdio>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "ui/backend.h"
#include "ui/prompts.h"

namespace Tamber_UI {

// The dialog's message map, kept behind a pointer made in the constructor. Three id-keyed tables
// hold the notifications; each other handler has one slot, where a later registration replaces the
// earlier one.
struct Dialog::Handlers {
  struct Range {
    int first;
    int last;
    std::function<void(int)> handler;
  };
  // Single ids live in a map; ranges live in a list searched in the order they were added.
  struct Table {
    std::map<int, std::function<void()>> single;
    std::vector<Range> ranges;

    // The handler for `id`, wrapped to take no argument; empty when none.
    std::function<void()> Find(int id) const {
      // A single-id handler is looked up first, so it wins over any range that also covers the id.
      auto it = single.find(id);
      if (it != single.end()) return it->second;
      // With overlapping ranges, the one added first answers.
      for (const Range& range : ranges) {
        if (id >= range.first && id <= range.last) {
          // The handler and id are captured by value, so the returned function stays usable even
          // if the table changes while it runs.
          return [handler = range.handler, id] { handler(id); };
        }
      }
      return {};
    }
    void AddRange(int first, int last, std::function<void(int)> handler) {
      for (Range& range : ranges) {
        // Only identical bounds replace a range. AddRange(10, 20, a) then (10, 20, b) leaves b; a
        // later (10, 25) is appended, and id 15 still reaches b.
        if (range.first == first && range.last == last) {
          range.handler = std::move(handler);
          return;
        }
      }
      ranges.push_back(Range{first, last, std::move(handler)});
    }
  };

  Table commands;
  Table sel_changes;
  Table edit_changes;
  std::function<void(Control)> scroll;
  std::function<void(unsigned)> timer;
  std::function<void(int)> activate;
  // Messages the switch in Dispatch handles never reach this map, even if registered here.
  std::map<unsigned, std::function<void(WPARAM, LPARAM)>> messages;
  std::function<void(unsigned)> sys_command;
  std::function<void(CtlColor&)> ctl_color;
};

namespace detail {

// Thrown to stop a data exchange; caught by UpdateData.
struct ExchangeStopped {};

}  // namespace detail

// The handler table exists before any derived constructor registers its handlers.
Dialog::Dialog(int template_id) : template_id_(template_id), handlers_(std::make_unique<Handlers>()) {}

// After release the window is gone, so Control handles onto it answer empty.
Dialog::~Dialog() { detail::ReleaseWindow(window_); }

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::InitWindow() {
  // OnInitDialog's answer is dropped; an exception from it is shown and the window goes on.
  Guarded([this] { OnInitDialog(); });
}

bool Dialog::UpdateData(bool save_and_validate) {
  if (!IsWindow()) return false;
  DataExchange dx(*this, save_and_validate);
  // Only ExchangeStopped ends the exchange here; other exceptions leave UpdateData for the caller.
  // Fields exchanged before the stop keep their new values.
  try {
    DoDataExchange(dx);
  } catch (const detail::ExchangeStopped&) {
    return false;
  }
  return true;
}

void Dialog::SetDlgItemText(int id, std::string_view text) { GetDlgItem(id).SetWindowText(text); }

std::string Dialog::GetDlgItemText(int id) const { return GetDlgItem(id).GetWindowText(); }

int Dialog::MessageBox(std::string_view text, unsigned type, std::string_view caption) {
  return detail::ShowMessageBox(text, type, caption, this);
}

std::optional<COLORREF> Dialog::ChooseColor(COLORREF initial, unsigned flags) {
  return detail::ShowColorChooser(initial, flags, this);
}

// --- Message map -------------------------------------------------------------

void Dialog::OnCommand(int id, std::function<void()> handler) {
  handlers_->commands.single[id] = std::move(handler);
}
void Dialog::OnCommandRange(int first, int last, std::function<void(int)> handler) {
  handlers_->commands.AddRange(first, last, std::move(handler));
}
void Dialog::OnSelChange(int id, std::function<void()> handler) {
  handlers_->sel_changes.single[id] = std::move(handler);
}
void Dialog::OnSelChangeRange(int first, int last, std::function<void(int)> handler) {
  handlers_->sel_changes.AddRange(first, last, std::move(handler));
}
void Dialog::OnEditChange(int id, std::function<void()> handler) {
  handlers_->edit_changes.single[id] = std::move(handler);
}
void Dialog::OnEditChangeRange(int first, int last, std::function<void(int)> handler) {
  handlers_->edit_changes.AddRange(first, last, std::move(handler));
}
void Dialog::OnScroll(std::function<void(Control)> handler) { handlers_->scroll = std::move(handler); }
void Dialog::OnTimer(std::function<void(unsigned)> handler) { handlers_->timer = std::move(handler); }
void Dialog::OnActivate(std::function<void(int)> handler) { handlers_->activate = std::move(handler); }
void Dialog::OnMessage(unsigned message, std::function<void(WPARAM, LPARAM)> handler) {
  handlers_->messages[message] = std::move(handler);
}
void Dialog::OnSysCommand(std::function<void(unsigned)> handler) { handlers_->sys_command = std::move(handler); }
void Dialog::OnCtlColor(std::function<void(CtlColor&)> handler) { handlers_->ctl_color = std::move(handler); }

// --- Dispatch ------------------------------------------------------------------

void Dialog::Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    detail::ShowMessageBox(e.what(), MB_OK | MB_ICONERROR, {}, this);
  } catch (...) {
    detail::ShowMessageBox("An unexpected error occurred.", MB_OK | MB_ICONERROR, {}, this);
  }
}

void Dialog::Dispatch(unsigned message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // The low word of wparam holds the control id in WM_COMMAND.
      DispatchCommand(static_cast<int>(wparam & 0xFFFF));
      return;
    case WM_ACTIVATE:
      // The handler is copied before the call, so a handler that re-registers itself does not
      // destroy the function it is running in.
      if (auto handler = handlers_->activate) Guarded([&] { handler(static_cast<int>(wparam & 0xFFFF)); });
      return;
    case WM_TIMER:
      if (auto handler = handlers_->timer) Guarded([&] { handler(static_cast<unsigned>(wparam)); });
      return;
    case WM_SYSCOMMAND:
      if (auto handler = handlers_->sys_command) Guarded([&] { handler(static_cast<unsigned>(wparam)); });
      return;
    default:
      break;
  }
  auto it = handlers_->messages.find(message);
  if (it != handlers_->messages.end()) {
    auto handler = it->second;
    Guarded([&] { handler(wparam, lparam); });
  }
}

void Dialog::DispatchCommand(int id) {
  // A registered handler replaces the default behaviour of IDOK and IDCANCEL completely.
  if (auto handler = handlers_->commands.Find(id)) {
    Guarded(handler);
    return;
  }
  // The defaults apply only to modal windows; unhandled commands in a child dialog do nothing.
  if (!window_ || !detail::IsModalWindow(*window_)) return;
  if (id == IDOK) {
    Guarded([this] {
      // On a validation failure UpdateData has already told the user, and the dialog stays open.
      if (UpdateData(true)) EndDialog(IDOK);
    });
  } else if (id == IDCANCEL) {
    // Cancel ends without moving control values into the fields.
    EndDialog(IDCANCEL);
  }
}

void Dialog::DispatchSelChange(int id) {
  if (auto handler = handlers_->sel_changes.Find(id)) Guarded(handler);
}

void Dialog::DispatchEditChange(int id) {
  if (auto handler = handlers_->edit_changes.Find(id)) Guarded(handler);
}

void Dialog::DispatchScroll(const Control& slider) {
  // One handler serves every slider; the slider itself tells which one moved.
  if (auto handler = handlers_->scroll) Guarded([&] { handler(slider); });
}

void Dialog::DispatchCtlColor(CtlColor& color) {
  auto handler = handlers_->ctl_color;
  if (!handler) return;
  // Asked while painting: a message box from here would paint again, so a
  // failure leaves the default colours and is only reported on stderr.
  try {
    handler(color);
  } catch (const std::exception& e) {
    // The template id identifies which dialog's handler failed.
    std::fprintf(stderr, "Tamber: colour handler of dialog %d failed: %s\n", template_id_, e.what());
  } catch (...) {
    std::fprintf(stderr, "Tamber: colour handler of dialog %d failed\n", template_id_);
  }
}

// --- Data exchange ----------------------------------------------------------------

Control DataExchange::PrepareCtrl(int id) {
  Control control = dialog_.GetDlgItem(id);
  // An unknown id is a programming error, not user input, so it is logged rather than shown.
  if (!control) {
    std::fprintf(stderr, "Tamber: data exchange of dialog %d names control %d, which it does not have\n",
                 dialog_.GetTemplateId(), id);
    throw detail::ExchangeStopped{};
  }
  return control;
}

void DataExchange::Fail(const Control& control) {
  Control focus = control;
  // The focus moves to the control before the stop, so the user lands on the value to correct.
  focus.SetFocus();
  throw detail::ExchangeStopped{};
}

}  // namespace Tamber_UI

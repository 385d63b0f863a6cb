#pragma once

// Dialogs made from templates.
//
// A dialog is a C++ object that outlives its window: it is constructed with
// its template id, registers its handlers (its message map) in its
// constructor, and gets a window when it runs modally (RunModal) or is
// created as a child of another window (CreateChild, for pages). The window
// is built from the template: every control at the place its dialog units
// give, with the template's texts and flags. Then OnInitDialog runs; the
// base version transfers the fields to the controls (UpdateData(false)).
//
// A dialog must outlive its modal loop and must not be deleted by its own
// handlers.
//
// Handlers run on the user-interface thread, one at a time. A posted message
// is queued on the event loop: it arrives after the handler that posted it
// has returned, in the order of posting. An exception thrown by a handler is
// shown in a message box, and the dialog goes on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/control.h"
#include "ui/data_exchange.h"
#include "ui/types.h"

namespace Tamber_UI {

class Dialog;
class DataExchange;

namespace detail {
class Window;
struct PostTarget;
struct Access;
}  // namespace detail

// A handle to post messages to a dialog's window from anywhere, on any
// thread. Messages posted after the window is gone go nowhere.
class WindowHandle {
 public:
  WindowHandle() = default;
  bool PostMessage(unsigned message, WPARAM wparam = 0, LPARAM lparam = 0) const;
  bool IsWindow() const;

 private:
  friend struct detail::Access;
  explicit WindowHandle(std::shared_ptr<detail::PostTarget> target) : target_(std::move(target)) {}
  std::shared_ptr<detail::PostTarget> target_;
};

// The window's system menu, when its template has one. Choosing an item
// sends its command to the dialog's system-command handler.
class Menu {
 public:
  Menu() = default;
  explicit operator bool() const { return !window_.expired(); }
  void AppendSeparator();
  void AppendItem(unsigned command, std::string_view text);

 private:
  friend struct detail::Access;
  explicit Menu(std::weak_ptr<detail::Window> window) : window_(std::move(window)) {}
  std::weak_ptr<detail::Window> window_;
};

class Dialog {
 public:
  explicit Dialog(int template_id);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  int GetTemplateId() const { return template_id_; }

  // --- Windows ------------------------------------------------------------
  // Builds the window, runs OnInitDialog, shows the window and runs a modal
  // loop until EndDialog; the window is destroyed before it returns. Answers
  // EndDialog's result, or -1 when the window cannot be made (no such
  // template, or already running). `owner`: the window it stays above; by
  // default the active modal window, if any.
  int RunModal(Dialog* owner = nullptr);
  // Ends the modal loop with `result`; from OnInitDialog, the window is
  // never shown. A child dialog is only hidden.
  void EndDialog(int result);
  // Ends every other modal window of the process that runs above this one
  // (dialogs of this layer with IDCANCEL; message boxes and the colour
  // chooser as if closed without a button), so that this dialog's own loop
  // is the innermost one again. For a request to end the program that may
  // arrive while a nested window is open.
  void EndNestedModalWindows();

  // Creates the window as a child of `parent` (a control, such as a tab
  // control, or another dialog) from template `template_id` (0: the
  // dialog's own), then runs OnInitDialog. Visible only when the template
  // says so. False when the window cannot be made.
  bool CreateChild(const Control& parent, int template_id = 0);
  bool CreateChild(Dialog& parent, int template_id = 0);
  void DestroyWindow();
  bool IsWindow() const;

  void ShowWindow(int show);  // SW_HIDE or SW_SHOW
  bool IsWindowVisible() const;  // own visible state (see Control)
  void MoveWindow(const Rect& rect);  // in the parent's client area
  Rect GetRect() const;               // in the parent's client area (the screen for a top-level window)
  Rect GetClientRect() const;         // (0, 0, width, height)
  void BringWindowToTop();            // top of its siblings' z-order
  void SetWindowText(std::string_view text);  // the caption
  std::string GetWindowText() const;
  void SetIcon(int icon_id);
  Menu GetSystemMenu();

  // Dialog units of this dialog's font to pixels (each edge on its own).
  Rect MapDialogRect(const Rect& dialog_units) const;

  // --- Controls -----------------------------------------------------------
  // The first control with this id; an empty handle when there is none.
  Control GetDlgItem(int id) const;
  void SetDlgItemText(int id, std::string_view text);
  std::string GetDlgItemText(int id) const;

  // --- Data exchange ------------------------------------------------------
  // save true: controls to fields, with validation; false: fields to
  // controls. Runs DoDataExchange; false when a value does not validate (the
  // user has been told, the field keeps its value and the control has the
  // focus) or when there is no window.
  bool UpdateData(bool save_and_validate = true);

  // --- Messages and timers ------------------------------------------------
  // Like every member of Dialog, for the user-interface thread; other
  // threads post through GetSafeHandle(). False when there is no window.
  bool PostMessage(unsigned message, WPARAM wparam = 0, LPARAM lparam = 0);
  WindowHandle GetSafeHandle() const;

  // Starts (or restarts) timer `id` with a period of `elapse_ms`; answers
  // `id`, or 0 when there is no window or `id` is 0. Timers end with the
  // window.
  unsigned SetTimer(unsigned id, unsigned elapse_ms);
  bool KillTimer(unsigned id);

  // --- Questions to the user ----------------------------------------------
  // Caption: the application's name unless one is given. Answers IDOK,
  // IDCANCEL, IDYES or IDNO.
  int MessageBox(std::string_view text, unsigned type = MB_OK, std::string_view caption = {});
  // The colour chooser; the chosen colour, or none when cancelled.
  std::optional<COLORREF> ChooseColor(COLORREF initial, unsigned flags = 0);

 protected:
  // Runs when the window and its controls exist, before it is shown. The
  // base version runs UpdateData(false) and answers true.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(DataExchange& dx);

  // --- Message map --------------------------------------------------------
  // Registering again for the same id (or message) replaces the handler. A
  // handler for one id comes before a range that holds it.
  //
  // Commands: clicks of buttons, check boxes, radio buttons and of statics
  // and pictures with kNotify, and posted WM_COMMAND. In a modal dialog,
  // Enter on the default button, Escape and the close box send their
  // commands (IDCANCEL for the last two); without a handler, IDOK runs
  // UpdateData(true) and then EndDialog(IDOK), IDCANCEL runs
  // EndDialog(IDCANCEL).
  void OnCommand(int id, std::function<void()> handler);
  void OnCommandRange(int first, int last, std::function<void(int id)> handler);
  // Selection changes of combo boxes, list boxes and tab controls.
  void OnSelChange(int id, std::function<void()> handler);
  void OnSelChangeRange(int first, int last, std::function<void(int id)> handler);
  // Text typed into an edit field or the edit field of a combo box.
  void OnEditChange(int id, std::function<void()> handler);
  void OnEditChangeRange(int first, int last, std::function<void(int id)> handler);
  // The user moved a slider (any slider of the dialog).
  void OnScroll(std::function<void(Control slider)> handler);
  void OnTimer(std::function<void(unsigned id)> handler);
  // WM_ACTIVATE: the state (WA_INACTIVE, WA_ACTIVE, ...).
  void OnActivate(std::function<void(int state)> handler);
  void OnMessage(unsigned message, std::function<void(WPARAM, LPARAM)> handler);
  void OnSysCommand(std::function<void(unsigned command)> handler);
  // Asked for a control's colours whenever it is drawn (and by
  // Control::QueryCtlColor); leave a field empty for the default.
  void OnCtlColor(std::function<void(CtlColor&)> handler);

 private:
  friend struct detail::Access;
  struct Handlers;

  // Runs OnInitDialog on a window just built.
  void InitWindow();
  void Dispatch(unsigned message, WPARAM wparam, LPARAM lparam);
  void DispatchCommand(int id);
  void DispatchSelChange(int id);
  void DispatchEditChange(int id);
  void DispatchScroll(const Control& slider);
  void DispatchCtlColor(CtlColor& color);
  // Runs a handler; an exception it throws is shown to the user.
  void Guarded(const std::function<void()>& body);

  int template_id_;
  std::shared_ptr<detail::Window> window_;
  std::unique_ptr<Handlers> handlers_;
};

}  // namespace Tamber_UI

#pragma once

// Test seams of the dialog layer: scripted answers to every question,
// virtual time for timers, a record of posted messages, a hook that drives
// modal dialogs, and the actions of a user (click, select, type, drag).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/control.h"
#include "ui/dialog.h"
#include "ui/prompts.h"
#include "ui/types.h"

namespace Tamber_UI::detail {
struct VirtualClock;
}

namespace Tamber_UI::Testing {

// Makes the process's application once (never destroyed), on the offscreen
// platform unless QT_QPA_PLATFORM names another.
void EnsureApplication();

// Delivers every posted message, and those that their handlers post.
void ProcessPostedMessages();

// Makes the dialog's window as a top-level window that is neither modal nor
// shown (so a test can drive a dialog without a modal loop), and runs
// OnInitDialog. False when the window cannot be made.
bool CreateModeless(Dialog& dialog);

// Answers message boxes and colour requests from scripts and records them.
// Installs itself for its lifetime. A message box without a scripted answer
// gets its first button (IDOK, or IDYES for MB_YESNO); a colour request
// without one is cancelled.
class ScriptedPrompts : public IUserPrompts {
 public:
  ScriptedPrompts();
  ~ScriptedPrompts() override;
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

  void AnswerNext(int answer) { answers_.push_back(answer); }
  void AnswerNextColor(std::optional<COLORREF> color) { colors_answers_.push_back(color); }

  const std::vector<MessageBoxRequest>& messages() const { return messages_; }
  const std::vector<ColorRequest>& color_requests() const { return color_requests_; }
  std::vector<std::string> texts() const;
  void Clear() { messages_.clear(); color_requests_.clear(); }

  int MessageBox(const MessageBoxRequest& request, Dialog* owner) override;
  std::optional<COLORREF> ChooseColor(const ColorRequest& request, Dialog* owner) override;

 private:
  IUserPrompts* previous_;
  std::deque<int> answers_;
  std::deque<std::optional<COLORREF>> colors_answers_;
  std::vector<MessageBoxRequest> messages_;
  std::vector<ColorRequest> color_requests_;
};

// Virtual time for timers: a timer started while one exists runs only when
// Advance moves time past its due time. Timers falling due together run in
// the order they were set; posted messages are delivered after each tick.
class VirtualTimers {
 public:
  VirtualTimers();
  ~VirtualTimers();
  VirtualTimers(const VirtualTimers&) = delete;
  VirtualTimers& operator=(const VirtualTimers&) = delete;

  void Advance(uint64_t ms);
  uint64_t Now() const;

 private:
  std::unique_ptr<detail::VirtualClock> clock_;
  detail::VirtualClock* previous_;
};

// Runs timer `id` of the dialog now, as if it fell due; false when it is not
// running.
bool FireTimer(Dialog& dialog, unsigned id);
// The dialog's running timers: id -> period in ms.
std::map<unsigned, unsigned> RunningTimers(const Dialog& dialog);

// Records every message as it is posted (not as it arrives), and runs
// `on_post` (if given) at that moment, on the posting thread.
struct PostedMessage {
  const Dialog* target = nullptr;
  unsigned message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};
class MessageSpy {
 public:
  explicit MessageSpy(std::function<void(const PostedMessage&)> on_post = {});
  ~MessageSpy();
  MessageSpy(const MessageSpy&) = delete;
  MessageSpy& operator=(const MessageSpy&) = delete;
  std::vector<PostedMessage> posted() const;
};

// Runs `handler` with each modal dialog as soon as its loop runs, so a test
// can drive it and end it (EndDialog).
class ModalHandler {
 public:
  explicit ModalHandler(std::function<void(Dialog&)> handler);
  ~ModalHandler();
  ModalHandler(const ModalHandler&) = delete;
  ModalHandler& operator=(const ModalHandler&) = delete;
};

// What a user does, through the same paths as the real input, so the
// dialog's handlers run as they would. False (and nothing happens) when the
// control cannot take it: an empty handle, another kind, disabled, hidden
// by its own state, or an index out of range.
bool Click(const Control& control);  // button, check box, radio button, static or picture with kNotify
bool SelectItem(const Control& control, int index);  // combo box, list box, tab control
bool TypeText(const Control& control, std::string_view text);  // edit, combo box with an edit field
bool MoveSlider(const Control& control, int pos);
bool ChooseSystemMenuItem(Dialog& dialog, unsigned command);

// Draws the dialog's window as a person would see it and saves it as a PNG
// file; false when there is no window or the file cannot be written.
bool SaveScreenshot(const Dialog& dialog, const std::string& png_path);

// The tooltip the control shows now ("" for none).
std::string ToolTipText(const Control& control);
// The items of the dialog's system menu: command and text (0 and "" for a
// separator).
std::vector<std::pair<unsigned, std::string>> SystemMenuItems(const Dialog& dialog);

}  // namespace Tamber_UI::Testing

#pragma once

#include <memory>

#include "app/hotkeys/decoder.h"
#include "app/hotkeys/key_source.h"
#include "ui/dialog.h"

// The system-wide keyboard hook: a key source observes every key of the
// desktop on its own thread, the decoder there turns keys into actions, and
// the actions are posted to the windows that handle them:
//   Alt+1..8  WM_APP+2 (profile number) to the main dialog,
//   Alt+A..H  WM_APP+3 (slot index) to the Processes page,
//   F5        WM_COMMAND 32769 to the main dialog.
// A message for a window that does not exist (yet, or any more) goes nowhere.
namespace Tamber_GUI::Hotkeys {

inline constexpr unsigned WM_LOAD_PROFILE_HOTKEY = Tamber_UI::WM_APP + 2;
inline constexpr unsigned WM_AFFINITY_HOTKEY = Tamber_UI::WM_APP + 3;
inline constexpr int ID_CAPTURE_HOTKEY = 32769;

// Where the actions go; safe to set from the user-interface thread while
// the hook runs.
void SetMainDialog(Tamber_UI::WindowHandle dialog);
void SetProcessesPage(Tamber_UI::WindowHandle page);

// Posts the message an action stands for to its window.
void PostAction(const Action& action);

class KeyboardHook {
 public:
  KeyboardHook() = default;
  ~KeyboardHook() { Remove(); }
  KeyboardHook(const KeyboardHook&) = delete;
  KeyboardHook& operator=(const KeyboardHook&) = delete;

  // Starts the first key source that can start; false when none can.
  bool Install();
  // Stops the source; its thread has ended when this returns.
  void Remove();
  bool IsInstalled() const { return source_ != nullptr; }

 private:
  // The decoder lives in the source's sink and is touched only on the
  // source's thread.
  std::unique_ptr<IKeySource> source_;
};

}  // namespace Tamber_GUI::Hotkeys

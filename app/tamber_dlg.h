#pragma once

#include <functional>
#include <memory>

#include "app/capture.h"
#include "app/hotkeys/keyboard_hook.h"
#include "app/system_events.h"
#include "app/tab_ctrl.h"
#include "app/update_visitor.h"
#include "app/window_marker.h"
#include "hardware/types.h"
#include "ui/dialog.h"
#include "ui/tooltip.h"

namespace Tamber_Hardware {
class IComputer;
class IHardware;
}  // namespace Tamber_Hardware
namespace Orlo_Utility {
class CProfile;
}

// A page that shows the selected profile (the Options page): told when a
// hotkey loaded profile n, so it selects entry n - 1 and refreshes.
class IProfileSelectionPage {
 public:
  virtual ~IProfileSelectionPage() = default;
  virtual void OnProfileHotkey(int index) = 0;
};

// What the main dialog works with; the application provides it.
struct MainDialogContext {
  Tamber_Hardware::IComputer* computer = nullptr;  // not owned
  Orlo_Utility::CProfile* profile = nullptr;       // not owned
  // Saves profile n as the application does (CTamberApp::SaveProfile).
  std::function<void(int)> save_profile;
};

// The program's one window (template 200): the tab control with the pages,
// the capture button, the logo and the version line. It refreshes the whole
// model once a second, turns the global hotkeys into profile loads and
// captures, and hands suspend, resume and the end of the session to the
// profile manager.
class CTamberDlg : public Tamber_UI::Dialog {
 public:
  static constexpr unsigned kSysCommandAbout = 16;
  static constexpr unsigned kRefreshTimer = 1;
  static constexpr unsigned kRefreshPeriodMs = 1000;

  explicit CTamberDlg(MainDialogContext context);
  // Removes the keyboard hook, deletes the capture object, the visitor and
  // the tooltip, then the pages.
  ~CTamberDlg() override;

  CMyTabCtrl& GetTabs() { return tabs_; }
  bool HasKeyboardHook() const { return hook_.IsInstalled(); }
  Tamber_Hardware::IHardware* GetMainboard() const { return mainboard_; }
  Tamber_Hardware::BoardModel GetBoardModel() const { return board_model_; }

  // The handlers, as the messages reach them.
  void OnPowerBroadcast(unsigned event);
  // The session is ending: profile 0 is saved; answers true.
  bool OnQueryEndSession();
  void OnLoadProfileHotkey(int n);
  void OnCaptureScreen();
  void OnClickedLogo();
  void OnRefresh();

  // Replaces the capture object (tests).
  void SetCaptureScreen(std::unique_ptr<Orlo_Utility::ICaptureScreen> capture) { capture_ = std::move(capture); }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  void AddPages();
  // Runs a hotkey's work unless another hotkey's work is still running (its
  // message box open).
  void RunHotkey(const std::function<void()>& work);

  MainDialogContext context_;
  CMyTabCtrl tabs_;
  Tamber_UI::Control capture_button_;
  Tamber_GUI::Hotkeys::KeyboardHook hook_;
  std::unique_ptr<Orlo_Utility::ICaptureScreen> capture_;
  std::unique_ptr<Tamber_GUI::UpdateVisitor> visitor_;
  std::unique_ptr<Tamber_UI::ToolTip> tooltip_;
  std::unique_ptr<Tamber_GUI::SystemEvents> system_events_;
  Tamber_GUI::MainWindowMarker window_marker_;
  Tamber_Hardware::IHardware* mainboard_ = nullptr;
  Tamber_Hardware::BoardModel board_model_ = Tamber_Hardware::kBoardNotRecognised;
  bool hotkey_running_ = false;
};

#pragma once

#include <functional>

#include "app/tamber_dlg.h"
#include "hardware/model/event.h"
#include "ui/dialog.h"

namespace Tamber_Hardware {
class ISettings;
}
namespace Orlo_Utility {
class CProfile;
}

// The "Options" page (template 209): saves and loads the numbered profiles
// 1 to 8 (the ones Alt+1 to Alt+8 load) and holds "Load on startup", which
// decides whether the start-up profile is kept. The switch follows every
// profile loaded, since the setting is part of each profile.
class COptions : public Tamber_UI::Dialog, public IProfileSelectionPage {
 public:
  static constexpr int IDD = 209;
  static constexpr int IDC_PROFILE = 2211;
  static constexpr int IDC_SAVE = 2212;
  static constexpr int IDC_LOAD = 2213;
  static constexpr int IDC_LOAD_ON_STARTUP = 2214;
  static constexpr int IDC_CONNECT_MOBILE = 2215;

  // Saves profile n as the application does.
  using SaveProfile = std::function<void(int)>;

  // The application's store, profile manager and profile saving.
  COptions();
  // None is owned; `profile` may be null (then nothing is loaded).
  COptions(Tamber_Hardware::ISettings* settings, Orlo_Utility::CProfile* profile, SaveProfile save_profile);
  ~COptions() override;

  void OnBnClickedSaveProfile();
  void OnBnClickedLoadProfile();
  void OnBnClickedLoadOnStartup();
  void OnBnClickedConnectMobile();
  // A hotkey loaded profile index + 1: show it.
  void OnProfileHotkey(int index) override;

  int GetSelectedProfile() const { return selected_; }
  int GetLoadOnStartup() const { return load_on_startup_; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  Tamber_Hardware::ISettings* settings_;
  Orlo_Utility::CProfile* profile_;
  SaveProfile save_profile_;
  Tamber_Hardware::Event<bool>::Token loaded_subscription_;
  int selected_ = 0;
  int load_on_startup_ = 0;
  int connect_mobile_ = 0;
};

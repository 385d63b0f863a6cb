/*
 * Backs the options page: a combo of profiles 1 to 8 with save and load buttons, and two
 * checkboxes. Saving goes through the injected SaveProfile callback and loading through the
 * profile manager. "Load on startup" lives in the settings store, and "Connect to mobile device"
 * in the registry section "Settings". A subscription to the profile manager keeps the startup
 * check in step with each profile loaded; it is removed in the destructor.
 */
#include "app/options_page.h"

#include "app/profile.h"
#include "app/tamber_app.h"
#include "common/text.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/settings/settings.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "ui/profile.h"

namespace {

constexpr const char* kRegistrySection = "Settings";
constexpr const char* kConnectMobile = "Connect to mobile device";

std::string LoadOnStartupKey() { return Tamber_Resources::LoadString(Tamber_Resources::IDS_LOAD_ON_STARTUP_KEY); }

}  // namespace

// Each dependency is null when the application object is absent; the save callback looks the
// application up again at each call.
COptions::COptions()
    : COptions(AfxGetTamberApp() ? AfxGetTamberApp()->GetSettings() : nullptr,
               AfxGetTamberApp() ? AfxGetTamberApp()->GetProfileManager() : nullptr, [](int n) {
                 if (CTamberApp* app = AfxGetTamberApp()) app->SaveProfile(n);
               }) {}

COptions::COptions(Tamber_Hardware::ISettings* settings, Orlo_Utility::CProfile* profile, SaveProfile save_profile)
    : Dialog(IDD), settings_(settings), profile_(profile), save_profile_(std::move(save_profile)) {
  OnCommand(IDC_SAVE, [this] { OnBnClickedSaveProfile(); });
  OnCommand(IDC_LOAD, [this] { OnBnClickedLoadProfile(); });
  OnCommand(IDC_LOAD_ON_STARTUP, [this] { OnBnClickedLoadOnStartup(); });
  OnCommand(IDC_CONNECT_MOBILE, [this] { OnBnClickedConnectMobile(); });
  // Every profile carries "Load on startup": show the one just loaded.
  if (profile_) {
    // The handler writes both the member and the checkbox, so a later UpdateData(false) does not
    // undo it.
    loaded_subscription_ = profile_->LoadOnStartupLoaded().Subscribe([this](bool on) {
      load_on_startup_ = on ? 1 : 0;
      GetDlgItem(IDC_LOAD_ON_STARTUP).SetCheck(on ? Tamber_UI::BST_CHECKED : Tamber_UI::BST_UNCHECKED);
    });
  }
}

COptions::~COptions() {
  // Unsubscribes so the profile manager no longer calls into a destroyed page.
  if (profile_) profile_->LoadOnStartupLoaded().Unsubscribe(loaded_subscription_);
}

void COptions::DoDataExchange(Tamber_UI::DataExchange& dx) {
  Tamber_UI::DDX_CBIndex(dx, IDC_PROFILE, selected_);
  Tamber_UI::DDX_Check(dx, IDC_LOAD_ON_STARTUP, load_on_startup_);
  Tamber_UI::DDX_Check(dx, IDC_CONNECT_MOBILE, connect_mobile_);
}

bool COptions::OnInitDialog() {
  Dialog::OnInitDialog();
  Tamber_UI::Control list = GetDlgItem(IDC_PROFILE);
  // Combo entries 0 to 7 read "Profile 01 (ALT+1)" to "Profile 08 (ALT+8)", so entry index + 1 is
  // the profile number.
  for (int n = 1; n <= 8; ++n) list.AddString(Tamber::Text::Format("Profile %02d (ALT+%d)", n, n));
  selected_ = 0;
  // Without a settings store the box starts unchecked.
  load_on_startup_ = settings_ && settings_->GetInt(LoadOnStartupKey(), 0) != 0 ? 1 : 0;
  connect_mobile_ = Tamber_UI::GetProfileInt(kRegistrySection, kConnectMobile, 0) != 0 ? 1 : 0;
  UpdateData(false);
  return true;
}

void COptions::OnBnClickedSaveProfile() {
  if (!UpdateData(true)) return;
  // Selection 0 asks about profile 01; the same +1 is passed to the save callback.
  const std::string question = Tamber::Text::Format("Save profile %02d?", selected_ + 1);
  if (MessageBox(question, Tamber_UI::MB_OKCANCEL | Tamber_UI::MB_ICONWARNING) != Tamber_UI::IDOK) return;
  if (save_profile_) save_profile_(selected_ + 1);
}

void COptions::OnBnClickedLoadProfile() {
  if (!UpdateData(true)) return;
  const std::string question = Tamber::Text::Format("Load profile %02d?", selected_ + 1);
  if (MessageBox(question, Tamber_UI::MB_OKCANCEL | Tamber_UI::MB_ICONWARNING) != Tamber_UI::IDOK) return;
  // With no profile manager, confirming does nothing.
  if (profile_) profile_->Load(selected_ + 1);
}

void COptions::OnBnClickedLoadOnStartup() {
  // The box's own state is read, not UpdateData, so the combo selection is untouched.
  const int on = GetDlgItem(IDC_LOAD_ON_STARTUP).GetCheck() == Tamber_UI::BST_CHECKED ? 1 : 0;
  load_on_startup_ = on;
  if (settings_) settings_->SetInt(LoadOnStartupKey(), on);
  // At once: with the switch on profile 00 is written, with it off deleted.
  if (save_profile_) save_profile_(0);
}

void COptions::OnBnClickedConnectMobile() {
  const int on = GetDlgItem(IDC_CONNECT_MOBILE).GetCheck() == Tamber_UI::BST_CHECKED ? 1 : 0;
  connect_mobile_ = on;
  Tamber_UI::WriteProfileInt(kRegistrySection, kConnectMobile, on);
}

void COptions::OnProfileHotkey(int index) {
  // Only indices 0 to 7, matching the eight combo entries, are shown; others are ignored.
  if (index < 0 || index > 7) return;
  selected_ = index;
  UpdateData(false);
}

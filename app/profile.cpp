#include "app/profile.h"

#include <algorithm>
#include <system_error>

#include "common/text.h"
#include "app/diagnostics.h"
#include "app/executable_path.h"
#include "hardware/model/icomputer.h"
#include "hardware/model/ihardware.h"
#include "hardware/settings/persistent_settings.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "ui/prompts.h"

namespace Orlo_Utility {

using Tamber_Hardware::HardwareType;
using Tamber_Hardware::IHardware;

CProfile::CProfile(Tamber_Hardware::IComputer* computer, Tamber::PersistentSettings* settings,
                   BoardModelReader board_model_of)
    : computer_(computer), settings_(settings), board_model_of_(std::move(board_model_of)) {
  if (computer_)
    subscription_ = computer_->HardwareAdded().Subscribe([this](IHardware* hardware) { OnHardwareAdded(hardware); });
}

CProfile::~CProfile() {
  if (computer_) computer_->HardwareAdded().Unsubscribe(subscription_);
  observers_.clear();
}

void CProfile::OnHardwareAdded(IHardware* hardware) {
  if (hardware == nullptr) return;
  switch (hardware->GetHardwareType()) {
    case HardwareType::Mainboard:
      mainboard_ = hardware;
      board_model_ = board_model_of_ ? board_model_of_(*hardware) : Tamber_Hardware::kBoardNotRecognised;
      break;
    case HardwareType::CPU:
      processor_ = hardware;  // with several packages the last one stays
      break;
    default:
      break;
  }
}

void CProfile::Attach(IObserver* observer) { observers_.push_back(observer); }

void CProfile::Detach(IObserver* observer) {
  const auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end()) observers_.erase(it);
}

void CProfile::Notify(bool profile_loaded, bool force) {
  // A copy: an observer may attach or detach while it is told.
  const std::vector<IObserver*> observers = observers_;
  for (IObserver* observer : observers) {
    if (profile_loaded)
      observer->OnProfileLoaded();
    else if (board_model_ != kBoardWithoutUnforcedApply || force)
      observer->OnApply();
  }
}

void CProfile::NotifySuspend() {
  const std::vector<IObserver*> observers = observers_;
  for (IObserver* observer : observers) observer->OnSuspend();
}

std::optional<std::filesystem::path> CProfile::GetProfilePath(int n) {
  const std::filesystem::path executable = GetExecutablePath();
  if (executable.empty() || !executable.has_filename()) return std::nullopt;
  if (n == -1) return executable.parent_path() / "BIOSboot.config";
  // The file name without its extension: a dot in a folder name does not
  // count, and a name without an extension is kept whole.
  const std::string stem = executable.stem().string();
  return executable.parent_path() / (stem + Tamber::Text::Format("_%02d.config", n));
}

void CProfile::Load(int n) {
  const std::optional<std::filesystem::path> path = GetProfilePath(n);
  if (!path) return;
  std::error_code error;
  if (std::filesystem::exists(*path, error)) {
    // A file that is not a readable settings file (a FIFO or a folder
    // included, which is never waited on) leaves the store as it was; the
    // observers still apply the store's values.
    const Tamber::FileResult loaded = settings_ ? settings_->Load(*path) : Tamber::FileResult::Success();
    if (!loaded)
      Tamber_GUI::SayOnStandardError(Tamber::Text::Format("profile %d not loaded: ", n) + loaded.reason);
    if (n == 0) startup_profile_unread_ = !loaded;
    Notify(true, false);
    load_on_startup_loaded_.Raise(GetLoadOnStartup());
    return;
  }
  if (n == 0) startup_profile_unread_ = false;
  if (n != 0) Tamber_UI::MessageBox("Profile is not exist.");
}

bool CProfile::Save(int n, bool keep) {
  if (n != 0) Notify(false, n == -1);
  const std::optional<std::filesystem::path> path = GetProfilePath(n);
  if (!path) return false;
  if (keep) {
    if (!settings_) return false;
    const Tamber::FileResult saved = settings_->Save(*path);
    if (!saved) {
      Tamber_GUI::SayOnStandardError(Tamber::Text::Format("profile %d not saved: ", n) + saved.reason);
      return false;
    }
    if (n == 0) startup_profile_unread_ = false;
    return true;
  }
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(*path, error);
  if (!std::filesystem::exists(status)) return true;
  if (!std::filesystem::is_regular_file(status)) {
    Tamber_GUI::SayOnStandardError(path->string() + ": not a regular file; left alone");
    return false;
  }
  // The store never held what an unread start-up profile says (its
  // "/Settings/LoadOnStartup" included): deleting it would lose it unseen.
  if (n == 0 && startup_profile_unread_) {
    Tamber_GUI::SayOnStandardError(path->string() + ": kept; it could not be read when the program loaded it");
    return true;
  }
  // A file that cannot be deleted (read-only folder, for example) stays; the
  // program goes on.
  if (!std::filesystem::remove(*path, error) || error) {
    Tamber_GUI::SayOnStandardError(path->string() + ": not deleted: " + error.message());
    return false;
  }
  return true;
}

bool CProfile::GetLoadOnStartup() const {
  if (!settings_) return false;
  return settings_->GetInt(Tamber_Resources::LoadString(Tamber_Resources::IDS_LOAD_ON_STARTUP_KEY), 0) != 0;
}

}  // namespace Orlo_Utility

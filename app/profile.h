#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/subject.h"
#include "hardware/model/event.h"
#include "hardware/types.h"

namespace Tamber {
class PersistentSettings;
}
namespace Tamber_Hardware {
class IComputer;
class IHardware;
}  // namespace Tamber_Hardware

namespace Orlo_Utility {

// The profile manager. Profile 0 is the start-up profile, 1 to 8 the user's
// numbered profiles, -1 the BIOS-defaults file. It maps numbers to files
// beside the executable, loads a file into the settings store and saves the
// store into one, tells its observers when to reload and apply, and keeps
// the mainboard and processor hardware as the computer reports them.
class CProfile : public ISubject {
 public:
  // How the board model of a reported mainboard is read.
  using BoardModelReader = std::function<Tamber_Hardware::BoardModel(Tamber_Hardware::IHardware&)>;

  // Subscribes to the computer's HardwareAdded. Neither is owned; both must
  // outlive the manager. `board_model_of` null: a mainboard counts as a
  // board not recognised.
  CProfile(Tamber_Hardware::IComputer* computer, Tamber::PersistentSettings* settings,
           BoardModelReader board_model_of = {});
  // Unsubscribes; the observers are not deleted.
  ~CProfile() override;
  CProfile(const CProfile&) = delete;
  CProfile& operator=(const CProfile&) = delete;

  void Attach(IObserver* observer) override;
  void Detach(IObserver* observer) override;
  void Notify(bool profile_loaded, bool force) override;
  void NotifySuspend() override;

  // Loads profile n into the store (an overlay) and notifies the observers
  // that a profile was loaded. A missing file: "Profile is not exist." for
  // any profile but 0, and nobody is notified. A file that cannot be read
  // (only regular files are read) is said on standard error.
  void Load(int n);
  // Profiles other than 0 first have the observers apply what they show
  // (forced for -1). Then keep: the store is written to the file; otherwise
  // the file is deleted when it exists. False when the file could not be
  // written or deleted (the program goes on; the reason is said on standard
  // error). Never deleted: what is not a regular file, and profile 0 while
  // its last load failed (the store does not hold what it says).
  bool Save(int n, bool keep);
  // True when the last load of profile 0 found a file it could not read,
  // until profile 0 is written.
  bool IsStartupProfileUnread() const { return startup_profile_unread_; }

  // The file of profile n: the executable's name without its extension plus
  // "_%02d.config" beside it; "BIOSboot.config" beside it for -1. None when
  // the executable's path is not known.
  static std::optional<std::filesystem::path> GetProfilePath(int n);

  // "/Settings/LoadOnStartup" is part of every profile: its value in the
  // store now, and an event raised with it after every profile load, so
  // what shows the option follows what was loaded.
  bool GetLoadOnStartup() const;
  Tamber_Hardware::Event<bool>& LoadOnStartupLoaded() { return load_on_startup_loaded_; }

  Tamber_Hardware::IHardware* GetMainboard() const { return mainboard_; }
  Tamber_Hardware::IHardware* GetProcessor() const { return processor_; }
  Tamber_Hardware::BoardModel GetBoardModel() const { return board_model_; }
  const std::vector<IObserver*>& GetObservers() const { return observers_; }

 private:
  void OnHardwareAdded(Tamber_Hardware::IHardware* hardware);

  std::vector<IObserver*> observers_;
  Tamber_Hardware::IComputer* computer_;
  Tamber::PersistentSettings* settings_;
  BoardModelReader board_model_of_;
  Tamber_Hardware::Event<Tamber_Hardware::IHardware*>::Token subscription_;
  Tamber_Hardware::IHardware* mainboard_ = nullptr;
  Tamber_Hardware::IHardware* processor_ = nullptr;
  Tamber_Hardware::BoardModel board_model_ = Tamber_Hardware::kBoardNotRecognised;
  Tamber_Hardware::Event<bool> load_on_startup_loaded_;
  bool startup_profile_unread_ = false;
};

// The board model on which a profile save does not make the observers apply
// unless forced.
inline constexpr Tamber_Hardware::BoardModel kBoardWithoutUnforcedApply = 3;

}  // namespace Orlo_Utility

#pragma once

#include <memory>
#include <string>

#include "hardware/model/computer.h"
#include "hardware/types.h"

namespace Tamber {
class PersistentSettings;
}
namespace Orlo_Utility {
class CProfile;
}
class CTamberDlg;

// The application object: start-up checks the platform, opens the driver,
// takes the SMBus for the whole run, builds the settings store, the computer
// and the profile manager, loads the start-up profile, builds the model,
// writes the report and runs the main dialog; shut-down saves or deletes the
// start-up profile and releases what start-up took.
class CTamberApp {
 public:
  CTamberApp();
  ~CTamberApp();
  CTamberApp(const CTamberApp&) = delete;
  CTamberApp& operator=(const CTamberApp&) = delete;

  // Runs the start-up and the main dialog; always false (the program ends
  // with ExitInstance).
  bool InitInstance();
  // The shut-down; runs after every stop of the start-up as well. Answers
  // the process's exit code.
  int ExitInstance();

  // Profile n kept (written from the store) or, for profile 0 without
  // "/Settings/LoadOnStartup", deleted. Nothing before the profile manager
  // exists.
  void SaveProfile(int n);

  Tamber::PersistentSettings* GetSettings() const { return settings_; }
  Tamber_Hardware::Computer* GetComputer() const { return computer_.get(); }
  Orlo_Utility::CProfile* GetProfileManager() const { return profile_.get(); }
  Tamber_Hardware::BoardModel GetBoardModel() const { return board_model_; }
  // The main dialog while it runs, else null.
  CTamberDlg* GetMainDialog() const { return main_dialog_; }
  // True while this process holds the SMBus mutex for its run.
  bool HoldsSmbusMutex() const { return smbus_mutex_held_; }

  // The mainboard group the computer builds: the board layer's unless a
  // test gives another.
  void SetMainboardGroupFactory(Tamber_Hardware::Computer::GroupFactory factory) {
    mainboard_factory_ = std::move(factory);
  }

  // The folder of the clock library's installer for a board model; empty for
  // boards that do not use the library.
  static std::string InstallerFolder(Tamber_Hardware::BoardModel model);

 private:
  bool InitialiseCom();
  void UninitialiseCom();

  Tamber::PersistentSettings* settings_ = nullptr;  // owned by the computer
  std::unique_ptr<Tamber_Hardware::Computer> computer_;
  std::unique_ptr<Orlo_Utility::CProfile> profile_;
  Tamber_Hardware::BoardModel board_model_ = Tamber_Hardware::kBoardNotRecognised;
  bool hold_smbus_ = true;
  bool smbus_mutex_held_ = false;
  bool com_initialised_ = false;
  CTamberDlg* main_dialog_ = nullptr;
  Tamber_Hardware::Computer::GroupFactory mainboard_factory_;
};

// The running application object (the one made last and not yet deleted),
// through which the pages reach the computer, the store and the profiles.
CTamberApp* AfxGetTamberApp();

// Start-up's name for the report file, written in the current directory.
inline constexpr const char* kReportFileName = "Tamber_Report.txt";

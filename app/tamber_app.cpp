#include "app/tamber_app.h"

#include "app/profile.h"
#include "app/tamber_dlg.h"
#include "app/window_marker.h"
#include "board/mainboard/mainboard.h"
#include "hardware/clock/icc_lib.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/driver/ring0.h"
#include "hardware/report/report.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "hardware/smbus/smbus.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "platform/clock_library.h"
#include "platform/platform.h"
#include "ui/prompts.h"

using Tamber_Hardware::BoardModel;

namespace {

CTamberApp* g_app = nullptr;

}  // namespace

CTamberApp* AfxGetTamberApp() { return g_app; }

CTamberApp::CTamberApp()
    : mainboard_factory_(Tamber_Hardware_Mainboard::MakeMainboardGroupFactory(
          [](std::string_view text) { Tamber_UI::MessageBox(text); })) {
  g_app = this;
}

CTamberApp::~CTamberApp() {
  profile_.reset();
  computer_.reset();
  if (g_app == this) g_app = nullptr;
}

std::string CTamberApp::InstallerFolder(BoardModel model) {
  switch (model) {
    case 3: case 4: case 5: case 7: case 8: case 10: case 11: case 12: case 13:
      return "ICC_PROXY\\v11.6.0";
    case 14: case 15: case 16: case 17:
      return "ICC_PROXY\\v11.0.0";
    default:
      if ((model >= 18 && model <= 29) || model == 35) return "ICC_PROXY";
      return {};
  }
}

// COM has no counterpart here: the step stays so that its failure path is
// where it was.
bool CTamberApp::InitialiseCom() { return true; }

void CTamberApp::UninitialiseCom() {}

bool CTamberApp::InitInstance() {
  // 1. The registry root ("Orlo", application "Tamber") is the user
  //    interface's profile (Tamber_UI::Application sets it).

  // 2. COM.
  if (!InitialiseCom()) {
    Tamber_UI::MessageBox("Error CoInitializeEx");
    return false;
  }
  com_initialised_ = true;

  // 3. The board model.
  board_model_ = Tamber_Hardware::SMBIOS::GetInstance()->GetBoardModel();

  // 4. and 5. The clock-control library, on the boards that need it, where
  //    the platform has one at all (Linux has none: nothing to check).
  const std::string folder = InstallerFolder(board_model_);
  Tamber_Platform::IClockLibraryHost& library = Tamber_Platform::ClockLibrary();
  if (board_model_ == Tamber_Hardware::kBoardNotRecognised) {
    Tamber_UI::MessageBox("This model does not support now.");
  } else if (!folder.empty() && library.IsSupported() && !Tamber_ICCS::IccLib::GetInstance()->IsInitialised()) {
    Tamber_ICCS::IccLib::DestroyInstance();
    Tamber_Hardware::SMBIOS::Release();
    const int answer = Tamber_UI::MessageBox("Install ICC Proxy?\nPlease make sure Intel ME Driver installed first.",
                                             Tamber_UI::MB_YESNO | Tamber_UI::MB_ICONQUESTION);
    if (answer == Tamber_UI::IDYES && library.RunInstaller(folder) == Tamber_Platform::InstallerLaunch::kNotFound)
      Tamber_UI::MessageBox("ICC Proxy setup not found.");
    return false;
  }

  // 6. The driver.
  if (!Ring0::Open()) {
    Tamber_UI::MessageBox("Error Ring0::Open()!!");
    Tamber_Hardware::SMBIOS::Release();
    Ring0::Close(true);
    return false;
  }

  // 7. The SMBus, held for the whole run: a second instance waits here,
  //    without a window, until the first has ended.
  if (hold_smbus_) {
    Tamber_Hardware::SMBus::GetInstance();
    Tamber_Platform::INamedMutex* mutex = Tamber_Hardware::SMBus::GetMutex();
    if (mutex && !Tamber_Hardware::SMBus::GetHoldFlag()) {
      const Tamber_Platform::WaitResult result = mutex->Wait(Tamber_Platform::kInfinite);
      if (result == Tamber_Platform::WaitResult::Acquired || result == Tamber_Platform::WaitResult::Abandoned) {
        Tamber_Hardware::SMBus::SetHoldFlag(true);
        smbus_mutex_held_ = true;
      }
    } else {
      Tamber_Hardware::SMBus::SetHoldFlag(true);
    }
  }

  // 8. The store, the computer and the profile manager.
  auto settings = std::make_unique<Tamber::PersistentSettings>();
  settings_ = settings.get();
  computer_ = std::make_unique<Tamber_Hardware::Computer>(std::move(settings));
  computer_->SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
  if (mainboard_factory_) computer_->SetMainboardGroupFactory(mainboard_factory_);
  // The board model the pages see is the mainboard's own.
  profile_ = std::make_unique<Orlo_Utility::CProfile>(
      computer_.get(), settings_, [](Tamber_Hardware::IHardware& hardware) {
        auto* mainboard = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(&hardware);
        return mainboard ? mainboard->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;
      });

  // 9. The start-up profile, before the hardware reads its saved values.
  profile_->Load(0);

  // 10. The model.
  computer_->Open();
  computer_->SetCPUEnabled(true);
  computer_->SetMainboardEnabled(true);

  // 11. The report; when it cannot be written nothing is said.
  std::string report;
  computer_->GetReport(report);
  static_cast<void>(Tamber_Hardware::Report::WriteReportFile(kReportFileName, report));

  // 12. The main dialog, run modally.
  {
    MainDialogContext context;
    context.computer = computer_.get();
    context.profile = profile_.get();
    context.save_profile = [this](int n) { SaveProfile(n); };
    CTamberDlg dialog(std::move(context));
    main_dialog_ = &dialog;
    dialog.RunModal();
    main_dialog_ = nullptr;
  }
  return false;
}

int CTamberApp::ExitInstance() {
  // 1. The SMBus mutex, when start-up took it.
  if (hold_smbus_ && Tamber_Hardware::SMBus::GetHoldFlag()) Tamber_Hardware::SMBus::SetHoldFlag(false);
  if (smbus_mutex_held_) {
    if (Tamber_Platform::INamedMutex* mutex = Tamber_Hardware::SMBus::GetMutex()) mutex->Release();
    smbus_mutex_held_ = false;
  }

  // 2. The start-up profile.
  SaveProfile(0);

  // 3. The model and the driver: the driver's service is removed only when
  //    no other instance's main window still needs it.
  if (computer_) computer_->Close(!Tamber_GUI::AnotherMainWindowExists());

  // 4. The profile manager unsubscribes from the computer, which deletes
  //    the store.
  profile_.reset();
  computer_.reset();
  settings_ = nullptr;

  // 5. COM.
  if (com_initialised_) UninitialiseCom();
  com_initialised_ = false;
  return 0;
}

void CTamberApp::SaveProfile(int n) {
  if (!profile_) return;
  const bool keep = n != 0 || profile_->GetLoadOnStartup();
  profile_->Save(n, keep);
}

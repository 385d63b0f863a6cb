/*
 * Builds the main window and wires its events. The constructor installs the keyboard hook, makes
 * the capture object and the refresh visitor, and registers the handlers. OnInitDialog marks the
 * window as the program's main window, fills the tabs from the board model and loads profile 0
 * into the new pages. It then subscribes to the system events and starts the one-second refresh
 * timer. The destructor undoes these steps.
 */
#include "app/tamber_dlg.h"

#include "app/about_dlg.h"
#include "app/pages.h"
#include "app/profile.h"
#include "app/shell.h"
#include "hardware/model/icomputer.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "ui/prompts.h"

using namespace Tamber_Resources;
using Tamber_GUI::Hotkeys::ID_CAPTURE_HOTKEY;
using Tamber_GUI::Hotkeys::WM_LOAD_PROFILE_HOTKEY;

CTamberDlg::CTamberDlg(MainDialogContext context) : Dialog(IDD_MAIN), context_(std::move(context)) {
  // A failed hook is only reported; the dialog runs without it and HasKeyboardHook answers false.
  if (!hook_.Install()) Tamber_UI::MessageBox("Failed to install keyboard hook.");
  capture_ = Orlo_Utility::MakeCaptureScreen();
  visitor_ = std::make_unique<Tamber_GUI::UpdateVisitor>();

  OnSysCommand([this](unsigned command) {
    // The About item is appended to the system menu by OnInitDialog under this same command code.
    if (command == kSysCommandAbout) {
      CAboutDlg about;
      about.RunModal(this);
    }
  });
  OnCommand(IDC_LOGO, [this] { OnClickedLogo(); });
  OnCommand(IDC_CAPTURE, [this] { OnCaptureScreen(); });
  // A hotkey's work may open a message box, whose loop delivers the hotkeys
  // pressed meanwhile: those are dropped, so that boxes never stack.
  OnCommand(ID_CAPTURE_HOTKEY, [this] { RunHotkey([this] { OnCaptureScreen(); }); });
  // The message's WPARAM carries the number of the profile the hotkey loads.
  OnMessage(WM_LOAD_PROFILE_HOTKEY, [this](Tamber_UI::WPARAM n, Tamber_UI::LPARAM) {
    RunHotkey([this, n] { OnLoadProfileHotkey(static_cast<int>(n)); });
  });
  // Only kRefreshTimer is set on this dialog, so every tick refreshes the model whatever its id.
  OnTimer([this](unsigned) { OnRefresh(); });
}

CTamberDlg::~CTamberDlg() {
  hook_.Remove();
  // Hotkeys lose their target window before the window goes.
  Tamber_GUI::Hotkeys::SetMainDialog({});
  system_events_.reset();
  capture_.reset();
  visitor_.reset();
  tooltip_.reset();
  // Released here, before the application's shut-down asks AnotherMainWindowExists to decide
  // whether the driver's service is removed.
  window_marker_.Release();
  // The tab control deletes the pages when it goes, after this body.
}

void CTamberDlg::DoDataExchange(Tamber_UI::DataExchange& dx) {
  Tamber_UI::DDX_Control(dx, IDC_TAB, tabs_);
  Tamber_UI::DDX_Control(dx, IDC_CAPTURE, capture_button_);
}

bool CTamberDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  // Acquired first, so that another instance sees this main window for as long as the dialog
  // lives.
  window_marker_.Acquire();
  Tamber_GUI::Hotkeys::SetMainDialog(GetSafeHandle());

  const std::string about = LoadString(IDS_ABOUTBOX);
  // The About item is added only when there is a system menu and the string resource is not empty.
  if (Tamber_UI::Menu menu = GetSystemMenu(); menu && !about.empty()) {
    menu.AppendSeparator();
    menu.AppendItem(kSysCommandAbout, about);
  }
  SetIcon(IDR_MAINFRAME);
  GetDlgItem(IDC_LOGO).SetCursor(Tamber_UI::IDC_HAND);

  // Without a profile manager, mainboard_ stays null and the board model stays not recognised, so
  // PagesFor picks its pages for that case.
  if (context_.profile) {
    mainboard_ = context_.profile->GetMainboard();
    board_model_ = context_.profile->GetBoardModel();
  }
  SetDlgItemText(IDC_VERSION, VersionLine());

  AddPages();

  tooltip_ = std::make_unique<Tamber_UI::ToolTip>();
  tooltip_->Create(*this);
  tooltip_->AddTool(capture_button_, LoadString(IDS_CAPTURE_TIP));
  tooltip_->Activate(true);

  // The pages exist now: the observers among them apply the start-up profile.
  if (context_.profile) context_.profile->Load(0);

  system_events_ = std::make_unique<Tamber_GUI::SystemEvents>(
      [this](unsigned event) { OnPowerBroadcast(event); }, [this] { OnQueryEndSession(); },
      [this] {
        // The process is asked to end: close what runs above this dialog
        // (About, a message box), save as at the end of a session, then end
        // the dialog so that the shut-down runs.
        EndNestedModalWindows();
        OnQueryEndSession();
        EndDialog(Tamber_UI::IDCANCEL);
      });

  SetTimer(kRefreshTimer, kRefreshPeriodMs);
  return true;
}

void CTamberDlg::AddPages() {
  for (const Tamber_GUI::PageEntry* page : Tamber_GUI::PagesFor(board_model_, mainboard_ != nullptr))
    tabs_.AddTab(page->text, page->factory, page->template_id);
  // Laid out once, after every tab exists, so all pages get the same area below the tabs.
  tabs_.LayoutPages();
}

void CTamberDlg::RunHotkey(const std::function<void()>& work) {
  if (hotkey_running_) return;
  hotkey_running_ = true;
  // The guard clears the flag when work returns or throws, so a failed hotkey never blocks the
  // later ones.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{hotkey_running_};
  work();
}

void CTamberDlg::OnRefresh() {
  if (context_.computer && visitor_) context_.computer->Accept(visitor_.get());
}

void CTamberDlg::OnLoadProfileHotkey(int n) {
  // The profile is loaded before the pages are told, so the selection page shows a profile that is
  // already in effect.
  if (context_.profile) context_.profile->Load(n);
  for (int i = 0; i < tabs_.GetPageCount(); ++i)
    if (auto* page = dynamic_cast<IProfileSelectionPage*>(tabs_.GetPage(i))) page->OnProfileHotkey(n - 1);
}

void CTamberDlg::OnPowerBroadcast(unsigned event) {
  if (!context_.profile) return;
  switch (event) {
    // Only these two suspend codes and the automatic resume reach the profile manager;
    // PBT_APMRESUMESUSPEND and every other code are ignored.
    case Tamber_GUI::PBT_APMSUSPEND:
    case Tamber_GUI::PBT_APMSTANDBY:
      context_.profile->NotifySuspend();
      break;
    case Tamber_GUI::PBT_APMRESUMEAUTOMATIC:
      context_.profile->Notify(false, false);
      break;
    default:
      break;
  }
}

bool CTamberDlg::OnQueryEndSession() {
  // Goes through the application's SaveProfile, which keeps profile 0 or deletes it depending on
  // LoadOnStartup.
  if (context_.save_profile) context_.save_profile(0);
  return true;
}

void CTamberDlg::OnCaptureScreen() {
  if (capture_) capture_->Capture();
}

void CTamberDlg::OnClickedLogo() { Tamber_GUI::GetShell().OpenUrl(Tamber_GUI::GetWebPageAddress()); }

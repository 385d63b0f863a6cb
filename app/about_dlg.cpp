/*
 * The About dialog fills and shows its version control during initialisation, using VersionLine's
 * text built from the product version in the program's version information.
 */
#include "app/about_dlg.h"

#include "common/text.h"
#include "hardware/report/report.h"
#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg() : Dialog(Tamber_Resources::IDD_ABOUTBOX) {}

bool CAboutDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  SetDlgItemText(Tamber_Resources::IDC_ABOUT_VERSION, VersionLine());
  GetDlgItem(Tamber_Resources::IDC_ABOUT_VERSION).ShowWindow(Tamber_UI::SW_SHOW);
  return true;
}

std::string VersionLine() {
  return Tamber::Text::Format("version %s x64", Tamber_Hardware::GetVersionInfoString("ProductVersion").c_str());
}

#pragma once

#include "ui/dialog.h"

// The About dialog (template 100): the icon, the version line and OK.
class CAboutDlg : public Tamber_UI::Dialog {
 public:
  CAboutDlg();

 protected:
  bool OnInitDialog() override;
};

// "version %s x64" with the program's product version.
std::string VersionLine();

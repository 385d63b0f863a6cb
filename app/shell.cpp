/*
 * Keeps one replaceable shell for opening web pages, and reads the address the logo opens from the
 * application's profile, with kDefaultWebPage when the entry is absent.
 */
#include "app/shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "ui/profile.h"

namespace Tamber_GUI {
namespace {

class DesktopShell : public IShell {
 public:
  bool OpenUrl(const std::string& url) override {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    // Only web addresses: the setting must not be able to start a program.
    if (!address.isValid() || (address.scheme() != "https" && address.scheme() != "http")) return false;
    return QDesktopServices::openUrl(address);
  }
};

IShell* g_shell = nullptr;

}  // namespace

IShell* SetShell(IShell* shell) {
  IShell* previous = g_shell;
  g_shell = shell;
  return previous;
}

IShell& GetShell() {
  // Built on first use and kept for the life of the process; a null g_shell, which
  // SetShell(nullptr) gives, selects it.
  static DesktopShell desktop;
  return g_shell ? *g_shell : desktop;
}

std::string GetWebPageAddress() { return Tamber_UI::GetProfileString("Settings", "Web page", kDefaultWebPage); }

}  // namespace Tamber_GUI

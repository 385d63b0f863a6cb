#pragma once

#include <string>

// Starting other programs through the desktop: opening a web page. Tests
// install their own shell, so nothing leaves the machine.
namespace Tamber_GUI {

class IShell {
 public:
  virtual ~IShell() = default;
  // Opens `url` with the user's browser; false when it cannot be opened.
  virtual bool OpenUrl(const std::string& url) = 0;
};

// Installs `shell` (null: the desktop's own) and answers the one it replaces
// (null for the desktop's own). Not owned.
IShell* SetShell(IShell* shell);
IShell& GetShell();

// The maker's web page that the logo opens: the "Web page" entry of the
// "Settings" section of the application's profile, or kDefaultWebPage.
inline constexpr char kDefaultWebPage[] = "https://www.example.com/tamber";
std::string GetWebPageAddress();

}  // namespace Tamber_GUI

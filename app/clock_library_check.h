#pragma once

#include <memory>
#include <string>

// What the start-up needs of the clock-control library: whether this
// platform has such a library at all, whether it answers, and running its
// installer. On Linux there is no library: the check is skipped.
namespace Tamber_GUI {

// Shell results of running the installer.
inline constexpr int kShellOk = 33;            // any value above 32 is success
inline constexpr int kShellFileNotFound = 2;

class IClockLibraryStartup {
 public:
  virtual ~IClockLibraryStartup() = default;
  // False where the platform has no clock-control library (nothing to check,
  // nothing to install).
  virtual bool PlatformHasLibrary() = 0;
  // Makes the library's client (IccLib) and answers whether it reached the
  // library (its initialised flag).
  virtual bool LibraryAnswers() = 0;
  // Destroys the client made by LibraryAnswers.
  virtual void DestroyClient() = 0;
  // Runs `program` in `folder` (relative to the current directory), shown:
  // the shell's result (kShellFileNotFound when the file is not there).
  virtual int RunInstaller(const std::string& folder, const std::string& program) = 0;
};

// The platform's own: no library on Linux.
std::unique_ptr<IClockLibraryStartup> MakeClockLibraryStartup();

}  // namespace Tamber_GUI

#pragma once

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace Orlo_Utility {

// Saves a picture of the whole screen. The main dialog owns one and calls it
// for the capture button and the F5 hotkey.
class ICaptureScreen {
 public:
  virtual ~ICaptureScreen() = default;
  virtual void Capture() = 0;
};

// The screen capture: the whole virtual screen (every monitor, from the
// leftmost and topmost pixel) as a PNG file "Tamber_HHMMSS.png" in the
// current folder, named from the local time of day. A capture in the same
// second replaces the earlier file.
//
// The file is written beside its name under a new, exclusively created
// name and then renamed over it, so a link planted at the name is replaced,
// never followed. Where the platform cannot grab the screen (the offscreen
// platform, Wayland desktops that refuse it) nothing is written.
class GDICapture : public ICaptureScreen {
 public:
  enum class Status {
    kOk,
    kNoScreen,     // the screen cannot be grabbed here
    kEncodeFailed, // no PNG encoder
    kWriteFailed,  // the folder is not writable
  };

  void Capture() override;

  // Captures into `folder` under the name of `local_time`.
  Status CaptureTo(const std::filesystem::path& folder, const std::tm& local_time);

  // "Tamber_%s.png" with the time as "%H%M%S".
  static std::string FileName(const std::tm& local_time);
};

// The capture object the main dialog makes.
std::unique_ptr<ICaptureScreen> MakeCaptureScreen();

}  // namespace Orlo_Utility

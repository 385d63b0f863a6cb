#pragma once

#include <memory>

namespace Orlo_Utility {

// Saves a picture of the whole screen. The main dialog owns one and calls it
// for the capture button and the F5 hotkey.
class ICaptureScreen {
 public:
  virtual ~ICaptureScreen() = default;
  virtual void Capture() = 0;
};

// Captures nothing: stands in until the screen capture is built.
class NullCapture : public ICaptureScreen {
 public:
  void Capture() override {}
};

// The capture object the main dialog makes.
std::unique_ptr<ICaptureScreen> MakeCaptureScreen();

}  // namespace Orlo_Utility

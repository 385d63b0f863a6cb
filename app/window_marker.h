#pragma once

#include <memory>

#include "platform/platform.h"

// Whether a main window of this program exists in another instance: each
// main window holds one of a few named mutexes (the platform's, shared
// between processes and released by the system when a process dies) while
// it exists, and shut-down tries them all.
namespace Tamber_GUI {

inline constexpr int kMainWindowSlots = 8;
inline constexpr const char* kMainWindowMutexPrefix = "Global\\Tamber.MainWindow.";

class MainWindowMarker {
 public:
  MainWindowMarker() = default;
  ~MainWindowMarker() { Release(); }
  MainWindowMarker(const MainWindowMarker&) = delete;
  MainWindowMarker& operator=(const MainWindowMarker&) = delete;

  // Takes the first free slot; false when none is free or the platform has
  // no mutexes.
  bool Acquire();
  void Release();
  bool IsHeld() const { return mutex_ != nullptr; }

 private:
  std::unique_ptr<Tamber_Platform::INamedMutex> mutex_;
};

// True when a slot is held by someone else: another instance's main window
// exists. Call it on a thread that holds no slot itself.
bool AnotherMainWindowExists();

}  // namespace Tamber_GUI

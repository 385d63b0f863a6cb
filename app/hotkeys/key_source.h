#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/hotkeys/decoder.h"

// Where key events come from: the desktop's keyboards, observed without
// taking any key away from the program that has the focus.
namespace Tamber_GUI::Hotkeys {

using KeySink = std::function<void(const KeyEvent&)>;

class IKeySource {
 public:
  // Stops the source when it runs.
  virtual ~IKeySource() = default;
  // Starts delivering key events to `sink` on a thread of its own; false
  // (and no thread) when the source cannot observe any keyboard here.
  virtual bool Start(KeySink sink) = 0;
  // Stops delivering and ends the thread; nothing when not running.
  virtual void Stop() = 0;
};

using KeySourceFactory = std::function<std::unique_ptr<IKeySource>()>;

// The kernel's input devices (/dev/input/event*, readable as root): every
// keyboard among them.
std::unique_ptr<IKeySource> MakeEvdevKeySource();
// The X server's raw key events (XInput 2), for the display in DISPLAY.
std::unique_ptr<IKeySource> MakeXInputKeySource();

// The sources the keyboard hook tries, in order: evdev, then XInput.
std::vector<KeySourceFactory> DefaultKeySources();

// Replaces the sources the keyboard hook tries (tests); an empty list
// restores the default ones.
void SetKeySources(std::vector<KeySourceFactory> sources);
std::vector<KeySourceFactory> GetKeySources();

}  // namespace Tamber_GUI::Hotkeys

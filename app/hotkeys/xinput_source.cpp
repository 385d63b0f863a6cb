// Key events from the X server: raw key events of every keyboard (XInput 2),
// which the server sends to any client that asks, beside the normal events;
// no key is taken away from the window that has the focus. Keys are taken by
// position (their keycodes), as the evdev source takes them. The source has a
// display connection of its own, used only by its thread once started.

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>

#include "app/hotkeys/key_codes.h"
#include "app/hotkeys/polling_source.h"

namespace Tamber_GUI::Hotkeys {
namespace {

class XInputKeySource : public PollingKeySource {
 public:
  ~XInputKeySource() override {
    Stop();
    Close();
  }

 protected:
  std::vector<int> Open() override {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return {};
    display_ = XOpenDisplay(name);
    if (display_ == nullptr) return {};
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success) {
      Close();
      return {};
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
    return {ConnectionNumber(display_)};
  }

  void Read(int /*fd*/, const KeySink& sink) override {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(display_, cookie)) continue;
      if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        KeyEvent key;
        // By position, whatever the layout: the keycode, not its symbol.
        key.virtual_key = VirtualKeyFromXKeycode(static_cast<uint32_t>(raw->detail));
        key.key_down = cookie->evtype == XI_RawKeyPress;
        key.time_ms = static_cast<uint32_t>(raw->time);
        // Raw events carry no auto-repeat: a held Alt re-arms as its
        // repeats would.
        for (const KeyEvent& event : held_alt_.Expand(key)) sink(event);
      }
      XFreeEventData(display_, cookie);
    }
  }

  void Close() override {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
  }

 private:
  Display* display_ = nullptr;
  int opcode_ = 0;
  HeldAltRepeater held_alt_;  // used only on the source's thread
};

}  // namespace

std::unique_ptr<IKeySource> MakeXInputKeySource() { return std::make_unique<XInputKeySource>(); }

}  // namespace Tamber_GUI::Hotkeys

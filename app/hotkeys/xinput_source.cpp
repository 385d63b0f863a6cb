// Key events from the X server: raw key events of every keyboard (XInput 2),
// which the server sends to any client that asks, beside the normal events;
// no key is taken away from the window that has the focus. The source has a
// display connection of its own, used only by its thread once started.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <map>

#include "app/hotkeys/polling_source.h"

namespace Tamber_GUI::Hotkeys {
namespace {

uint32_t ToVirtualKey(KeySym sym) {
  if (sym >= XK_1 && sym <= XK_8) return static_cast<uint32_t>('1' + (sym - XK_1));
  if (sym >= XK_a && sym <= XK_h) return static_cast<uint32_t>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_H) return static_cast<uint32_t>('A' + (sym - XK_A));
  switch (sym) {
    case XK_Alt_L:
      return VK_LMENU;
    case XK_Alt_R:
    case XK_ISO_Level3_Shift:  // the right Alt key of many layouts
      return VK_RMENU;
    case XK_Control_L:
      return VK_LCONTROL;
    case XK_Control_R:
      return VK_RCONTROL;
    case XK_F5:
      return VK_F5;
    default:
      return VK_OTHER;
  }
}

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
        key.virtual_key = ToVirtualKey(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(raw->detail), 0, 0));
        key.key_down = cookie->evtype == XI_RawKeyPress;
        key.time_ms = static_cast<uint32_t>(raw->time);
        sink(key);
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
};

}  // namespace

std::unique_ptr<IKeySource> MakeXInputKeySource() { return std::make_unique<XInputKeySource>(); }

}  // namespace Tamber_GUI::Hotkeys

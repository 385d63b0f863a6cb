#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The global hotkeys, decided from key events alone: Alt+1 to Alt+8 load a
// profile, Alt+A to Alt+H apply an affinity slot, F5 captures the screen.
//
// Alt arms the decoder (each Alt key-down, auto-repeats included, restarts
// the count); a digit or letter within 1000 ms of the arming event fires and
// disarms; one that comes later changes nothing. F5 fires whatever the Alt
// state is and leaves it alone. Ctrl and every other key disarm. Key-ups
// change nothing. Pure: no clock, no thread of its own.
namespace Tamber_GUI::Hotkeys {

// The keys the decoder knows, by their Windows virtual-key numbers; key
// sources translate their own codes to these.
inline constexpr uint32_t VK_LCONTROL = 0xA2;
inline constexpr uint32_t VK_RCONTROL = 0xA3;
inline constexpr uint32_t VK_LMENU = 0xA4;  // left Alt
inline constexpr uint32_t VK_RMENU = 0xA5;  // right Alt
inline constexpr uint32_t VK_F5 = 0x74;
// "1" to "8" are 0x31 to 0x38, "A" to "H" 0x41 to 0x48.
inline constexpr uint32_t VK_OTHER = 0xFF;  // any key the decoder ignores but counts as "other"

// The window after an Alt event within which a digit or letter fires.
inline constexpr uint32_t kAltWindowMs = 1000;

struct KeyEvent {
  uint32_t virtual_key = VK_OTHER;
  uint32_t time_ms = 0;  // a 32-bit millisecond time stamp; it may wrap
  bool key_down = true;
};

enum class ActionKind { LoadProfile, ApplyAffinitySlot, CaptureScreen };

struct Action {
  ActionKind kind;
  int value = 0;  // profile 1 to 8, slot 0 to 7, 0 for the capture
  friend bool operator==(const Action&, const Action&) = default;
};

class Decoder {
 public:
  std::optional<Action> OnKey(const KeyEvent& event);

  bool IsArmed() const { return armed_; }

 private:
  // True when armed and `time_ms` is within the window (unsigned 32-bit
  // difference, so a wrapped time stamp measures right).
  bool WithinWindow(uint32_t time_ms) const;

  bool armed_ = false;
  uint32_t armed_time_ = 0;
};

// For key sources whose events carry no auto-repeat: on a keyboard, a held
// key repeats until another key goes down, and each Alt repeat re-arms the
// decoder. So while Alt is held and no other key has gone down since it
// did, the next key-down is preceded by an Alt key-down at its own time.
// Pure, like the decoder.
class HeldAltRepeater {
 public:
  // The events to decode in place of `event`, in order.
  std::vector<KeyEvent> Expand(const KeyEvent& event);

 private:
  uint32_t held_alt_ = 0;  // the Alt key held, or 0
  bool other_since_alt_ = false;
};

}  // namespace Tamber_GUI::Hotkeys

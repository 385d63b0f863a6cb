/*
 * Turns key events into hotkey actions: Decoder keeps the Alt arming state, and HeldAltRepeater
 * inserts synthetic Alt key-downs before events are decoded.
 */
#include "app/hotkeys/decoder.h"

namespace Tamber_GUI::Hotkeys {

bool Decoder::WithinWindow(uint32_t time_ms) const {
  // Unsigned subtraction: armed at 4294967000 and pressed at 300 after the wrap gives 596, inside
  // the window.
  return armed_ && static_cast<uint32_t>(time_ms - armed_time_) < kAltWindowMs;
}

std::optional<Action> Decoder::OnKey(const KeyEvent& event) {
  if (!event.key_down) return std::nullopt;
  const uint32_t vk = event.virtual_key;
  if (vk == VK_LMENU || vk == VK_RMENU) {
    armed_ = true;
    armed_time_ = event.time_ms;
    return std::nullopt;
  }
  if (vk >= '1' && vk <= '8') {
    if (!WithinWindow(event.time_ms)) return std::nullopt;
    armed_ = false;
    return Action{ActionKind::LoadProfile, static_cast<int>(vk - '0')};
  }
  if (vk >= 'A' && vk <= 'H') {
    if (!WithinWindow(event.time_ms)) return std::nullopt;
    armed_ = false;
    return Action{ActionKind::ApplyAffinitySlot, static_cast<int>(vk - 'A')};
  }
  if (vk == VK_F5) return Action{ActionKind::CaptureScreen, 0};
  armed_ = false;  // Ctrl and every other key
  return std::nullopt;
}

std::vector<KeyEvent> HeldAltRepeater::Expand(const KeyEvent& event) {
  const bool alt = event.virtual_key == VK_LMENU || event.virtual_key == VK_RMENU;
  if (alt) {
    if (event.key_down) {
      held_alt_ = event.virtual_key;
      other_since_alt_ = false;
    } else if (event.virtual_key == held_alt_) {
      // Releasing the other Alt key keeps the held one recorded.
      held_alt_ = 0;
    }
    return {event};
  }
  if (!event.key_down || held_alt_ == 0 || other_since_alt_) return {event};
  // Only the first key-down after Alt gets a synthetic Alt before it; later ones pass alone until
  // Alt goes down again.
  other_since_alt_ = true;
  return {KeyEvent{held_alt_, event.time_ms, true}, event};
}

}  // namespace Tamber_GUI::Hotkeys

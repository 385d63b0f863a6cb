/*
 * Maps kernel input codes, and X keycodes through them, to the decoder's virtual keys for Alt,
 * Ctrl, F5, 1 to 8 and A to H.
 */
#include "app/hotkeys/key_codes.h"

#include <linux/input.h>

#include <map>

#include "app/hotkeys/decoder.h"

namespace Tamber_GUI::Hotkeys {

uint32_t VirtualKeyFromInputCode(uint32_t code) {
  // Built once on the first call; codes absent here map to VK_OTHER.
  static const std::map<uint32_t, uint32_t> kKeys = {
      {KEY_LEFTALT, VK_LMENU}, {KEY_RIGHTALT, VK_RMENU}, {KEY_LEFTCTRL, VK_LCONTROL}, {KEY_RIGHTCTRL, VK_RCONTROL},
      {KEY_F5, VK_F5},         {KEY_1, '1'},             {KEY_2, '2'},              {KEY_3, '3'},
      {KEY_4, '4'},            {KEY_5, '5'},             {KEY_6, '6'},              {KEY_7, '7'},
      {KEY_8, '8'},            {KEY_A, 'A'},             {KEY_B, 'B'},              {KEY_C, 'C'},
      {KEY_D, 'D'},            {KEY_E, 'E'},             {KEY_F, 'F'},              {KEY_G, 'G'},
      {KEY_H, 'H'},
  };
  const auto it = kKeys.find(code);
  return it == kKeys.end() ? VK_OTHER : it->second;
}

uint32_t VirtualKeyFromXKeycode(uint32_t keycode) {
  constexpr uint32_t kEvdevOffset = 8;
  // E.g. X keycode 38 becomes input code 30, KEY_A, and so 'A'.
  return keycode < kEvdevOffset ? VK_OTHER : VirtualKeyFromInputCode(keycode - kEvdevOffset);
}

}  // namespace Tamber_GUI::Hotkeys

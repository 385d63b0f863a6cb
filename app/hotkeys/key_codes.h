#pragma once

#include <cstdint>

// Keys by their position on the keyboard, as the decoder's virtual keys.
// The kernel's input codes name positions (KEY_1 is the key left of KEY_2
// whatever it is labelled), and so do the X server's keycodes (the kernel's
// code plus 8 under the evdev driver); the hotkeys follow the position, as
// Windows' virtual-key codes for digits and letters do, so that Alt and the
// key that carries "1" on a US layout loads profile 1 on every layout.
namespace Tamber_GUI::Hotkeys {

// The virtual key of a kernel input code; VK_OTHER for keys the decoder
// does not know.
uint32_t VirtualKeyFromInputCode(uint32_t code);

// The virtual key of an X keycode (the input code plus 8); VK_OTHER below 8.
uint32_t VirtualKeyFromXKeycode(uint32_t keycode);

}  // namespace Tamber_GUI::Hotkeys

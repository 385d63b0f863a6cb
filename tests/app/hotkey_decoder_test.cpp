/*
 * Checks how key presses turn into actions: a Decoder takes key events of key, millisecond time
 * and up or down, and returns an optional action while tracking whether it is armed. A left or
 * right Alt arms it; a digit 1 to 8 or a letter A to H within less than 1000 ms then loads that
 * profile or applies affinity slot 0 to 7 and disarms it, while F5 captures the screen whether it
 * is armed or not. A HeldAltRepeater sits in front of the decoder for key sources without
 * auto-repeat and expands each event into the events the decoder sees. Linux input codes, and X
 * keycodes eight above them, map to the virtual keys by key position.
 */
#include "app/hotkeys/decoder.h"

#include <linux/input.h>

#include <gtest/gtest.h>

#include "app/hotkeys/key_codes.h"

#include <optional>
#include <vector>

namespace {

using namespace Tamber_GUI::Hotkeys;

// The left keys are used throughout; the right Alt is tested separately and arms just the same.
constexpr uint32_t kCtrl = VK_LCONTROL;
constexpr uint32_t kAlt = VK_LMENU;

// One event and its expected outcome: fires is the action OnKey must return, or none, and
// armed_after is the decoder's state after the event.
struct Step {
  uint32_t key;
  uint32_t time;
  std::optional<Action> fires;
  bool armed_after;
  bool down = true;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

Action Profile(int n) { return {ActionKind::LoadProfile, n}; }
Action Slot(int n) { return {ActionKind::ApplyAffinitySlot, n}; }
Action Capture() { return {ActionKind::CaptureScreen, 0}; }

TEST(HotkeyDecoderTest, Cases) {
  const uint32_t t = 5000;
  // Cases include the limits of the time window: from 0xFFFFFF00 to 0xF0 is 0x1F0, 496 ms in
  // unsigned arithmetic, so it fires, while to 0x300 is 0x400, 1024 ms, which is too late.
  const Case cases[] = {
      {"Alt 3 at t+999 fires", {{kAlt, t, {}, true}, {'3', t + 999, Profile(3), false}}},
      {"Alt 3 at t+1000 does not and stays armed",
       {{kAlt, t, {}, true}, {'3', t + 1000, {}, true}, {kAlt, t + 1500, {}, true}, {'3', t + 1600, Profile(3), false}}},
      {"time wraps past 2^32",
       {{kAlt, 0xFFFFFF00u, {}, true}, {'8', 0x000000F0u, Profile(8), false}}},
      {"wrapped but too late", {{kAlt, 0xFFFFFF00u, {}, true}, {'8', 0x00000300u, {}, true}}},
      {"Alt Ctrl 1", {{kAlt, t, {}, true}, {kCtrl, t + 10, {}, false}, {'1', t + 20, {}, false}}},
      {"Alt 1 2 fires once", {{kAlt, t, {}, true}, {'1', t + 10, Profile(1), false}, {'2', t + 20, {}, false}}},
      {"Alt A B fires slot 0 once", {{kAlt, t, {}, true}, {'A', t + 10, Slot(0), false}, {'B', t + 20, {}, false}}},
      {"Alt H is slot 7", {{VK_RMENU, t, {}, true}, {'H', t + 10, Slot(7), false}}},
      {"F5 keeps Alt armed",
       {{kAlt, t, {}, true}, {VK_F5, t + 10, Capture(), true}, {'4', t + 20, Profile(4), false}}},
      {"F5 alone captures", {{VK_F5, t, Capture(), false}}},
      {"digit without Alt", {{'1', t, {}, false}}},
      {"other key disarms", {{kAlt, t, {}, true}, {'9', t + 10, {}, false}, {'1', t + 20, {}, false}}},
      {"letters beyond H disarm", {{kAlt, t, {}, true}, {'I', t + 10, {}, false}}},
      {"auto-repeated Alt restarts the count",
       {{kAlt, t, {}, true}, {kAlt, t + 900, {}, true}, {'2', t + 1800, Profile(2), false}}},
      {"key-ups change nothing",
       {{kAlt, t, {}, true}, {kAlt, t + 5, {}, true, false}, {kCtrl, t + 6, {}, true, false}, {'5', t + 7, Profile(5), false}}},
  };
  for (const Case& c : cases) {
    // Each case starts with a new decoder, so no case's armed state carries into the next.
    Decoder decoder;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      EXPECT_EQ(decoder.OnKey({step.key, step.time, step.down}), step.fires) << c.name << ", step " << i;
      EXPECT_EQ(decoder.IsArmed(), step.armed_after) << c.name << ", step " << i;
    }
  }
}

// A source without auto-repeat, through the held-Alt repeater and the
// decoder: what fires, in order.
TEST(HeldAltRepeaterTest, AHeldAltKeepsTheDecoderArmedAsItsRepeatsWould) {
  struct Event {
    uint32_t key;
    uint32_t time;
    bool down = true;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<Action> fired;
  };
  const uint32_t t = 5000;
  // The repeater's events keep the window open for as long as Alt stays down, so 1 after five
  // seconds still fires, but only the first key fires, since it disarms the decoder.
  const Case cases[] = {
      {"Alt held 5 s, then 1", {{kAlt, t}, {'1', t + 5000}}, {Profile(1)}},
      {"right Alt held, then B", {{VK_RMENU, t}, {'B', t + 3000}}, {Slot(1)}},
      {"Alt released before 1", {{kAlt, t}, {kAlt, t + 100, false}, {'1', t + 5000}}, {}},
      {"Alt held, 1 then 2: the repeat stopped at 1", {{kAlt, t}, {'1', t + 2000}, {'2', t + 2100}}, {Profile(1)}},
      {"Alt held, 1 released, 2 later", {{kAlt, t}, {'1', t + 2000}, {'1', t + 2050, false}, {'2', t + 4000}},
       {Profile(1)}},
      {"Alt held, Ctrl, then 1", {{kAlt, t}, {kCtrl, t + 2000}, {'1', t + 4000}}, {}},
      {"Alt pressed again re-arms", {{kAlt, t}, {'1', t + 2000}, {kAlt, t + 3000}, {'3', t + 9000}},
       {Profile(1), Profile(3)}},
      {"left Alt up does not release right Alt", {{VK_RMENU, t}, {kAlt, t + 1, false}, {'4', t + 3000}}, {Profile(4)}},
      {"F5 while Alt held", {{kAlt, t}, {VK_F5, t + 2000}}, {Capture()}},
  };
  for (const Case& c : cases) {
    HeldAltRepeater repeater;
    Decoder decoder;
    std::vector<Action> fired;
    for (const Event& e : c.events)
      for (const KeyEvent& expanded : repeater.Expand({e.key, e.time, e.down}))
        if (const std::optional<Action> action = decoder.OnKey(expanded)) fired.push_back(*action);
    EXPECT_EQ(fired, c.fired) << c.name;
  }
}

TEST(KeyCodesTest, KeysAreTakenByPositionFromInputCodesAndXKeycodes) {
  struct Case {
    uint32_t input_code;
    uint32_t virtual_key;
  };
  const Case cases[] = {
      {KEY_1, '1'},          {KEY_8, '8'},          {KEY_9, VK_OTHER},      {KEY_A, 'A'},
      {KEY_H, 'H'},          {KEY_I, VK_OTHER},     {KEY_LEFTALT, VK_LMENU}, {KEY_RIGHTALT, VK_RMENU},
      {KEY_LEFTCTRL, VK_LCONTROL}, {KEY_RIGHTCTRL, VK_RCONTROL}, {KEY_F5, VK_F5}, {KEY_F6, VK_OTHER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyFromInputCode(c.input_code), c.virtual_key) << c.input_code;
    // The X server's keycode of the same key is 8 more, whatever symbol the
    // layout puts on it (on a French layout the key of KEY_1 shows "&").
    EXPECT_EQ(VirtualKeyFromXKeycode(c.input_code + 8), c.virtual_key) << c.input_code;
  }
  // KEY_1 is 2 and KEY_LEFTALT is 56 in linux/input.h, so their X keycodes are 10 and 64.
  EXPECT_EQ(VirtualKeyFromXKeycode(10), static_cast<uint32_t>('1'));
  EXPECT_EQ(VirtualKeyFromXKeycode(64), VK_LMENU);
  // Keycodes 0 to 7 have no input code below them and map to VK_OTHER.
  for (uint32_t keycode = 0; keycode < 8; ++keycode) EXPECT_EQ(VirtualKeyFromXKeycode(keycode), VK_OTHER);
}

}  // namespace

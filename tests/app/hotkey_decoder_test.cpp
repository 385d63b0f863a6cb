#include "app/hotkeys/decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace Tamber_GUI::Hotkeys;

constexpr uint32_t kCtrl = VK_LCONTROL;
constexpr uint32_t kAlt = VK_LMENU;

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
    Decoder decoder;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      EXPECT_EQ(decoder.OnKey({step.key, step.time, step.down}), step.fires) << c.name << ", step " << i;
      EXPECT_EQ(decoder.IsArmed(), step.armed_after) << c.name << ", step " << i;
    }
  }
}

}  // namespace

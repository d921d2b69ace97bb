// Gamepads through the browser's Gamepad API. Pads the browser knows carry its "standard"
// mapping, one layout for all, which is translated here into the common layout's slots; pads
// without it are left out, as the desktop leaves out joysticks without a gamepad mapping.
#include <cstring>

#include <emscripten/html5.h>

#include "client/gamepad.hpp"

namespace dh::client {

namespace {

// The standard mapping's button numbers, for each slot of the common layout.
constexpr int kStandardButton[kPadButtonCount] = {
    0,   // PadA
    1,   // PadB
    2,   // PadX
    3,   // PadY
    4,   // PadLeftBumper
    5,   // PadRightBumper
    8,   // PadBack
    9,   // PadStart
    16,  // PadGuide
    10,  // PadLeftThumb
    11,  // PadRightThumb
    12,  // PadDpadUp
    15,  // PadDpadRight
    13,  // PadDpadDown
    14,  // PadDpadLeft
};
// The triggers are analog buttons there (0 to 1), axes here (-1 released to 1 pressed).
constexpr int kStandardLeftTrigger = 6;
constexpr int kStandardRightTrigger = 7;

class BrowserGamepads final : public GamepadSource {
 public:
  std::vector<GamepadState> ConnectedPads() override {
    std::vector<GamepadState> pads;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return pads;
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
      EmscriptenGamepadEvent raw;
      if (emscripten_get_gamepad_status(i, &raw) != EMSCRIPTEN_RESULT_SUCCESS || !raw.connected) continue;
      if (std::strcmp(raw.mapping, "standard") != 0) continue;
      GamepadState pad;
      for (int b = 0; b < kPadButtonCount; ++b) {
        const int n = kStandardButton[b];
        pad.Buttons[b] = n < raw.numButtons && raw.digitalButton[n];
      }
      for (int a = PadLeftX; a <= PadRightY; ++a) pad.Axes[a] = a < raw.numAxes ? static_cast<float>(raw.axis[a]) : 0;
      auto trigger = [&](int n) {
        return n < raw.numButtons ? static_cast<float>(raw.analogButton[n] * 2.0 - 1.0) : -1.0f;
      };
      pad.Axes[PadLeftTrigger] = trigger(kStandardLeftTrigger);
      pad.Axes[PadRightTrigger] = trigger(kStandardRightTrigger);
      pads.push_back(pad);
    }
    return pads;
  }
};

}  // namespace

std::unique_ptr<GamepadSource> NewSystemGamepads() { return std::make_unique<BrowserGamepads>(); }

}  // namespace dh::client

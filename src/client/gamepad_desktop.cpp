// Gamepads through GLFW's gamepad API, whose built-in mappings give every known pad one layout.
#include <GLFW/glfw3.h>

#include "client/gamepad.hpp"

namespace dh::client {

static_assert(PadA == GLFW_GAMEPAD_BUTTON_A && PadY == GLFW_GAMEPAD_BUTTON_Y && PadBack == GLFW_GAMEPAD_BUTTON_BACK &&
              PadStart == GLFW_GAMEPAD_BUTTON_START && PadDpadUp == GLFW_GAMEPAD_BUTTON_DPAD_UP &&
              PadDpadRight == GLFW_GAMEPAD_BUTTON_DPAD_RIGHT && PadDpadDown == GLFW_GAMEPAD_BUTTON_DPAD_DOWN &&
              PadDpadLeft == GLFW_GAMEPAD_BUTTON_DPAD_LEFT && kPadButtonCount == GLFW_GAMEPAD_BUTTON_LAST + 1);
static_assert(PadLeftX == GLFW_GAMEPAD_AXIS_LEFT_X && PadLeftY == GLFW_GAMEPAD_AXIS_LEFT_Y &&
              kPadAxisCount == GLFW_GAMEPAD_AXIS_LAST + 1);

namespace {

class SystemGamepads final : public GamepadSource {
 public:
  std::vector<GamepadState> ConnectedPads() override {
    std::vector<GamepadState> pads;
    for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
      GLFWgamepadstate raw;
      // False for an empty slot and for a joystick without a gamepad mapping.
      if (glfwGetGamepadState(jid, &raw) != GLFW_TRUE) continue;
      GamepadState pad;
      for (int b = 0; b < kPadButtonCount; ++b) pad.Buttons[b] = raw.buttons[b] == GLFW_PRESS;
      for (int a = 0; a < kPadAxisCount; ++a) pad.Axes[a] = raw.axes[a];
      pads.push_back(pad);
    }
    return pads;
  }
};

}  // namespace

std::unique_ptr<GamepadSource> NewSystemGamepads() { return std::make_unique<SystemGamepads>(); }

}  // namespace dh::client

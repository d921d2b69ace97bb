#pragma once
// Gamepads as the window system's gamepad API reports them (its built-in mappings give every
// known pad the same layout). Which button does what is the bindings' (client/bindings.hpp).
#include <array>
#include <memory>
#include <vector>

#include "client/actionset.hpp"

namespace dh::client {

// Button and axis slots of the common layout (the window system's numbering).
enum GamepadButton : int {
  PadA = 0,  // cross
  PadB = 1,
  PadX = 2,
  PadY = 3,  // triangle
  PadLeftBumper = 4,
  PadRightBumper = 5,
  PadBack = 6,
  PadStart = 7,
  PadGuide = 8,
  PadLeftThumb = 9,
  PadRightThumb = 10,
  PadDpadUp = 11,
  PadDpadRight = 12,
  PadDpadDown = 13,
  PadDpadLeft = 14,
};
inline constexpr int kPadButtonCount = 15;

enum GamepadAxis : int {
  PadLeftX = 0,
  PadLeftY = 1,  // -1 is up
  PadRightX = 2,
  PadRightY = 3,
  PadLeftTrigger = 4,
  PadRightTrigger = 5,
};
inline constexpr int kPadAxisCount = 6;

// How far the left stick must lean along an axis before it counts as a direction: drift of a
// worn stick and the slight lean of a thumb resting on it stay inside.
inline constexpr float kStickDeadZone = 0.5f;

struct GamepadState {
  std::array<bool, kPadButtonCount> Buttons{};
  std::array<float, kPadAxisCount> Axes{};
};

// The pads connected right now. Asked once per frame, so pads come and go while the game runs.
class GamepadSource {
 public:
  virtual ~GamepadSource() = default;
  virtual std::vector<GamepadState> ConnectedPads() = 0;
};

// Every joystick the window system recognises as a gamepad. Needs the window system started.
std::unique_ptr<GamepadSource> NewSystemGamepads();

}  // namespace dh::client

/*
 * Checks which actions a pad state gives under the default bindings, with no real pad needed. Each
 * row builds a GamepadState with pad(), passes it through PadActions and compares the text
 * FormatActionSet makes of the result. That text lists names in the set's own order, not in the
 * order the buttons were given, so an expected string has to follow it.
 */
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/bindings.hpp"
#include "client/gamepad.hpp"

namespace dh::client {
namespace {

GamepadState pad(std::initializer_list<GamepadButton> buttons, float x = 0, float y = 0) {
  GamepadState p;
  for (GamepadButton b : buttons) p.Buttons[static_cast<size_t>(b)] = true;
  p.Axes[PadLeftX] = x;
  p.Axes[PadLeftY] = y;
  return p;
}

// What a pad does with no settings: the default bindings' pad side.
TEST(client_Gamepad, ButtonsAndStickMapToTheKeyboardActions) {
  struct Case {
    const char* what;
    GamepadState state;
    std::string actions;
  };
  // The dead zone's edge still counts as rest: a stick at exactly kStickDeadZone gives nothing,
  // and neither does -0.45, while 0.6 turns. Back and Start together give quit in place of Start's
  // pause, yet Y held with them still gives inventory.
  const std::vector<Case> cases = {
      {"nothing", pad({}), ""},
      {"d-pad up", pad({PadDpadUp}), "menu-up forward"},
      {"d-pad down", pad({PadDpadDown}), "menu-down backward"},
      {"d-pad left", pad({PadDpadLeft}), "menu-left turn-left"},
      {"d-pad right", pad({PadDpadRight}), "menu-right turn-right"},
      {"stick up (negative y)", pad({}, 0, -0.9f), "menu-up forward"},
      {"stick down", pad({}, 0, 1.0f), "menu-down backward"},
      {"stick left", pad({}, -0.8f, 0), "menu-left turn-left"},
      {"stick right", pad({}, 0.6f, 0), "menu-right turn-right"},
      {"stick up and left", pad({}, -0.7f, -0.7f), "menu-up menu-left forward turn-left"},
      {"stick resting off centre", pad({}, 0.3f, -0.45f), ""},
      {"stick exactly at the dead zone", pad({}, kStickDeadZone, -kStickDeadZone), ""},
      {"A", pad({PadA}), "confirm"},
      {"Y", pad({PadY}), "inventory"},
      {"Start", pad({PadStart}), "pause"},
      {"Back alone", pad({PadBack}), ""},
      {"Back and Start", pad({PadBack, PadStart}), "quit"},
      {"Back, Start and Y", pad({PadBack, PadStart, PadY}), "inventory quit"},
      {"B", pad({PadB}), "menu-back"},
      {"X, bumpers, guide, thumbs", pad({PadX, PadLeftBumper, PadRightBumper, PadGuide, PadLeftThumb}), ""},
      {"A while walking", pad({PadA}, 0, -1), "confirm menu-up forward"},
  };
  const Bindings defaults = DefaultBindings();
  for (const Case& c : cases) EXPECT_EQ(FormatActionSet(PadActions(defaults, c.state)), c.actions) << c.what;
}

}  // namespace
}  // namespace dh::client

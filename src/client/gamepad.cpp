/*
 * Maps one pad's buttons and left stick to actions by a fixed layout, where each direction sets a
 * menu action and a player action together.
 */
#include "client/gamepad.hpp"

namespace dh::client {

ActionSet GamepadActions(const GamepadState& pad) {
  auto button = [&](GamepadButton b) { return pad.Buttons[static_cast<size_t>(b)]; };
  const float x = pad.Axes[PadLeftX];
  const float y = pad.Axes[PadLeftY];
  // The comparison is strict: y at -0.6 counts as up, exactly -0.5 does not.
  const bool up = button(PadDpadUp) || y < -kStickDeadZone;
  const bool down = button(PadDpadDown) || y > kStickDeadZone;
  const bool left = button(PadDpadLeft) || x < -kStickDeadZone;
  const bool right = button(PadDpadRight) || x > kStickDeadZone;
  const bool quit = button(PadBack) && button(PadStart);

  ActionSet set;
  set.set(ActionMenuUp, up).set(ActionPlayerForward, up);
  set.set(ActionMenuDown, down).set(ActionPlayerBackward, down);
  set.set(ActionMenuLeft, left).set(ActionPlayerRotateLeft, left);
  set.set(ActionMenuRight, right).set(ActionPlayerRotateRight, right);
  set.set(ActionConfirm, button(PadA));
  set.set(ActionMenuBack, button(PadB));
  // While Back and Start are held, only Start's share is dropped; Y still sets the inventory
  // action.
  set.set(ActionInventory, button(PadY) || (button(PadStart) && !quit));
  set.set(ActionQuit, quit);
  return set;
}

}  // namespace dh::client

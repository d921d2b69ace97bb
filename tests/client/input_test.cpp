/*
 * Drives InputHandler through its key callback with a null window, so no window has to exist, and
 * FrameClock with hand-picked times. Press and release events change the state kept for each key
 * code, and IsActive looks up the action's code in the map the handler was built with, then reads
 * that state. The default map is compared with literal codes, so changing a default binding means
 * changing the table here too.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client/action.hpp"
#include "client/inputhandler.hpp"
#include "client/windowhandler.hpp"

namespace dh::client {
namespace {

TEST(client_Input, EveryActionIsBoundToItsKey) {
  const std::vector<std::pair<Action, int>> table = {
      {ActionConfirm, 257},       {ActionMenuUp, 265},          {ActionMenuDown, 264},
      {ActionMenuLeft, 263},      {ActionMenuRight, 262},       {ActionPlayerForward, 87},
      {ActionPlayerBackward, 83}, {ActionPlayerRotateLeft, 65}, {ActionPlayerRotateRight, 68},
      {ActionInventory, 258},     {ActionDebugDump, 92},        {ActionQuit, 256},
      {ActionToggleDebugOverlays, 292}, {ActionToggleMute, 77}, {ActionReloadRoom, 294},
      {ActionMenuBack, 259},      {ActionPause, 80},
  };
  auto map = NewActionToKeyMap();
  // Catches an action added to the default map without a row here, which the loop over the table
  // would not notice.
  EXPECT_EQ(map.size(), table.size());
  for (auto [action, key] : table) {
    EXPECT_EQ(map.at(action), key) << "action " << action;
    // Pressing exactly that key, and nothing else, makes the action active.
    InputHandler input(map);
    EXPECT_FALSE(input.IsActive(action));
    input.keyCallback(nullptr, key, 0, KeyPress, 0);
    // Compares key codes rather than actions, so two actions sharing one key would both be
    // expected to become active.
    for (auto [other, otherKey] : table) {
      EXPECT_EQ(input.IsActive(other), otherKey == key) << "pressed " << key << ", asked " << other;
    }
  }
}

TEST(client_Input, HeldKeysAreIndependentAndRepeatChangesNothing) {
  InputHandler input(NewActionToKeyMap());
  input.keyCallback(nullptr, KeyW, 0, KeyPress, 0);
  input.keyCallback(nullptr, KeyA, 0, KeyPress, 0);
  EXPECT_TRUE(input.IsActive(ActionPlayerForward));
  EXPECT_TRUE(input.IsActive(ActionPlayerRotateLeft));

  input.keyCallback(nullptr, KeyA, 0, KeyRelease, 0);
  EXPECT_TRUE(input.IsActive(ActionPlayerForward));
  EXPECT_FALSE(input.IsActive(ActionPlayerRotateLeft));

  // Auto-repeat neither presses a released key nor releases a held one.
  input.keyCallback(nullptr, KeyA, 0, KeyRepeat, 0);
  input.keyCallback(nullptr, KeyW, 0, KeyRepeat, 0);
  EXPECT_FALSE(input.IsActive(ActionPlayerRotateLeft));
  EXPECT_TRUE(input.IsActive(ActionPlayerForward));
}

TEST(client_Input, KeyCodesOutsideTheTableAreIgnored) {
  // An action bound to a code outside the table must read as released, not index past it.
  std::map<Action, int> map = {{ActionConfirm, -1}, {ActionMenuUp, 348}, {ActionMenuDown, 347}};
  InputHandler input(map);
  // 347 is the last code the table holds and 348 the first beyond it, so these presses must leave
  // no trace, even for the actions bound to -1 and 348.
  for (int key : {-1, 348, 349, -1000, 100000}) input.keyCallback(nullptr, key, 0, KeyPress, 0);
  EXPECT_FALSE(input.IsActive(ActionConfirm));
  EXPECT_FALSE(input.IsActive(ActionMenuUp));
  EXPECT_FALSE(input.IsActive(ActionMenuDown));
  input.keyCallback(nullptr, 347, 0, KeyPress, 0);
  EXPECT_TRUE(input.IsActive(ActionMenuDown));
}

// An action with no binding is not permanently released: it follows key code 0, so an event
// carrying that code activates it.
TEST(client_Input, UnboundActionReadsKeyZero) {
  InputHandler input(std::map<Action, int>{});
  EXPECT_FALSE(input.IsActive(ActionQuit));
  input.keyCallback(nullptr, 0, 0, KeyPress, 0);
  EXPECT_TRUE(input.IsActive(ActionQuit));
}


TEST(client_FrameClock, FirstFrameHasNoDeltaLaterOnesMeasureTheInterval) {
  FrameClock clock;
  clock.Tick(5.0);
  EXPECT_DOUBLE_EQ(clock.deltaTime, 0.0);
  // Each delta runs from the previous tick, not from the first: 5.25 - 5.0 = 0.25, then 6.0 - 5.25
  // = 0.75.
  clock.Tick(5.25);
  EXPECT_DOUBLE_EQ(clock.deltaTime, 0.25);
  clock.Tick(6.0);
  EXPECT_DOUBLE_EQ(clock.deltaTime, 0.75);
}

}  // namespace
}  // namespace dh::client

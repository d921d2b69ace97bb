#pragma once
// Abstract input actions and the fixed table that binds each to a physical key.
#include <map>

namespace dh::client {

// Values are stable: menus and the game compare against them.
enum Action : int {
  ActionConfirm = 0,
  ActionMenuUp = 1,
  ActionMenuDown = 2,
  ActionMenuLeft = 3,
  ActionMenuRight = 4,
  ActionPlayerForward = 5,
  ActionPlayerBackward = 6,
  ActionPlayerRotateLeft = 7,
  ActionPlayerRotateRight = 8,
  ActionInventory = 9,
  ActionDebugDump = 10,
  ActionQuit = 11,
  // Beyond the game's own keys: hides and shows the main game's debug overlays.
  ActionToggleDebugOverlays = 12,
  // Silences and restores the game's sound.
  ActionToggleMute = 13,
  // Reads the current room's file again and reloads the room (for authors).
  ActionReloadRoom = 14,
  // Leaves a menu screen for the one it was opened from (the save screen).
  ActionMenuBack = 15,
  // Opens the pause page in the game, and leaves it again.
  ActionPause = 16,
};

// Key codes are GLFW's; spelled out here so that code outside client/ needs no GLFW header.
inline constexpr int KeyEnter = 257;
inline constexpr int KeyUp = 265;
inline constexpr int KeyDown = 264;
inline constexpr int KeyLeft = 263;
inline constexpr int KeyRight = 262;
inline constexpr int KeyW = 87;
inline constexpr int KeyS = 83;
inline constexpr int KeyA = 65;
inline constexpr int KeyD = 68;
inline constexpr int KeyTab = 258;
inline constexpr int KeyBackspace = 259;
inline constexpr int KeyBackslash = 92;
inline constexpr int KeyEscape = 256;
inline constexpr int KeyF3 = 292;
inline constexpr int KeyM = 77;
inline constexpr int KeyF5 = 294;
inline constexpr int KeyP = 80;

// The bindings, built once when the window is created.
std::map<Action, int> NewActionToKeyMap();

}  // namespace dh::client

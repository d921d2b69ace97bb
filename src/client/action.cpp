/*
 * Builds the default keyboard table, which DefaultBindings() takes as its starting point for keys.
 */
#include "client/action.hpp"

namespace dh::client {

std::map<Action, int> NewActionToKeyMap() {
  // No key appears twice, so the defaults cannot clash with each other on the keyboard;
  // SettleConflicts() relies on that.
  return {
      {ActionConfirm, KeyEnter},
      {ActionMenuUp, KeyUp},
      {ActionMenuDown, KeyDown},
      {ActionMenuLeft, KeyLeft},
      {ActionMenuRight, KeyRight},
      {ActionPlayerForward, KeyW},
      {ActionPlayerBackward, KeyS},
      {ActionPlayerRotateLeft, KeyA},
      {ActionPlayerRotateRight, KeyD},
      {ActionInventory, KeyTab},
      {ActionDebugDump, KeyBackslash},
      {ActionQuit, KeyEscape},
      {ActionToggleDebugOverlays, KeyF3},
      {ActionToggleMute, KeyM},
      {ActionReloadRoom, KeyF5},
      {ActionMenuBack, KeyBackspace},
      {ActionPause, KeyP},
  };
}

}  // namespace dh::client

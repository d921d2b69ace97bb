#include "menustate.hpp"

#include "client/windowhandler.hpp"

namespace dh {

// The menu pages are not drawn yet: each state shows a black screen.
void handleMainMenu(GameStateManager&) { client::ClearScreen(0, 0, 0); }
void handleInventory(GameStateManager&) { client::ClearScreen(0, 0, 0); }
void handleLoadSave(GameStateManager&) { client::ClearScreen(0, 0, 0); }
void handleSpecialMenu(GameStateManager&) { client::ClearScreen(0, 0, 0); }

}  // namespace dh

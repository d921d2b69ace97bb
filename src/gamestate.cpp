#include "gamestate.hpp"

#include "client/windowhandler.hpp"

namespace dh {

// Rooms are not loaded or drawn yet: the main game shows a black screen.
void handleMainGame(GameStateManager&) { client::ClearScreen(0, 0, 0); }

}  // namespace dh

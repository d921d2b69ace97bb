#pragma once
// The main-game state: room and camera loading, then the per-frame game loop.
#include "menustate.hpp"

namespace dh {

void handleMainGame(GameStateManager& manager);

}  // namespace dh

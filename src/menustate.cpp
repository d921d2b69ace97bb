#include "menustate.hpp"

#include "client/windowhandler.hpp"

namespace dh {

GameStateManager NewGameStateManager(const client::InputSource& clock) {
  GameStateManager m;
  m.Clock = &clock;
  m.LastTimeChangeState = clock.GetCurrentTime();
  return m;
}

bool GameStateManager::CanUpdateGameState() const {
  return Clock->GetCurrentTime() - LastTimeChangeState >= kStateChangeDelay;
}

void GameStateManager::UpdateGameState(int64_t newState) {
  CurrentState = newState;
  StateInitialized = false;
}

void GameStateManager::UpdateLastTimeChangeState() { LastTimeChangeState = Clock->GetCurrentTime(); }

// The menu pages are not drawn yet: each state shows a black screen.
void handleMainMenu(GameStateManager&) { client::ClearScreen(0, 0, 0); }
void handleInventory(GameStateManager&) { client::ClearScreen(0, 0, 0); }
void handleLoadSave(GameStateManager&) { client::ClearScreen(0, 0, 0); }
void handleSpecialMenu(GameStateManager&) { client::ClearScreen(0, 0, 0); }

}  // namespace dh

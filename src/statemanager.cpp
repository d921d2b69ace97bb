/*
 * Keeps one handler per game state in a table indexed by the state's number, and runs the current
 * one after checking its range and that it is registered.
 */
#include "statemanager.hpp"

#include "base/log.hpp"

namespace dh {

void GameStateHandlers::Register(GameState state, Handler handler) {
  handlers_.at(static_cast<size_t>(state)) = std::move(handler);
}

void GameStateHandlers::RunFrame(GameStateManager& manager) const {
  const int64_t state = manager.CurrentState;
  if (state < 0 || state >= static_cast<int64_t>(kGameStateCount) || !handlers_[static_cast<size_t>(state)]) {
    base::Fatalf("Invalid game state: {}", state);
  }
  handlers_[static_cast<size_t>(state)](manager);
}

}  // namespace dh

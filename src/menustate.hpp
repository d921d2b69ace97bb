#pragma once
// Game state ids, the state manager (which is also the program's one debounce clock) and the
// menu state handlers.
#include <cstdint>

#include "client/inputsource.hpp"

namespace dh {

inline constexpr int64_t GameStateMainMenu = 0;
inline constexpr int64_t GameStateMainGame = 1;
inline constexpr int64_t GameStateInventory = 2;
inline constexpr int64_t GameStateLoadSave = 3;
inline constexpr int64_t GameStateSpecialMenu = 4;

// Minimum time between two state changes or accepted menu keys. Shared by every state, so a key
// that changes the state also holds off the next state's keys.
inline constexpr double kStateChangeDelay = 0.2;

struct GameStateManager {
  int64_t CurrentState = GameStateMainMenu;
  // Cleared on every state change so the new state redoes its one-time setup.
  bool StateInitialized = false;
  double LastTimeChangeState = 0;
  // The clock the times above are read from (the window's clock in the program).
  const client::InputSource* Clock = nullptr;

  // At least the delay since the last change (exactly the delay passes).
  bool CanUpdateGameState() const { return Clock->GetCurrentTime() - LastTimeChangeState >= kStateChangeDelay; }
  // Leaves the time alone: callers pair it with UpdateLastTimeChangeState.
  void UpdateGameState(int64_t newState) {
    CurrentState = newState;
    StateInitialized = false;
  }
  void UpdateLastTimeChangeState() { LastTimeChangeState = Clock->GetCurrentTime(); }
};

inline GameStateManager NewGameStateManager(const client::InputSource& clock) {
  GameStateManager m;
  m.Clock = &clock;
  m.LastTimeChangeState = clock.GetCurrentTime();
  return m;
}

void handleMainMenu(GameStateManager& manager);
void handleInventory(GameStateManager& manager);
void handleLoadSave(GameStateManager& manager);
void handleSpecialMenu(GameStateManager& manager);

}  // namespace dh

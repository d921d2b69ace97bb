#pragma once
// Game states, the debounce they share, the state manager, and the one frame function that runs
// the current state's handler.
#include <array>
#include <cstdint>
#include <functional>

#include "client/inputsource.hpp"

namespace dh {

enum GameState : int64_t {
  GameStateMainMenu = 0,
  GameStateMainGame = 1,
  GameStateInventory = 2,
  GameStateLoadSave = 3,
  GameStateSpecialMenu = 4,
};
inline constexpr size_t kGameStateCount = 5;

// Minimum time between two state changes or accepted menu keys. Shared by every state, so a key
// that changes the state also holds off the next state's keys.
inline constexpr double kStateChangeDelay = 0.2;

struct StateChangeDebounce {
  const client::InputSource* Clock = nullptr;
  double LastTimeChangeState = 0;

  // At least the delay since the last restart (exactly the delay passes).
  bool Ready() const { return Clock->GetCurrentTime() - LastTimeChangeState >= kStateChangeDelay; }
  void Restart() { LastTimeChangeState = Clock->GetCurrentTime(); }
};

struct GameStateManager {
  GameState CurrentState = GameStateMainMenu;
  // Cleared on every state change so the new state redoes its one-time setup.
  bool StateInitialized = false;
  StateChangeDebounce Debounce;
  // The clock and keys the state handlers read (the window in the program).
  const client::InputSource* Clock = nullptr;

  bool CanUpdateGameState() const { return Debounce.Ready(); }
  // Leaves the time alone: callers pair it with UpdateLastTimeChangeState.
  void UpdateGameState(GameState newState) {
    CurrentState = newState;
    StateInitialized = false;
  }
  void UpdateLastTimeChangeState() { Debounce.Restart(); }
};

inline GameStateManager NewGameStateManager(const client::InputSource& clock) {
  GameStateManager m;
  m.Clock = &clock;
  m.Debounce = {&clock, clock.GetCurrentTime()};
  return m;
}

// Each state's handler, registered once at start.
class GameStateHandlers {
 public:
  using Handler = std::function<void(GameStateManager&)>;

  void Register(GameState state, Handler handler);
  // One frame: the current state's handler. A state outside the known ones, or one nobody
  // registered, ends the program: "Invalid game state: N".
  void RunFrame(GameStateManager& manager) const;

 private:
  std::array<Handler, kGameStateCount> handlers_;
};

}  // namespace dh

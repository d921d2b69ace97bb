#pragma once
// The game's screens, the debounce they share, the state manager, and the table that runs the
// current screen's handler once per frame.
#include <array>
#include <cstdint>
#include <functional>

#include "client/idlewait.hpp"
#include "client/inputsource.hpp"

namespace dh::program {

// What the player is looking at; one handler each.
enum class Screen : int64_t {
  Title = 0,
  MainGame = 1,
  Inventory = 2,
  LoadSave = 3,
  Special = 4,
};
inline constexpr size_t kScreenCount = 5;

// Minimum time between two screen changes or accepted menu keys. Shared by every screen, so a
// key that changes the screen also holds off the next screen's keys.
inline constexpr double kStateChangeDelay = 0.2;

struct StateChangeDebounce {
  const client::InputSource* Clock = nullptr;
  double LastTimeChangeState = 0;

  // At least the delay since the last restart (exactly the delay passes).
  bool Ready() const { return Clock->GetCurrentTime() - LastTimeChangeState >= kStateChangeDelay; }
  void Restart() { LastTimeChangeState = Clock->GetCurrentTime(); }
};

struct GameStateManager {
  Screen CurrentState = Screen::Title;
  // Cleared on every screen change so the new screen redoes its one-time setup.
  bool StateInitialized = false;
  StateChangeDebounce Debounce;
  // The frame's input the handlers read: keys, clock and frame time (the window in the program).
  const client::InputSource* Input = nullptr;
  // Where a still screen says the program may sleep until input (the window in the program;
  // none: never sleep).
  client::IdleWait* Idle = nullptr;

  bool CanUpdateGameState() const { return Debounce.Ready(); }
  // Leaves the time alone: callers pair it with UpdateLastTimeChangeState.
  void UpdateGameState(Screen screen) {
    CurrentState = screen;
    StateInitialized = false;
    changed();
  }
  void UpdateLastTimeChangeState() {
    Debounce.Restart();
    changed();
  }
  // The picture the screen drew this frame stays until input (or `time`). A change later in the
  // same frame (a new screen, a key taken) still has the next frame drawn at once.
  void NothingChangesUntil(double time = client::kUntilInput) {
    if (Idle != nullptr) Idle->NothingChangesUntil(time);
  }

 private:
  void changed() {
    if (Idle != nullptr) Idle->Cancel();
  }
};

inline GameStateManager NewGameStateManager(const client::InputSource& input) {
  GameStateManager m;
  m.Input = &input;
  m.Debounce = {&input, input.GetCurrentTime()};
  return m;
}

// Each screen's one handler, registered once at start.
class ScreenHandlers {
 public:
  using Handler = std::function<void(GameStateManager&)>;

  void Register(Screen screen, Handler handler);
  // One frame: the current screen's handler. A screen outside the known ones, or one nobody
  // registered, ends the program: "Invalid game state: N".
  void RunFrame(GameStateManager& manager) const;

 private:
  std::array<Handler, kScreenCount> handlers_;
};

}  // namespace dh::program

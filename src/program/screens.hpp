#pragma once
// The game's screens: the interface every screen implements, the ids the program knows them by,
// the debounce they share, the state manager (which screen is current, and the presses it has not
// yet polled), and the registry that runs the current screen once per frame.
//
// Adding a screen is one class implementing GameScreen and one ScreenHandlers::Register call; no
// other screen changes. A screen reaches the game in progress and the other screens only through
// what the program hands it (the ScreenContext of screencontext.hpp), never another's data.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "client/actionset.hpp"
#include "client/idlewait.hpp"
#include "client/inputsource.hpp"

namespace dh::program {

// What the player is looking at. The first five are the game's own and their numbers appear in
// replay summaries; a screen added later takes a number of its own.
enum class Screen : int64_t {
  Title = 0,
  MainGame = 1,
  Inventory = 2,
  LoadSave = 3,
  Special = 4,
  // Screens beyond the game's own.
  Pause = 5,
  Options = 6,
  Map = 7,
  Records = 8,
  GameOver = 9,
  DoorTransition = 10,
};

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

struct GameStateManager;

// The input as a screen polls it when the debounce lets it act: an action counts while it is held,
// and also when it was pressed since the last poll, so a press shorter than the poll's cadence
// (or shorter than a frame) is acted on at the next poll, once, instead of being lost.
class PolledInput final : public client::InputSource {
 public:
  explicit PolledInput(const GameStateManager& manager) : manager_(manager) {}
  bool IsActive(client::Action action) const override;
  bool WentDown(client::Action action) const override;
  bool WentUp(client::Action action) const override;
  double GetCurrentTime() const override;
  double GetTimeSinceLastFrame() const override;

 private:
  const GameStateManager& manager_;
};

struct GameStateManager {
  Screen CurrentState = Screen::Title;
  // Cleared on every screen change so the new screen is entered (its one-time setup) again.
  bool StateInitialized = false;
  StateChangeDebounce Debounce;
  // The frame's input the screens read: keys, clock and frame time (the window in the program).
  const client::InputSource* Input = nullptr;
  // Where a still screen says the program may sleep until input (the window in the program;
  // none: never sleep).
  client::IdleWait* Idle = nullptr;
  // Actions pressed since the current screen last polled its keys; a screen change drops them,
  // so a press meant for one screen never acts on the next.
  client::ActionSet PendingPresses;

  GameStateManager() = default;
  // The poll view refers to its manager: a copy gets its own.
  GameStateManager(const GameStateManager& other) { *this = other; }
  GameStateManager& operator=(const GameStateManager& other);

  bool CanUpdateGameState() const { return Debounce.Ready(); }
  // Leaves the time alone: callers pair it with UpdateLastTimeChangeState.
  void UpdateGameState(Screen screen) {
    CurrentState = screen;
    StateInitialized = false;
    PendingPresses.reset();
    changed();
  }
  void UpdateLastTimeChangeState() {
    Debounce.Restart();
    changed();
  }
  // The picture the screen drew this frame stays until input (or `time`). A change later in the
  // same frame (a new screen, a key taken) still has the next frame drawn at once.
  // A press still waiting for the debounce changes something when the debounce opens.
  void NothingChangesUntil(double time = client::kUntilInput) {
    if (PendingPresses.any()) time = std::min(time, Debounce.LastTimeChangeState + kStateChangeDelay);
    if (Idle != nullptr) Idle->NothingChangesUntil(time);
  }

  // Held now, or pressed since the last poll.
  bool Pressed(client::Action action) const {
    return Input->IsActive(action) || PendingPresses.test(static_cast<size_t>(action));
  }
  // Pressed since the last poll (a held key counts once, when it went down), this frame included.
  bool PressPending(client::Action action) const {
    return PendingPresses.test(static_cast<size_t>(action)) || Input->WentDown(action);
  }
  // What a screen's poll reads: Pressed for every action.
  const client::InputSource& Polled() const { return polled_; }

  // Frame start: this frame's presses join the ones not yet polled.
  void NotePresses();
  // The current screen has read its keys: the presses it saw are spent.
  void PressesPolled() { PendingPresses.reset(); }

 private:
  void changed() {
    if (Idle != nullptr) Idle->Cancel();
  }
  PolledInput polled_{*this};
};

GameStateManager NewGameStateManager(const client::InputSource& input);

// One screen of the game. The registry enters it when it becomes the current screen (at the
// start of its first frame), runs a frame of it every frame while it is current, and lets it
// leave before the next screen is entered.
class GameScreen {
 public:
  virtual ~GameScreen() = default;
  virtual void Enter(GameStateManager& manager) { (void)manager; }
  virtual void Frame(GameStateManager& manager) = 0;
  virtual void Leave(GameStateManager& manager) { (void)manager; }
};

// The screens, each registered once at start under its id.
class ScreenHandlers {
 public:
  using Handler = std::function<void(GameStateManager&)>;

  void Register(Screen screen, std::unique_ptr<GameScreen> handler);
  // A screen that is one function per frame (tests, and screens without a setup of their own).
  void Register(Screen screen, Handler handler);
  GameScreen* Find(Screen screen) const;

  // One frame: the presses since the last frame are noted; a screen change lets the screen left
  // behind leave and enters the new one; then the current screen's frame runs. Presses are
  // spent when the frame could act on them (the debounce was open). A screen nobody registered
  // ends the program: "Invalid game state: N".
  void RunFrame(GameStateManager& manager);

 private:
  std::map<Screen, std::unique_ptr<GameScreen>> screens_;
  GameScreen* entered_ = nullptr;
};

}  // namespace dh::program

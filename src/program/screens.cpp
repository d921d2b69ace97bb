/*
 * Runs the game one screen per frame and decides when a key press reaches a screen. Each frame,
 * RunFrame collects new presses into the manager, enters the screen first if a change was
 * requested, runs its frame and drops the presses if that frame was allowed to act on them. The
 * poll view reads the same pending presses, so a tap made while the debounce is closed still
 * arrives.
 */
#include "program/screens.hpp"

#include <utility>

#include "base/log.hpp"

namespace dh::program {

namespace {

// A screen given as one function per frame, which does its own setup when it finds the manager
// not yet initialised (as the handle* functions of the screens do).
class FunctionScreen final : public GameScreen {
 public:
  explicit FunctionScreen(ScreenHandlers::Handler handler) : handler_(std::move(handler)) {}
  void Enter(GameStateManager&) override { entering_ = true; }
  void Frame(GameStateManager& manager) override {
    // RunFrame has already set the flag, so it is cleared once for the handler to do its setup.
    // The handler must set it again, or the next frame enters the screen anew.
    if (entering_) manager.StateInitialized = false;
    entering_ = false;
    handler_(manager);
  }

 private:
  ScreenHandlers::Handler handler_;
  bool entering_ = false;
};

}  // namespace

bool PolledInput::IsActive(client::Action action) const { return manager_.Pressed(action); }
bool PolledInput::WentDown(client::Action action) const { return manager_.PressPending(action); }
bool PolledInput::WentUp(client::Action action) const { return manager_.Input->WentUp(action); }
double PolledInput::GetCurrentTime() const { return manager_.Input->GetCurrentTime(); }
double PolledInput::GetTimeSinceLastFrame() const { return manager_.Input->GetTimeSinceLastFrame(); }

// Copies every member but the poll view, which must go on referring to this manager and not to the
// one copied from.
GameStateManager& GameStateManager::operator=(const GameStateManager& other) {
  CurrentState = other.CurrentState;
  StateInitialized = other.StateInitialized;
  Debounce = other.Debounce;
  Input = other.Input;
  Idle = other.Idle;
  PendingPresses = other.PendingPresses;
  return *this;
}

void GameStateManager::NotePresses() {
  for (const client::ActionName& a : client::ActionNames()) {
    if (Input->WentDown(a.Id)) PendingPresses.set(static_cast<size_t>(a.Id));
  }
}

GameStateManager NewGameStateManager(const client::InputSource& input) {
  GameStateManager m;
  m.Input = &input;
  m.Debounce = {&input, input.GetCurrentTime()};
  return m;
}

void ScreenHandlers::Register(Screen screen, std::unique_ptr<GameScreen> handler) {
  screens_[screen] = std::move(handler);
}

void ScreenHandlers::Register(Screen screen, Handler handler) {
  Register(screen, std::make_unique<FunctionScreen>(std::move(handler)));
}

GameScreen* ScreenHandlers::Find(Screen screen) const {
  const auto it = screens_.find(screen);
  return it == screens_.end() ? nullptr : it->second.get();
}

void ScreenHandlers::RunFrame(GameStateManager& manager) {
  GameScreen* screen = Find(manager.CurrentState);
  if (screen == nullptr) base::Fatalf("Invalid game state: {}", static_cast<int64_t>(manager.CurrentState));
  manager.NotePresses();
  if (!manager.StateInitialized) {
    // Re-entering the same screen enters it again without a Leave in between.
    if (entered_ != nullptr && entered_ != screen) entered_->Leave(manager);
    entered_ = screen;
    manager.StateInitialized = true;
    screen->Enter(manager);
  }
  const Screen current = manager.CurrentState;
  // Read before the frame, since the frame may restart the debounce. After a restart at 10.0 s, a
  // press at 10.1 s stays pending until a frame at 10.2 s or later.
  const bool couldAct = manager.CanUpdateGameState();
  screen->Frame(manager);
  // A change of screen already dropped them; otherwise what the frame could act on is spent.
  if (couldAct && manager.CurrentState == current) manager.PressesPolled();
}

}  // namespace dh::program

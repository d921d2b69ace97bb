// Program entry: check the data tree, open the window and run one state handler per frame until
// the window is asked to close.
#include <cstdio>

#include <fmt/format.h>

#include "base/log.hpp"
#include "client/windowhandler.hpp"
#include "game/filevalidation.hpp"
#include "gamestate.hpp"
#include "menustate.hpp"

int main() {
  using namespace dh;

  fmt::print("Validating game folders exist...\n");
  std::fflush(stdout);
  game::ValidateFilesExist();
  fmt::print("Validated game folders exist\n");
  std::fflush(stdout);

  // main() already runs on the process's main thread, which owns the GL context and makes every
  // window-system call from here on.
  client::InitGlfw();
  auto window = client::NewWindowHandler(1024, 768, "Duskhaven");
  client::windowHandler = window.get();

  GameStateManager stateManager = NewGameStateManager(*window);

  while (!window->ShouldClose()) {
    window->StartFrame();
    switch (stateManager.CurrentState) {
      case GameStateMainMenu:
        handleMainMenu(stateManager);
        break;
      case GameStateMainGame:
        handleMainGame(stateManager);
        break;
      case GameStateInventory:
        handleInventory(stateManager);
        break;
      case GameStateLoadSave:
        handleLoadSave(stateManager);
        break;
      case GameStateSpecialMenu:
        handleSpecialMenu(stateManager);
        break;
      default:
        base::Fatalf("Invalid game state: {}", stateManager.CurrentState);
    }
  }

  client::TerminateGlfw();
  return 0;
}

// Program entry: check the data tree, open the window and run one state handler per frame until
// the window is asked to close.
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "base/log.hpp"
#include "client/windowhandler.hpp"
#include "game/filevalidation.hpp"
#include "game/gamemain.hpp"
#include "game/player.hpp"
#include "gamestate.hpp"
#include "menustate.hpp"
#include "render/rendermain.hpp"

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

  auto renderDef = render::InitRenderer(1024, 768);

  game::GameDef gameDef = game::NewGame();
  gameDef.Player = std::make_shared<game::Player>(
      game::NewPlayer(game::GetStartPosition({gameDef.StageId, gameDef.RoomId})));

  GameStateManager stateManager = NewGameStateManager(*window);

  MainGameStateInput mainGameInput = NewMainGameStateInput(*renderDef, gameDef);
  // Title menu (4 options), special menu (2 options) and the inventory with its two archives.
  std::unique_ptr<MenuStates> menus = NewMenuStates(*renderDef);

  while (!window->ShouldClose()) {
    window->StartFrame();
    switch (stateManager.CurrentState) {
      case GameStateMainMenu:
        handleMainMenu(menus->Title, stateManager);
        break;
      case GameStateMainGame:
        handleMainGame(mainGameInput, stateManager);
        break;
      case GameStateInventory:
        handleInventory(menus->Inventory, stateManager);
        break;
      case GameStateLoadSave:
        handleLoadSave(renderDef.get(), stateManager);
        break;
      case GameStateSpecialMenu:
        handleSpecialMenu(menus->Special, stateManager);
        break;
      default:
        base::Fatalf("Invalid game state: {}", stateManager.CurrentState);
    }
  }

  client::TerminateGlfw();
  return 0;
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "statemanager.hpp"
#include "support/fakeinput.hpp"

namespace dh {
namespace {

std::string fatalOf(const GameStateHandlers& states, GameStateManager& manager) {
  base::ScopedFatalThrow guard;
  try {
    states.RunFrame(manager);
  } catch (const base::FatalError& e) {
    return e.what();
  }
  return "";
}

TEST(program_GameStateHandlers, RunsTheCurrentStatesHandlerAndEndsOnAnUnknownState) {
  test::FakeInput clock;
  GameStateManager manager = NewGameStateManager(clock);
  std::vector<GameState> ran;
  GameStateHandlers states;
  states.Register(GameStateMainMenu, [&](GameStateManager& m) {
    ran.push_back(GameStateMainMenu);
    m.UpdateGameState(GameStateInventory);
  });
  states.Register(GameStateInventory, [&](GameStateManager&) { ran.push_back(GameStateInventory); });

  // One handler per frame: the change made by the first is seen by the second frame.
  states.RunFrame(manager);
  EXPECT_EQ(ran, std::vector<GameState>{GameStateMainMenu});
  states.RunFrame(manager);
  EXPECT_EQ(ran, (std::vector<GameState>{GameStateMainMenu, GameStateInventory}));

  manager.CurrentState = GameStateSpecialMenu;  // nobody registered it
  EXPECT_EQ(fatalOf(states, manager), "Invalid game state: 4");
  manager.CurrentState = static_cast<GameState>(5);
  EXPECT_EQ(fatalOf(states, manager), "Invalid game state: 5");
  manager.CurrentState = static_cast<GameState>(-1);
  EXPECT_EQ(fatalOf(states, manager), "Invalid game state: -1");
  EXPECT_EQ(ran.size(), 2u);
}

}  // namespace
}  // namespace dh

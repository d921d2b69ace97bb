#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "program/screens.hpp"
#include "support/fakeinput.hpp"

namespace dh::program {
namespace {

std::string fatalOf(const ScreenHandlers& states, GameStateManager& manager) {
  base::ScopedFatalThrow guard;
  try {
    states.RunFrame(manager);
  } catch (const base::FatalError& e) {
    return e.what();
  }
  return "";
}

TEST(program_ScreenHandlers, RunsTheCurrentStatesHandlerAndEndsOnAnUnknownState) {
  test::FakeInput clock;
  GameStateManager manager = NewGameStateManager(clock);
  std::vector<Screen> ran;
  ScreenHandlers states;
  states.Register(Screen::Title, [&](GameStateManager& m) {
    ran.push_back(Screen::Title);
    m.UpdateGameState(Screen::Inventory);
  });
  states.Register(Screen::Inventory, [&](GameStateManager&) { ran.push_back(Screen::Inventory); });

  // One handler per frame: the change made by the first is seen by the second frame.
  states.RunFrame(manager);
  EXPECT_EQ(ran, std::vector<Screen>{Screen::Title});
  states.RunFrame(manager);
  EXPECT_EQ(ran, (std::vector<Screen>{Screen::Title, Screen::Inventory}));

  manager.CurrentState = Screen::Special;  // nobody registered it
  EXPECT_EQ(fatalOf(states, manager), "Invalid game state: 4");
  manager.CurrentState = static_cast<Screen>(5);
  EXPECT_EQ(fatalOf(states, manager), "Invalid game state: 5");
  manager.CurrentState = static_cast<Screen>(-1);
  EXPECT_EQ(fatalOf(states, manager), "Invalid game state: -1");
  EXPECT_EQ(ran.size(), 2u);
}

}  // namespace
}  // namespace dh::program

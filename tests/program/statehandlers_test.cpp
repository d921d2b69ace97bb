#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "program/screens.hpp"
#include "support/fakeinput.hpp"

namespace dh::program {
namespace {

std::string fatalOf(ScreenHandlers& states, GameStateManager& manager) {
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

// A screen of a kind the game does not have, added the way a new screen is: one class, one
// registration, under a number of its own. It records what the registry asks of it.
class JournalScreen final : public GameScreen {
 public:
  explicit JournalScreen(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void Enter(GameStateManager&) override { log_.push_back(name_ + " enter"); }
  void Frame(GameStateManager& manager) override {
    log_.push_back(name_ + " frame");
    if (LeaveFor) manager.UpdateGameState(*LeaveFor);
    LeaveFor.reset();
  }
  void Leave(GameStateManager&) override { log_.push_back(name_ + " leave"); }
  std::optional<Screen> LeaveFor;

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(program_ScreenHandlers, ANewScreenIsEnteredRunAndLeftWithoutTouchingTheOthers) {
  test::FakeInput clock;
  GameStateManager manager = NewGameStateManager(clock);
  const Screen journal = static_cast<Screen>(42);
  std::vector<std::string> log;
  ScreenHandlers states;
  auto title = std::make_unique<JournalScreen>(log, "title");
  JournalScreen* titleScreen = title.get();
  states.Register(Screen::Title, std::move(title));
  auto page = std::make_unique<JournalScreen>(log, "journal");
  JournalScreen* journalScreen = page.get();
  states.Register(journal, std::move(page));

  states.RunFrame(manager);
  states.RunFrame(manager);
  titleScreen->LeaveFor = journal;
  states.RunFrame(manager);
  states.RunFrame(manager);
  journalScreen->LeaveFor = Screen::Title;
  states.RunFrame(manager);
  states.RunFrame(manager);
  EXPECT_EQ(log, (std::vector<std::string>{"title enter", "title frame", "title frame", "title frame", "title leave",
                                           "journal enter", "journal frame", "journal frame", "journal leave",
                                           "title enter", "title frame"}));
  EXPECT_EQ(states.Find(journal), journalScreen);
}

// Presses are kept for the screen until it polls its keys with the debounce open, then spent; a
// change of screen drops them.
TEST(program_ScreenHandlers, APressWaitsForTheNextPollAndIsSpentThere) {
  test::FakeInput keys;
  keys.SetFrameSeconds(0.02);
  GameStateManager manager = NewGameStateManager(keys);  // debounce closed until 0.2
  std::vector<bool> downSeen;
  ScreenHandlers states;
  states.Register(Screen::Title, [&](GameStateManager& m) {
    if (m.CanUpdateGameState()) downSeen.push_back(m.Polled().IsActive(client::ActionMenuDown));
  });
  keys.Advance(0.02);
  keys.Tap(client::ActionMenuDown);  // pressed and let go between two frames
  keys.Advance(0.02);
  states.RunFrame(manager);  // 0.04: the debounce holds the press
  EXPECT_TRUE(manager.PressPending(client::ActionMenuDown));
  for (int frame = 0; frame < 12; ++frame) {
    keys.Advance(0.02);
    states.RunFrame(manager);
  }
  // From 0.2 on: the first poll sees the press once; the next polls do not.
  ASSERT_GE(downSeen.size(), 2u);
  EXPECT_TRUE(downSeen.front());
  EXPECT_EQ(std::count(downSeen.begin(), downSeen.end(), true), 1);
  EXPECT_FALSE(manager.PressPending(client::ActionMenuDown));

  keys.Tap(client::ActionConfirm);
  keys.Advance(0.01);
  manager.NotePresses();
  EXPECT_TRUE(manager.PressPending(client::ActionConfirm));
  manager.UpdateGameState(Screen::Inventory);
  keys.Advance(0.02);  // the next frame, the new screen's first
  EXPECT_FALSE(manager.PressPending(client::ActionConfirm)) << "a press for one screen does not reach the next";
}

}  // namespace
}  // namespace dh::program

/*
 * Drives the screen state manager with a fake clock moved by hand, checking its starting state,
 * its debounce and a change of screen. Changing the screen and renewing the debounce stamp are
 * separate calls, so a caller that wants both must make both.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "program/screens.hpp"
#include "support/fakeinput.hpp"

namespace dh::program {
namespace {

TEST(program_GameStateManager, StartsOnTheTitleMenuStampedWithTheCurrentTime) {
  test::FakeInput clock;
  clock.SetTime(3.5);
  GameStateManager m = NewGameStateManager(clock);
  EXPECT_EQ(m.CurrentState, Screen::Title);
  EXPECT_FALSE(m.StateInitialized);
  EXPECT_DOUBLE_EQ(m.Debounce.LastTimeChangeState, 3.5);
}

TEST(program_GameStateManager, DebounceOpensAtExactlyTheDelay) {
  test::FakeInput clock;
  GameStateManager m = NewGameStateManager(clock);  // stamped at time 0
  EXPECT_FALSE(m.CanUpdateGameState());
  // The largest double below the delay stays closed, so the comparison must include equality.
  clock.SetTime(std::nextafter(kStateChangeDelay, 0.0));
  EXPECT_FALSE(m.CanUpdateGameState());
  clock.SetTime(kStateChangeDelay);
  EXPECT_TRUE(m.CanUpdateGameState());

  // Accepting a change restarts the wait from the current time.
  clock.SetTime(5.0);
  m.UpdateLastTimeChangeState();
  EXPECT_DOUBLE_EQ(m.Debounce.LastTimeChangeState, 5.0);
  EXPECT_FALSE(m.CanUpdateGameState());
  clock.SetTime(5.5);
  EXPECT_TRUE(m.CanUpdateGameState());
}

TEST(program_GameStateManager, ChangingStateClearsSetupButKeepsTheTime) {
  test::FakeInput clock;
  clock.SetTime(2.0);
  GameStateManager m = NewGameStateManager(clock);
  // Set by hand, since it starts false and the check below would otherwise prove nothing.
  m.StateInitialized = true;
  clock.SetTime(9.0);
  m.UpdateGameState(Screen::Inventory);
  EXPECT_EQ(m.CurrentState, Screen::Inventory);
  EXPECT_FALSE(m.StateInitialized);
  // Still the construction stamp, not 9.0.
  EXPECT_DOUBLE_EQ(m.Debounce.LastTimeChangeState, 2.0);
}

}  // namespace
}  // namespace dh::program

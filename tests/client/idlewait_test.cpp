/*
 * Pins down how long a frame may sleep. NothingChangesUntil takes an absolute time, Cancel
 * withdraws the request, and TakeSleep turns what remains into a duration from the current time
 * and clears it for the next frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/idlewait.hpp"

namespace dh::client {
namespace {

TEST(client_IdleWait, SleepsOnlyForAStillFrameOfLivePlay) {
  struct Case {
    std::string name;
    bool request;
    double until;
    bool cancel;
    bool replaying;
    bool held;
    double expected;
  };
  // With the clock at 10.0, a request until 12.5 sleeps 2.5, and one until 9.0 gives 0 rather than
  // -1. kUntilInput is returned as it is, with no subtraction.
  const Case cases[] = {
      {"nothing asked", false, 0, false, false, false, 0.0},
      {"still until input", true, kUntilInput, false, false, false, kUntilInput},
      {"still until a later time", true, 12.5, false, false, false, 2.5},
      {"the time has passed", true, 9.0, false, false, false, 0.0},
      {"changed after all", true, kUntilInput, true, false, false, 0.0},
      {"replaying", true, kUntilInput, false, true, false, 0.0},
      {"a key held", true, kUntilInput, false, false, true, 0.0},
  };
  for (const Case& c : cases) {
    IdleWait idle;
    if (c.request) idle.NothingChangesUntil(c.until);
    if (c.cancel) idle.Cancel();
    EXPECT_EQ(idle.TakeSleep(10.0, c.replaying, c.held), c.expected) << c.name;
  }
}

TEST(client_IdleWait, EarliestTimeHoldsAndEachFrameAsksAnew) {
  IdleWait idle;
  idle.NothingChangesUntil(kUntilInput);
  idle.NothingChangesUntil(11.0);
  idle.NothingChangesUntil(14.0);
  // The earliest of the three requests wins whatever their order: 11.0 - 10.0 = 1.0.
  EXPECT_DOUBLE_EQ(idle.TakeSleep(10.0, false, false), 1.0);
  // The last frame's request is gone, and so is a cancel once taken.
  EXPECT_EQ(idle.TakeSleep(10.0, false, false), 0.0);
  idle.Cancel();
  EXPECT_EQ(idle.TakeSleep(10.0, false, false), 0.0);
  idle.NothingChangesUntil(kUntilInput);
  EXPECT_EQ(idle.TakeSleep(10.0, false, false), kUntilInput);
}

}  // namespace
}  // namespace dh::client

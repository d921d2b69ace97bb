#include <vector>

#include <gtest/gtest.h>

#include "game/floorsound.hpp"
#include "game/player.hpp"

namespace dh::game {
namespace {

TEST(game_FloorSound, AreaUnderTheFeetByPlanAndFloorLevel) {
  // A rug listed before the floor it lies on, and a gallery one level up over the same plan.
  const std::vector<fileio::FLRSound> areas = {
      {1000, 2000, 500, 400, 7, 0},       // rug: x 1000..1500, z 2000..2400
      {0, 0, 4000, 4000, 3, 0},           // floor: x 0..4000, z 0..4000
      {0, 0, 4000, 4000, 5, 1800},        // gallery, Y = -1800
      {-32768, -32768, 65535, 100, 9, 0}, // a strip reaching past what an int16 holds
  };
  struct Case {
    const char* name;
    glm::vec3 at;
    int expected;  // SoundEffect, -1 for none
  };
  const std::vector<Case> cases = {
      {"on the rug: the first area listed wins", {1200, 0, 2100}, 7},
      {"rug's west and north edges belong to it", {1000, 0, 2000}, 7},
      {"rug's east edge belongs to the floor", {1500, 0, 2100}, 3},
      {"rug's south edge belongs to the floor", {1200, 0, 2400}, 3},
      {"floor inside", {3999, 0, 3999}, 3},
      {"outside east", {4000, 0, 100}, -1},
      {"outside north", {100, 0, -1}, -1},
      {"the gallery at Y -1800", {1200, -1800, 2100}, 5},
      {"nearer the gallery than the floor (a ramp's upper half)", {100, -1000, 100}, 5},
      {"nearer the floor", {100, -800, 100}, 3},
      {"two levels up: nothing", {100, -3600, 100}, -1},
      {"the strip's far end, x 32766", {32766, 0, -32700}, 9},
  };
  for (const Case& c : cases) {
    const fileio::FLRSound* found = FindFloorSound(areas, c.at);
    EXPECT_EQ(found ? found->SoundEffect : -1, c.expected) << c.name;
  }
  EXPECT_EQ(FindFloorSound({}, {0, 0, 0}), nullptr);
  EXPECT_EQ(FindFloorSound({{0, 0, 0, 100, 1, 0}}, {0, 0, 50}), nullptr) << "a zero-wide area covers nothing";
}

TEST(game_FloorSound, FootstepsFallOnTheWalkCycleOnlyWhileWalking) {
  // The demo's walk: 12 frames of 30 ms, a foot down every 0.18 s.
  EXPECT_DOUBLE_EQ(StepSecondsForWalkCycle(12, 0.030), 0.18);
  EXPECT_DOUBLE_EQ(StepSecondsForWalkCycle(0, 0.030), 0.18);

  // Times that add up exactly in binary.
  FootstepClock clock(0.25);
  struct Frame {
    int64_t pose;
    double seconds;
    bool step;
  };
  const std::vector<Frame> frames = {
      {kPoseStanding, 0.125, false},
      {kPoseWalkForward, 0.125, false},   // starts the walk: the first foot comes down half a step on
      {kPoseWalkForward, 0.125, true},
      {kPoseWalkForward, 0.125, false},
      {kPoseWalkForward, 0.1875, true},   // 0.3125: the extra 0.0625 carries on
      {kPoseWalkBackward, 0.1875, true},  // walking backwards steps too, on the same count
      {kPoseWalkBackward, 0.0625, false},
      {kPoseWalkBackward, 1.0, true},     // a long frame: one step, not four
      {kPoseWalkBackward, 0.125, false},  // and the count starts afresh after it
      {kPoseStanding, 0.5, false},        // standing is silent
      {kPoseStanding, 0.5, false},
      {kPoseWalkForward, 0.0078125, false},  // walking again: half a step to the first foot
      {kPoseWalkForward, 0.125, true},
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(clock.Advance(frames[i].pose, frames[i].seconds), frames[i].step) << "frame " << i;
  }
}

}  // namespace
}  // namespace dh::game

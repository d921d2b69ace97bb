// The animated player without a GL context: animation stepping, component transforms through the
// skeleton and the vertex ranges of the components.
#include <cmath>
#include <limits>
#include <vector>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "fileio/edd.hpp"
#include "fileio/emr.hpp"
#include "fileio/md1.hpp"
#include "render/playerentity.hpp"

namespace dh {
namespace {

constexpr float kQuarterTurn = 1.5707964f;

fileio::EDDOutput Poses(const std::vector<std::vector<int>>& frameIds) {
  fileio::EDDOutput edd;
  for (const auto& pose : frameIds) {
    edd.AnimationIndexFrames.emplace_back();
    for (int id : pose) edd.AnimationIndexFrames.back().push_back({id, 0});
  }
  return edd;
}

TEST(render_PlayerAnimation, StepsEveryThirtyMillisecondsAndLoopsThePose) {
  const fileio::EDDOutput edd = Poses({{5, 6, 7}, {9, 10}});
  render::Animation a = render::NewAnimation();
  EXPECT_EQ(a.CurPose, render::kNoPose);

  // 60 frames per second: the first frame only starts the pose, then a step every second frame.
  const int expected[] = {5, 5, 6, 6, 7, 7, 5, 5, 6};
  for (int i = 0; i < 9; ++i) {
    a.UpdateAnimationFrame(0, edd, 1.0 / 60.0);
    EXPECT_EQ(a.FrameNumber, expected[i]) << "call " << i;
  }
  EXPECT_EQ(a.CurPose, 0);

  // One long frame still steps only once, and drops the excess.
  a.UpdateAnimationFrame(0, edd, 0.5);
  EXPECT_EQ(a.FrameNumber, 7);
  EXPECT_EQ(a.TotalTime, 0.0);
}

// The time to the next step, for the program that sleeps while a message waits: none at rest.
TEST(render_PlayerAnimation, TimeToTheNextStepIsWhatIsLeftOfThirtyMilliseconds) {
  const fileio::EDDOutput edd = Poses({{5, 6, 7}});
  render::Animation a = render::NewAnimation();
  EXPECT_EQ(a.SecondsToNextStep(), std::numeric_limits<double>::infinity());
  a.UpdateAnimationFrame(0, edd, 0.0);
  EXPECT_NEAR(a.SecondsToNextStep(), 0.030, 1e-12);
  a.UpdateAnimationFrame(0, edd, 0.012);
  EXPECT_NEAR(a.SecondsToNextStep(), 0.018, 1e-12);
  // After that long, the next call steps at once.
  a.UpdateAnimationFrame(0, edd, 0.017);
  a.TotalTime += 5.0;
  EXPECT_EQ(a.SecondsToNextStep(), 0.0);
  a.UpdateAnimationFrame(render::kNoPose, edd, 0.01);
  EXPECT_EQ(a.SecondsToNextStep(), std::numeric_limits<double>::infinity());
}

TEST(render_PlayerAnimation, PoseChangeKeepsTheTimeAlreadyGathered) {
  const fileio::EDDOutput edd = Poses({{5, 6, 7}, {9, 10}});
  render::Animation a = render::NewAnimation();
  a.UpdateAnimationFrame(0, edd, 0.0);
  a.UpdateAnimationFrame(0, edd, 0.025);
  EXPECT_EQ(a.FrameNumber, 5);
  // 25 + 10 ms: the new pose starts at its first entry and steps to its second in this call.
  a.UpdateAnimationFrame(1, edd, 0.010);
  EXPECT_EQ(a.CurPose, 1);
  EXPECT_EQ(a.FrameIndex, 1);
  EXPECT_EQ(a.FrameNumber, 10);

  // Standing again: no pose, and the time starts from zero at the next call.
  a.UpdateAnimationFrame(render::kNoPose, edd, 0.020);
  EXPECT_EQ(a.CurPose, render::kNoPose);
  a.UpdateAnimationFrame(render::kNoPose, edd, 0.020);
  EXPECT_EQ(a.TotalTime, 0.0);
}

TEST(render_PlayerAnimation, PoseTheModelLacksShowsTheRestPosture) {
  const fileio::EDDOutput edd = Poses({{5, 6, 7}});
  render::Animation a = render::NewAnimation();
  a.UpdateAnimationFrame(1, edd, 0.1);
  EXPECT_EQ(a.CurPose, render::kNoPose);
  a.UpdateAnimationFrame(0, edd, 0.1);
  EXPECT_EQ(a.CurPose, 0);
  a.UpdateAnimationFrame(3, edd, 0.1);
  EXPECT_EQ(a.CurPose, render::kNoPose);
}

// Bone 0 at (10, 20, 30) with child bone 1 100 units along X; bone 2 hangs from nothing.
fileio::EMROutput SmallSkeleton(glm::vec3 bone0Angles, glm::vec3 bone1Angles) {
  fileio::EMROutput s;
  s.RelativePositionData = {{10, 20, 30}, {100, 0, 0}, {0, 0, 50}};
  s.ArmatureChildren = {{1}, {}, {}};
  fileio::AnimationFrame rest;
  rest.RotationAngles = {glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
  fileio::AnimationFrame posed;
  posed.RotationAngles = {bone0Angles, bone1Angles, glm::vec3(0.0f)};
  s.FrameData = {rest, posed};
  return s;
}

glm::vec3 Place(const glm::mat4& t, glm::vec3 p) { return glm::vec3(t * glm::vec4(p, 1.0f)); }

void ExpectNear(glm::vec3 got, glm::vec3 want, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-3f) << what << " axis " << k;
}

TEST(render_PlayerTransforms, ChildOfARotatedParentFollowsItsParent) {
  render::Animation posed = render::NewAnimation();
  posed.CurPose = 0;
  posed.FrameNumber = 1;

  // A quarter turn of bone 0 about Z carries bone 1's offset from +X to +Y.
  const auto t = render::buildComponentTransforms(SmallSkeleton({0, 0, kQuarterTurn}, {0, 0, 0}), 3, posed);
  ASSERT_EQ(t.size(), 3u);
  ExpectNear(Place(t[0], {0, 0, 0}), {10, 20, 30}, "bone 0 origin");
  ExpectNear(Place(t[1], {0, 0, 0}), {10, 120, 30}, "bone 1 origin");
  ExpectNear(Place(t[1], {5, 0, 0}), {10, 125, 30}, "bone 1 vertex");

  // Rotations apply about X, then Y, then Z in the bone's frame: (0, 0, 1) under Y then X.
  const auto xy = render::buildComponentTransforms(SmallSkeleton({0, 0, 0}, {kQuarterTurn, kQuarterTurn, 0}), 3,
                                                    posed);
  ExpectNear(Place(xy[1], {0, 0, 1}) - Place(xy[1], {0, 0, 0}), {1, 0, 0}, "X-then-Y order");

  // Without a pose only the offsets count, whatever the frame number says.
  const auto rest = render::buildComponentTransforms(SmallSkeleton({0, 0, kQuarterTurn}, {0, 0, 0}), 3,
                                                      render::NewAnimation());
  ExpectNear(Place(rest[1], {0, 0, 0}), {110, 20, 30}, "rest posture");
}

TEST(render_PlayerTransforms, ComponentOutsideTheTreeCollapsesToAPoint) {
  const auto t = render::buildComponentTransforms(SmallSkeleton({0, 0, 0}, {0, 0, 0}), 4, render::NewAnimation());
  ASSERT_EQ(t.size(), 4u) << "one transform per mesh component";
  EXPECT_EQ(t[2], glm::mat4(0.0f)) << "bone 2 is nobody's child";
  EXPECT_EQ(t[3], glm::mat4(0.0f)) << "component 3 has no bone";
  ExpectNear(Place(t[2], {500, 600, 700}), {0, 0, 0}, "collapsed vertex");
}

TEST(render_PlayerTransforms, ComponentRangesCountTrianglesThenQuads) {
  fileio::MD1Output mesh;
  mesh.Components.resize(3);
  mesh.Components[0].TriangleIndices.resize(2);
  mesh.Components[0].QuadIndices.resize(1);
  mesh.Components[2].QuadIndices.resize(2);
  const auto r = render::calculateComponentOffsets(mesh);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].StartIndex, 0);
  EXPECT_EQ(r[0].EndIndex, 96);
  EXPECT_EQ(r[1].StartIndex, 96);
  EXPECT_EQ(r[1].EndIndex, 96) << "an empty component draws nothing";
  EXPECT_EQ(r[2].EndIndex, 192);
}

}  // namespace
}  // namespace dh

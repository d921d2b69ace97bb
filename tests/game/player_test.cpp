/*
 * Checks how the player moves: free steps, turning, walls, the world's edge, ramps, boxes, the
 * model matrix and one frame of keys. The Predict methods work out a position without moving the
 * player; the Handle methods test it against the collision list, then take, change or refuse the
 * step and set PoseNumber to 0 for forward, 1 for backward or -1 for standing. Up is negative Y,
 * with floors 1800 apart. Forward covers 4000 units a second, backward 1000, and turning 100
 * degrees.
 */
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "game/player.hpp"

namespace dh::game {
namespace {

using fileio::CollisionEntity;

// X and Z are the low corner, Width runs along X and Density along Z. Bit k of floors makes the
// shape count on floor k, so the default 0b11 covers floors 0 and 1.
CollisionEntity entity(int shape, int x, int z, int w, int d, uint32_t floors = 0b11) {
  CollisionEntity e;
  e.X = x;
  e.Z = z;
  e.Width = w;
  e.Density = d;
  e.Shape = shape;
  for (int k = 0; k < 32; ++k) e.FloorCheck[static_cast<size_t>(k)] = ((floors >> k) & 1u) != 0;
  return e;
}

// RampBottom is the coordinate of the low end, an X for slope types 0 and 1 and a Z for 2 and 3.
// SlopeHeight is negative for a ramp that rises.
CollisionEntity ramp(int slopeType, float rampBottom, int x, int z, int w, int d, int slopeHeight) {
  CollisionEntity e = entity(11, x, z, w, d);
  e.SlopeType = slopeType;
  e.RampBottom = rampBottom;
  e.SlopeHeight = slopeHeight;
  return e;
}

void expectNear(glm::vec3 got, glm::vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(game_Player, NewPlayerFacesBackwardsStanding) {
  const Player p = NewPlayer({18800, 0, -3160});
  EXPECT_EQ(p.Position, glm::vec3(18800, 0, -3160));
  EXPECT_EQ(p.RotationAngle, 180.0f);
  EXPECT_EQ(p.PoseNumber, -1);
}

// Over 0.1 s a step is 400 units forward or 100 backward. The facing is (cos a, 0, -sin a), so at
// 90 degrees forward lowers Z.
TEST(game_Player, FreeStepsAlongTheFacing) {
  struct Case {
    float angle;
    bool forward;
    glm::vec3 delta;
  } cases[] = {
      {180, true, {-400, 0, 0}}, {0, true, {400, 0, 0}},    {90, true, {0, 0, -400}},
      {90, false, {0, 0, 100}},  {270, false, {0, 0, -100}}, {180, false, {100, 0, 0}},
  };
  for (const Case& c : cases) {
    Player p = NewPlayer({1000, -1800, 2000});
    p.RotationAngle = c.angle;
    const glm::vec3 start = p.Position;
    const glm::vec3 predicted = c.forward ? p.PredictPositionForward(0.1) : p.PredictPositionBackward(0.1);
    EXPECT_EQ(p.Position, start);  // prediction only
    expectNear(predicted, start + c.delta, 0.01f);

    if (c.forward) {
      p.HandlePlayerInputForward({}, 0.1);
    } else {
      p.HandlePlayerInputBackward({}, 0.1);
    }
    // Exact equality holds because, with nothing to collide with, the handler takes the predicted
    // position unchanged.
    EXPECT_EQ(p.Position, predicted) << c.angle;
    EXPECT_EQ(p.PoseNumber, c.forward ? 0 : 1);
  }
}

TEST(game_Player, WallsStopAndSetStanding) {
  // Covers X -1000..-500 and Z -100..100. Both directions aim from X -300 at -700, inside it;
  // walking backward needs 0.4 s for the 400 units that forward covers in 0.1 s.
  const std::vector<CollisionEntity> wall = {entity(0, -1000, -100, 500, 200)};
  for (bool forward : {true, false}) {
    Player p = NewPlayer({-300, 0, 0});  // facing 180: forward goes to -X
    p.RotationAngle = forward ? 180.0f : 0.0f;
    // Starts as walking, so that -1 afterwards must come from the blocked step.
    p.PoseNumber = 0;
    if (forward) {
      p.HandlePlayerInputForward(wall, 0.1);
    } else {
      p.HandlePlayerInputBackward(wall, 0.4);
    }
    EXPECT_EQ(p.Position, glm::vec3(-300, 0, 0)) << forward;
    EXPECT_EQ(p.PoseNumber, -1) << forward;
  }
  // A wall valid only upstairs does not stop the player downstairs.
  Player p = NewPlayer({-300, 0, 0});
  p.HandlePlayerInputForward({entity(0, -1000, -100, 500, 200, 0b10)}, 0.1);
  expectNear(p.Position, {-700, 0, 0});
}

// The world's 16-bit edge stops the player as a wall does, with no wall there (a loaded game
// may stand outside its room's walls).
TEST(game_Player, TheEdgeOfTheWorldStops) {
  // A step past the 16-bit range is refused whole, not shortened: -32700 - 400 = -33100 lies below
  // -32768, so the player stays where it was.
  const struct {
    glm::vec3 at;
    float angle;
    bool forward;
  } cases[] = {
      {{-32700, 0, 0}, 180.0f, true},  // forward to -X
      {{32700, 0, 0}, 180.0f, false},  // backward to +X
      {{0, 0, 32700}, 270.0f, true},   // forward to +Z
      {{0, 0, -32700}, 270.0f, false},
  };
  for (const auto& c : cases) {
    Player p = NewPlayer(c.at);
    p.RotationAngle = c.angle;
    p.PoseNumber = 0;
    if (c.forward) {
      p.HandlePlayerInputForward({}, 0.1);  // 400 units
    } else {
      p.HandlePlayerInputBackward({}, 0.4);
    }
    EXPECT_EQ(p.Position, c.at) << c.at.x << " " << c.at.z;
    EXPECT_EQ(p.PoseNumber, -1);
  }
  // Up to the edge, the step is taken.
  Player p = NewPlayer({-32300, 0, 0});
  p.HandlePlayerInputForward({}, 0.1);
  expectNear(p.Position, {-32700, 0, 0});
}

// The angle wraps only once it leaves 0..360: 350 + 20 becomes 10, but 350 + 10 stays 360 and 10 -
// 10 stays 0. Both ends can therefore occur for the same facing, which matters to code that
// compares angles.
TEST(game_Player, TurningWraps) {
  struct Case {
    float start;
    bool left;
    double t;
    float want;
  } cases[] = {
      {10, true, 0.2, 350},  {350, false, 0.2, 10}, {10, true, 0.1, 0},     {350, false, 0.1, 360},
      {180, true, 0.5, 130}, {180, false, 0.5, 230}, {0, true, 0.0, 0},     {360, false, 0.0, 360},
  };
  for (const Case& c : cases) {
    Player p = NewPlayer({0, 0, 0});
    p.RotationAngle = c.start;
    if (c.left) {
      p.RotatePlayerLeft(c.t);
    } else {
      p.RotatePlayerRight(c.t);
    }
    EXPECT_NEAR(p.RotationAngle, c.want, 1e-4) << c.start << (c.left ? " left " : " right ") << c.t;
  }
}

// The height is the distance from the ramp's bottom, divided by its length and multiplied by
// SlopeHeight: at X 2000 with the bottom at 1000 that is 1000 / 2000 * -900 = -450. Types 1 and 3
// measure downwards from the bottom coordinate. The point's own Y is ignored, an unknown type
// gives 0, and nothing checks that the point lies on the ramp: Z 3500 is beyond this one's far
// side at 2500.
TEST(game_Player, RampHeight) {
  struct Case {
    int slopeType;
    float bottom;
    glm::vec3 point;
    float y;
  } cases[] = {
      {0, 1000, {2000, 0, 0}, -450},  {0, 1000, {1000, 0, 0}, 0},     {1, 3000, {2500, 0, 0}, -225},
      {2, 500, {0, 0, 2500}, -900},   {3, 4500, {0, 0, 3500}, -450},  {0, 1000, {3000, -77, 0}, -900},
      {-1, 1000, {2000, -600, 0}, 0},
  };
  Player p = NewPlayer({0, 0, 0});
  for (const Case& c : cases) {
    // Width 2000 along X, Density 2000 along Z, SlopeHeight -900.
    const CollisionEntity r = ramp(c.slopeType, c.bottom, 1000, 500, 2000, 2000, -900);
    const glm::vec3 got = p.PredictPositionSlope(r, c.point);
    EXPECT_EQ(got.x, c.point.x);
    EXPECT_EQ(got.z, c.point.z);
    EXPECT_FLOAT_EQ(got.y, c.y) << "slope type " << c.slopeType;
  }
}

TEST(game_Player, WalkingOntoARampFollowsTheSlope) {
  // Ramp rising along X from X = 1000 to X = 3000, 900 units up.
  const std::vector<CollisionEntity> room = {ramp(0, 1000, 1000, -500, 2000, 1000, -900)};
  Player p = NewPlayer({1500, 0, 0});
  p.RotationAngle = 0;  // facing +X
  p.HandlePlayerInputForward(room, 0.125);  // 500 units
  expectNear(p.Position, {2000, -450, 0});
  EXPECT_EQ(p.PoseNumber, 0);
  // The height comes from where the step ends, not from the height before it. Back at X 1500 the
  // player is therefore at -225, although it began there at 0.
  p.HandlePlayerInputBackward(room, 0.5);  // 500 units back
  expectNear(p.Position, {1500, -225, 0});
  EXPECT_EQ(p.PoseNumber, 1);
}

TEST(game_Player, ClimbingBoxesForwardOnly) {
  const std::vector<CollisionEntity> room = {entity(9, -1000, -500, 500, 1000)};
  Player p = NewPlayer({-300, 0, 0});  // facing 180, the box 200 units ahead
  p.PoseNumber = 0;
  // The step would end at X -700, inside the box. Instead of moving along X the player changes
  // floor on the spot, up the first time and down again the second.
  p.HandlePlayerInputForward(room, 0.1);
  EXPECT_EQ(p.Position, glm::vec3(-300, -1800, 0));
  EXPECT_EQ(p.PoseNumber, 0);  // kept
  p.HandlePlayerInputForward(room, 0.1);
  EXPECT_EQ(p.Position, glm::vec3(-300, 0, 0));

  // At angle 0 a backward step heads for the box, which then acts as a wall.
  p.RotationAngle = 0;  // back towards the box
  p.PoseNumber = 1;
  p.HandlePlayerInputBackward(room, 0.4);
  EXPECT_EQ(p.Position, glm::vec3(-300, 0, 0));
  EXPECT_EQ(p.PoseNumber, -1);

  // From a floor other than 0 or 1 the box does not move the player.
  p.Position = glm::vec3(-300, -3600, 0);
  p.RotationAngle = 180;
  // Bit 2 makes the box count on the player's floor, -3600 / -1800 = 2, so it is found and the
  // step is refused, but no climb follows.
  p.HandlePlayerInputForward({entity(10, -1000, -500, 500, 1000, 0b100)}, 0.1);
  EXPECT_EQ(p.Position, glm::vec3(-300, -3600, 0));
}

// Climbing swaps floors 0 and 1 and keeps X and Z. Y need not be exactly on a floor: -800 counts
// as floor 0 and goes to -1800, -2000 as floor 1 and goes to 0. Other heights come back unchanged.
TEST(game_Player, ClimbBoxPrediction) {
  struct Case {
    float y, want;
  } cases[] = {{0, -1800}, {-800, -1800}, {-1800, 0}, {-2000, 0}, {-3600, -3600}, {1000, 1000}};
  for (const Case& c : cases) {
    Player p = NewPlayer({5, c.y, 7});
    EXPECT_EQ(p.PredictPositionClimbBox(), glm::vec3(5, c.want, 7)) << c.y;
  }
}

// The rotation must act first, about the model's own origin; the other way round the player would
// swing around the world's origin.
TEST(game_Player, ModelMatrixRotatesThenTranslates) {
  Player p = NewPlayer({100, -200, 300});
  p.RotationAngle = 90;
  const glm::mat4 m = p.GetModelMatrix();
  // The model's +X axis points along the facing, (cos a, 0, -sin a) = (0, 0, -1).
  expectNear(glm::vec3(m * glm::vec4(1, 0, 0, 1)), {100, -200, 299}, 1e-4f);
  expectNear(glm::vec3(m * glm::vec4(0, 0, 1, 1)), {101, -200, 300}, 1e-4f);
  expectNear(glm::vec3(m * glm::vec4(0, 1, 0, 1)), {100, -199, 300}, 1e-4f);

  for (float angle : {0.0f, 33.0f, 180.0f, 271.5f}) {
    p.RotationAngle = angle;
    // glm multiplies new transforms on the right, so the rotation written last is applied to a
    // point first.
    const glm::mat4 want = glm::rotate(glm::translate(glm::mat4(1.0f), p.Position),
                                       angle * 3.1415927f / 180.0f, glm::vec3(0, 1, 0));
    const glm::mat4 got = p.GetModelMatrix();
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(got[col][row], want[col][row], 1e-5) << angle;
    }
  }
}

// The handlers run one after the other, so both walking keys give -400 + 100 = -300 and leave the
// backward pose. Turning alone does not count as walking: with neither walking key held, last
// frame's pose 0 becomes -1.
TEST(game_Player, MovementKeysInOneFrame) {
  struct Case {
    const char* what;
    MovementInput keys;
    glm::vec3 position;
    float angle;
    int64_t pose;
  } cases[] = {
      {"nothing held", {}, {0, 0, 0}, 180, -1},
      {"forward", {true, false, false, false}, {-400, 0, 0}, 180, 0},
      {"backward", {false, true, false, false}, {100, 0, 0}, 180, 1},
      {"both: backward from the forward step", {true, true, false, false}, {-300, 0, 0}, 180, 1},
      {"forward and left", {true, false, true, false}, {-400, 0, 0}, 170, 0},
      {"right", {false, false, false, true}, {0, 0, 0}, 190, -1},
      {"left and right cancel", {false, false, true, true}, {0, 0, 0}, 180, -1},
  };
  for (const Case& c : cases) {
    Player p = NewPlayer({0, 0, 0});
    p.PoseNumber = 0;  // walking last frame
    ApplyMovementInput(p, {}, c.keys, 0.1);
    expectNear(p.Position, c.position, 0.01f);
    EXPECT_NEAR(p.RotationAngle, c.angle, 1e-4) << c.what;
    EXPECT_EQ(p.PoseNumber, c.pose) << c.what;
  }
  // Blocked by a wall, then no keys: the pose stays standing.
  Player p = NewPlayer({-300, 0, 0});
  const std::vector<CollisionEntity> wall = {entity(0, -1000, -100, 500, 200)};
  ApplyMovementInput(p, wall, {true, false, false, false}, 0.1);
  EXPECT_EQ(p.PoseNumber, -1);
  ApplyMovementInput(p, wall, {}, 0.1);
  EXPECT_EQ(p.PoseNumber, -1);
  EXPECT_EQ(p.Position, glm::vec3(-300, 0, 0));
}

}  // namespace
}  // namespace dh::game

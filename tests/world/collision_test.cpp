/*
 * Runs CheckCollision on small entity lists to pin down each shape's footprint, the choice of
 * floor from the player's height and the rule that the first match in the list wins. The helper
 * builds entities from a shape number, a footprint and a floor mask, so a test varies only what it
 * is about. Further tests call the geometry functions directly, classify ramps and climb boxes by
 * shape, and remove entities by ScaIndex.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world/collision.hpp"

namespace dh::world {
namespace {

using fileio::CollisionEntity;

// Bit k of floors makes the entity solid on floor k: 1 is floor 0 only, 0b10 floor 1 only, 0b11
// both. The depth d goes into the field called Density.
CollisionEntity entity(int shape, int x, int z, int w, int d, uint32_t floors = 1, int scaIndex = 0) {
  CollisionEntity e;
  e.ScaIndex = scaIndex;
  e.X = x;
  e.Z = z;
  e.Width = w;
  e.Density = d;
  e.Shape = shape;
  // The mask is unsigned and k stops at 31, as shifting a 32-bit value by 32 would be undefined.
  for (int k = 0; k < 32; ++k) e.FloorCheck[static_cast<size_t>(k)] = ((floors >> k) & 1u) != 0;
  return e;
}

// The cases below are filled in by position, so a new or moved field means changing every row.
struct HitCase {
  const char* what;
  int shape;
  int x, z, w, d;
  glm::vec3 point;
  bool hit;
};

TEST(world_Collision, PointInShapeHitsAndMisses) {
  // All points have height 0, which matches the helper's default of floor 0, so the shape alone
  // decides. The circle's centre takes W / 2 on both axes: with W 200 and depth 0 it is (100,
  // 100), and (100, 199) is 99 away. For the ellipse, (190, 90) gives (90/100)² + (40/50)² = 0.81
  // + 0.64 = 1.45, which is above 1 and so a miss.
  const HitCase cases[] = {
      // Rectangle: strictly inside only.
      {"rect centre", 0, 0, 0, 100, 100, {50, 0, 50}, true},
      {"rect on edge", 0, 0, 0, 100, 100, {0, 0, 50}, false},
      {"rect on corner", 0, 0, 0, 100, 100, {100, 0, 100}, false},
      {"rect outside", 0, 0, 0, 100, 100, {150, 0, 50}, false},
      {"rect offset", 0, -200, 300, 100, 50, {-150, 0, 349}, true},
      {"rect zero size", 0, 10, 10, 0, 0, {10, 0, 10}, false},
      // Triangle without corner A (B, C, E): the half towards +X/+Z.
      {"tri1 inside", 1, 0, 0, 100, 100, {90, 0, 90}, true},
      {"tri1 cut corner", 1, 0, 0, 100, 100, {10, 0, 10}, false},
      {"tri1 hypotenuse", 1, 0, 0, 100, 100, {50, 0, 50}, true},
      {"tri1 outside", 1, 0, 0, 100, 100, {110, 0, 50}, false},
      // The area test allows 0.01 of slack: a hair outside the hypotenuse still hits.
      {"tri1 within slack", 1, 0, 0, 100, 100, {49.99999f, 0, 50}, true},
      {"tri1 beyond slack", 1, 0, 0, 100, 100, {49.999f, 0, 50}, false},
      // Triangle without corner E (A, B, C): z >= x.
      {"tri2 inside", 2, 0, 0, 100, 100, {10, 0, 90}, true},
      {"tri2 cut corner", 2, 0, 0, 100, 100, {90, 0, 10}, false},
      {"tri2 edge", 2, 0, 0, 100, 100, {0, 0, 50}, true},
      // Triangle without corner B (A, C, E): x >= z.
      {"tri3 inside", 3, 0, 0, 100, 100, {90, 0, 10}, true},
      {"tri3 cut corner", 3, 0, 0, 100, 100, {10, 0, 90}, false},
      // Circle of radius W / 2 centred in the footprint; the depth plays no part.
      {"circle near rim", 6, 0, 0, 200, 0, {100, 0, 199}, true},
      {"circle on rim", 6, 0, 0, 200, 0, {200, 0, 100}, true},
      {"circle beyond rim", 6, 0, 0, 200, 0, {100, 0, 201}, false},
      {"circle diagonal corner", 6, 0, 0, 200, 200, {10, 0, 10}, false},
      // Ellipse inscribed in the footprint: half-axes 100 along X and 50 along Z.
      {"ellipse7 x end", 7, 0, 0, 200, 100, {199, 0, 50}, true},
      {"ellipse7 x boundary", 7, 0, 0, 200, 100, {200, 0, 50}, true},
      {"ellipse7 z end", 7, 0, 0, 200, 100, {100, 0, 99}, true},
      {"ellipse7 beyond z", 7, 0, 0, 200, 100, {100, 0, 101}, false},
      {"ellipse7 footprint corner", 7, 0, 0, 200, 100, {190, 0, 90}, false},
      {"ellipse8 x end", 8, 0, 0, 200, 100, {199, 0, 50}, true},
      {"ellipse8 beyond z", 8, 0, 0, 200, 100, {100, 0, 101}, false},
      {"ellipse8 footprint corner", 8, 0, 0, 200, 100, {190, 0, 90}, false},
      // Boxes and ramps use the rectangle test.
      {"box9", 9, 0, 0, 100, 100, {50, 0, 50}, true},
      {"box10 edge", 10, 0, 0, 100, 100, {100, 0, 50}, false},
      {"ramp11", 11, 0, 0, 100, 100, {50, 0, 50}, true},
      {"ramp12", 12, 0, 0, 100, 100, {50, 0, 50}, true},
      // Shapes without a test never block.
      {"shape4", 4, 0, 0, 100, 100, {50, 0, 50}, false},
      {"shape5", 5, 0, 0, 100, 100, {50, 0, 50}, false},
      {"shape13", 13, 0, 0, 100, 100, {50, 0, 50}, false},
      {"shape14", 14, 0, 0, 100, 100, {50, 0, 50}, false},
      {"shape15", 15, 0, 0, 100, 100, {50, 0, 50}, false},
  };
  for (const HitCase& c : cases) {
    // A list of one entity means a hit cannot come from a neighbouring shape.
    const std::vector<CollisionEntity> list = {entity(c.shape, c.x, c.z, c.w, c.d)};
    EXPECT_EQ(CheckCollision(list, c.point).has_value(), c.hit) << c.what;
  }
}

TEST(world_Collision, RectangleTestAcceptsEitherWinding) {
  // Corners a, b, c, e follow the outline of a 10 by 10 square; passing them as e, c, b, a
  // reverses the direction. The edge at Z 10 must stay outside in that order too.
  const glm::vec3 a(0, 0, 0), b(0, 0, 10), c(10, 0, 10), e(10, 0, 0);
  EXPECT_TRUE(isPointInRectangle({5, 0, 5}, a, b, c, e));
  EXPECT_TRUE(isPointInRectangle({5, 0, 5}, e, c, b, a));
  EXPECT_FALSE(isPointInRectangle({5, 0, 10}, e, c, b, a));
  // A point of height is still inside: only the floor plan counts.
  EXPECT_TRUE(isPointInRectangle({5, -5000, 5}, a, b, c, e));
  // Half of 10 × 10 is 50, and the reversed corners must not turn it into -50.
  EXPECT_FLOAT_EQ(triangleArea(a, b, c), 50.0f);
  EXPECT_FLOAT_EQ(triangleArea(c, b, a), 50.0f);
}

TEST(world_Collision, CircleMeasuresHeightToo) {
  // Valid on floors 0 and 1, so only the distance decides.
  const std::vector<CollisionEntity> list = {entity(6, 0, 0, 200, 200, 0b11)};
  EXPECT_TRUE(CheckCollision(list, {100, 0, 100}).has_value());
  // The point is straight above the centre, yet 1800 up is far more than the radius of 100. The
  // larger circle has radius 2000 and its centre at (2000, 2000), so the same height still falls
  // within it.
  EXPECT_FALSE(CheckCollision(list, {100, -1800, 100}).has_value());
  const std::vector<CollisionEntity> big = {entity(6, 0, 0, 4000, 0, 0b11)};
  EXPECT_TRUE(CheckCollision(big, {2000, -1800, 2000}).has_value());
}

TEST(world_Collision, FloorGating) {
  // A floor is 1800 units high and up is negative Y. -900 is exactly half a floor and counts as
  // floor 1, while -899 still rounds to floor 0.
  const std::vector<CollisionEntity> upperOnly = {entity(0, 0, 0, 100, 100, 0b10)};
  EXPECT_FALSE(CheckCollision(upperOnly, {50, 0, 50}).has_value());
  EXPECT_TRUE(CheckCollision(upperOnly, {50, -1800, 50}).has_value());
  EXPECT_TRUE(CheckCollision(upperOnly, {50, -900, 50}).has_value());  // half way rounds up a floor
  EXPECT_FALSE(CheckCollision(upperOnly, {50, -899, 50}).has_value());

  // Even with all 32 flags set, only floors 0 to 31 can match. Height 1000 gives -1000 / 1800,
  // about -0.56, which rounds to floor -1. Any change to the floor calculation must keep both ends
  // from reaching FloorCheck, which the helper fills for indices 0 to 31.
  const std::vector<CollisionEntity> everyFloor = {entity(0, 0, 0, 100, 100, 0xFFFFFFFFu)};
  EXPECT_FALSE(CheckCollision(everyFloor, {50, 1000, 50}).has_value());  // floor -1
  EXPECT_TRUE(CheckCollision(everyFloor, {50, -31 * 1800, 50}).has_value());
  EXPECT_FALSE(CheckCollision(everyFloor, {50, -32 * 1800, 50}).has_value());  // floor 32
}

TEST(world_Collision, FirstMatchInListOrderAndEmptyList) {
  // All three entities cover the point on floor 0. The first has shape 4, which has no test and is
  // passed over, so the second is returned (ScaIndex 8) and the third is not reached.
  const std::vector<CollisionEntity> list = {entity(4, 0, 0, 100, 100, 1, 7), entity(0, 0, 0, 100, 100, 1, 8),
                                             entity(9, 0, 0, 100, 100, 1, 9)};
  const auto hit = CheckCollision(list, {50, 0, 50});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->ScaIndex, 8);
  EXPECT_FALSE(CheckCollision({}, {50, 0, 50}).has_value());
}

TEST(world_Collision, RampAndBoxKinds) {
  // Goes one past the highest shape used in the hit table, from 0 to 15, so each kind is shown to
  // match its two shapes and no others in that range.
  for (int shape = 0; shape < 16; ++shape) {
    const CollisionEntity e = entity(shape, 0, 0, 1, 1);
    EXPECT_EQ(CheckRamp(e), shape == 11 || shape == 12) << shape;
    EXPECT_EQ(CheckClimbBox(e), shape == 9 || shape == 10) << shape;
  }
}

TEST(world_Collision, RemoveCollisionEntityByScaIndex) {
  std::vector<CollisionEntity> list;
  for (int i = 0; i < 5; ++i) list.push_back(entity(0, i, 0, 1, 1, 1, i + 1));  // ScaIndex 1..5

  testing::internal::CaptureStdout();
  // Changes the caller's vector in place; the remaining entities keep their order, which matters
  // because CheckCollision returns the first match.
  RemoveCollisionEntity(list, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Removing collision entity id  3\n");
  ASSERT_EQ(list.size(), 4u);
  const int expected[] = {1, 2, 4, 5};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(list[i].ScaIndex, expected[i]);

  testing::internal::CaptureStdout();
  // Index 3 is already gone and 42 was never there. Both calls leave the list as it is and print
  // nothing, so the message appears only for an actual removal.
  RemoveCollisionEntity(list, 3);
  RemoveCollisionEntity(list, 42);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(list.size(), 4u);

  // Only the first of two entities with one index goes.
  list.push_back(entity(0, 9, 0, 1, 1, 1, 2));
  testing::internal::CaptureStdout();
  RemoveCollisionEntity(list, 2);
  testing::internal::GetCapturedStdout();
  // The list was 1, 2, 4, 5, 2 and is now 1, 4, 5, 2. X tells the two entities apart: the removed
  // one had X 1, the one left at the end has X 9.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.back().ScaIndex, 2);
  EXPECT_EQ(list.back().X, 9);
}

}  // namespace
}  // namespace dh::world

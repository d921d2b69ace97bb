/*
 * Checks the vertex data the geometry builders return for quads, slopes, circle and ellipse fans,
 * and the floor number derived from a height. Each test passes small literal inputs and compares
 * corners or the flat float buffer with values worked out by hand. Rectangle, four-point and
 * textured quads are split into triangles (0, 1, 2) and (0, 3, 2), while fans store nine floats
 * per triangle with the centre first. The tests share no state, so their order does not matter.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/circle.hpp"
#include "geometry/ellipse.hpp"
#include "geometry/floor.hpp"
#include "geometry/quad.hpp"
#include "geometry/scageometry.hpp"

namespace dh::geometry {
namespace {

std::vector<float> flatten(std::initializer_list<glm::vec3> vs) {
  std::vector<float> out;
  for (const auto& v : vs) out.insert(out.end(), {v.x, v.y, v.z});
  return out;
}

TEST(geometry_Quad, RectangleCornersFollowTheOutlineAndBufferIsTwoTriangles) {
  // The arguments are x, z, x extent and z extent, so corner 2 is at x = 10 + 30 = 40 and z = 20 +
  // 40 = 60. Corners 0 and 2 form the diagonal that both triangles share.
  const Quad q = NewRectangle(10, 20, 30, 40);
  const glm::vec3 c0(10, 0, 20), c1(10, 0, 60), c2(40, 0, 60), c3(40, 0, 20);
  EXPECT_EQ(q.Vertices[0], c0);
  EXPECT_EQ(q.Vertices[1], c1);
  EXPECT_EQ(q.Vertices[2], c2);
  EXPECT_EQ(q.Vertices[3], c3);
  EXPECT_EQ(q.VertexBuffer, flatten({c0, c1, c2, c0, c3, c2}));
}

TEST(geometry_Quad, EmptyRectangleIsFourCornersAtTheOrigin) {
  const Quad q = NewRectangle(0, 0, 0, 0);
  for (const auto& v : q.Vertices) EXPECT_EQ(v, glm::vec3(0));
  // A quad without area still fills its buffer: 2 triangles of 3 vertices with 3 floats each make
  // 18.
  EXPECT_EQ(q.VertexBuffer, std::vector<float>(18, 0.0f));
}

TEST(geometry_Quad, NegativeExtentsKeepTheCornerFormulas) {
  // Corners are not sorted: z goes to 100 - 20 = 80 and x to 100 - 50 = 50, leaving corner 0 with
  // the largest x and z.
  const Quad q = NewRectangle(100, 100, -50, -20);
  EXPECT_EQ(q.Vertices[1], glm::vec3(100, 0, 80));
  EXPECT_EQ(q.Vertices[2], glm::vec3(50, 0, 80));
  EXPECT_EQ(q.Vertices[3], glm::vec3(50, 0, 100));
}

TEST(geometry_Quad, FourPointsKeepTheirOrderOnTheFloorPlane) {
  const Quad q = NewQuadFourPoints({1, 2}, {3, 4}, {5, 6}, {7, 8});
  EXPECT_EQ(q.Vertices[0], glm::vec3(1, 0, 2));
  EXPECT_EQ(q.Vertices[1], glm::vec3(3, 0, 4));
  EXPECT_EQ(q.Vertices[2], glm::vec3(5, 0, 6));
  EXPECT_EQ(q.Vertices[3], glm::vec3(7, 0, 8));
  EXPECT_EQ(q.VertexBuffer, flatten({{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {1, 0, 2}, {7, 0, 8}, {5, 0, 6}}));
}

TEST(geometry_Quad, TexturedRectangleInterleavesPositionAndUv) {
  const std::vector<float> b = NewTexturedRectangle(
      {glm::vec3(0, 1, 2), glm::vec3(3, 4, 5), glm::vec3(6, 7, 8), glm::vec3(9, 10, 11)},
      {glm::vec2(0.0f, 0.25f), glm::vec2(0.5f, 0.75f), glm::vec2(1.0f, 1.25f), glm::vec2(1.5f, 1.75f)});
  // Five floats per vertex, x, y, z, u, v; the shared corners 0 and 2 are repeated together with
  // their own texture coordinates.
  const std::vector<float> expected = {0, 1, 2, 0.0f, 0.25f,  3, 4,  5,  0.5f, 0.75f,  6, 7, 8, 1.0f, 1.25f,
                                       0, 1, 2, 0.0f, 0.25f,  9, 10, 11, 1.5f, 1.75f, 6, 7, 8, 1.0f, 1.25f};
  EXPECT_EQ(b, expected);
}

TEST(geometry_Quad, ModelFaceUsesStripOrderAndLeavesVerticesZero) {
  const Quad q = NewQuadMD1({glm::vec3(0), glm::vec3(1), glm::vec3(2), glm::vec3(3)},
                            {glm::vec2(10), glm::vec2(11), glm::vec2(12), glm::vec2(13)},
                            {glm::vec3(20), glm::vec3(21), glm::vec3(22), glm::vec3(23)});
  ASSERT_EQ(q.VertexBuffer.size(), 48u);
  // Here the triangles share the diagonal from corner 0 to corner 3, not 0 to 2 as in the outline
  // order. Inputs are i, 10 + i and 20 + i for corner i, so each group of eight floats shows which
  // corner it came from.
  const int order[6] = {0, 1, 3, 0, 2, 3};
  for (int k = 0; k < 6; ++k) {
    const float* v = &q.VertexBuffer[static_cast<size_t>(k) * 8];
    const float i = static_cast<float>(order[k]);
    EXPECT_EQ(std::vector<float>(v, v + 8), (std::vector<float>{i, i, i, 10 + i, 10 + i, 20 + i, 20 + i, 20 + i}))
        << "vertex " << k;
  }
  for (const auto& v : q.Vertices) EXPECT_EQ(v, glm::vec3(0));
}

// Width extends x and Density extends z, which puts the far corner at x = 100 + 300 = 400 and z =
// 200 + 400 = 600.
fileio::CollisionEntity slope(int slopeType) {
  fileio::CollisionEntity e;
  e.X = 100;
  e.Z = 200;
  e.Width = 300;
  e.Density = 400;
  e.Shape = 11;
  e.SlopeHeight = -1800;
  e.SlopeType = slopeType;
  return e;
}

TEST(geometry_SlopedRectangle, HeightsFollowTheSlopeType) {
  const float h = -1800;
  struct Case {
    int type;
    float y0, y1, y2, y3;
  } cases[] = {{0, 0, 0, h, h}, {1, h, h, 0, 0}, {2, 0, h, h, 0}, {3, h, 0, 0, h}};
  // The height sits on the far x edge for type 0, the near x edge for type 1, the far z edge for
  // type 2 and the near z edge for type 3.
  for (const Case& c : cases) {
    const auto q = NewSlopedRectangle(slope(c.type));
    ASSERT_TRUE(q.has_value()) << c.type;
    EXPECT_EQ(q->Vertices[0], glm::vec3(100, c.y0, 200)) << c.type;
    EXPECT_EQ(q->Vertices[1], glm::vec3(100, c.y1, 600)) << c.type;
    EXPECT_EQ(q->Vertices[2], glm::vec3(400, c.y2, 600)) << c.type;
    EXPECT_EQ(q->Vertices[3], glm::vec3(400, c.y3, 200)) << c.type;
    EXPECT_EQ(q->VertexBuffer.size(), 18u);
  }
  // Types just outside 0 to 3 yield an empty optional, not a flat quad, so callers must test the
  // result before using it.
  EXPECT_FALSE(NewSlopedRectangle(slope(4)).has_value());
  EXPECT_FALSE(NewSlopedRectangle(slope(-1)).has_value());
}

// The fan's rim point i as stored in triangle i (second vertex).
glm::vec3 rimPoint(const std::vector<float>& b, int i) {
  // Nine floats per triangle, plus 3 to skip the centre: point 2 starts at float 21. Nothing
  // checks the range, so callers assert the buffer size first.
  const size_t k = static_cast<size_t>(i) * 9 + 3;
  return {b[k], b[k + 1], b[k + 2]};
}

TEST(geometry_Circle, FanOfEightTrianglesAroundTheCentre) {
  const glm::vec3 centre(100, -50, 200);
  const Circle c = NewCircle(centre, 10);
  EXPECT_EQ(c.Center, centre);
  EXPECT_EQ(c.Radius, 10.0f);
  ASSERT_EQ(c.VertexBuffer.size(), 72u);
  for (int i = 0; i < 8; ++i) {
    const size_t k = static_cast<size_t>(i) * 9;
    EXPECT_EQ(glm::vec3(c.VertexBuffer[k], c.VertexBuffer[k + 1], c.VertexBuffer[k + 2]), centre);
    const glm::vec3 rim = rimPoint(c.VertexBuffer, i);
    EXPECT_EQ(rim.y, -50.0f);
    EXPECT_NEAR(std::hypot(rim.x - 100, rim.z - 200), 10.0, 1e-4);
    // Each triangle's third vertex is the next triangle's rim point.
    const glm::vec3 next(c.VertexBuffer[k + 6], c.VertexBuffer[k + 7], c.VertexBuffer[k + 8]);
    // Triangle 7 has no successor; its closing point is compared with a tolerance further down.
    if (i < 7) {
      EXPECT_EQ(next, rimPoint(c.VertexBuffer, i + 1));
    }
  }
  // Point 0 lies towards +x (100 + 10), and point 2, a quarter turn on, towards +z (200 + 10).
  EXPECT_EQ(rimPoint(c.VertexBuffer, 0), glm::vec3(110, -50, 200));
  EXPECT_NEAR(rimPoint(c.VertexBuffer, 2).x, 100.0, 1e-4);
  EXPECT_NEAR(rimPoint(c.VertexBuffer, 2).z, 210.0, 1e-4);
  // Rim point 8 closes the fan on rim point 0, up to float error.
  const size_t last = 7 * 9 + 6;
  EXPECT_NEAR(c.VertexBuffer[last], 110.0, 1e-4);
  EXPECT_NEAR(c.VertexBuffer[last + 2], 200.0, 1e-4);
}

TEST(geometry_Ellipse, MajorAxisFollowsTheFlag) {
  // With the flag set, the 20 goes along x and the 5 along z; without it they swap, which points 0
  // and 2 reveal.
  const Ellipse x = NewEllipse(glm::vec3(0), 20, 5, true);
  const Ellipse z = NewEllipse(glm::vec3(0), 20, 5, false);
  ASSERT_EQ(x.VertexBuffer.size(), 72u);
  ASSERT_EQ(z.VertexBuffer.size(), 72u);
  EXPECT_TRUE(x.XAxisMajor);
  EXPECT_EQ(x.MajorAxis, 20.0f);
  EXPECT_EQ(x.MinorAxis, 5.0f);
  EXPECT_EQ(rimPoint(x.VertexBuffer, 0), glm::vec3(20, 0, 0));
  EXPECT_NEAR(rimPoint(x.VertexBuffer, 2).z, 5.0, 1e-5);
  EXPECT_EQ(rimPoint(z.VertexBuffer, 0), glm::vec3(5, 0, 0));
  EXPECT_NEAR(rimPoint(z.VertexBuffer, 2).z, 20.0, 1e-5);
}

TEST(geometry_Floor, NearestFloorWithHalvesAwayFromZero) {
  // Floors are 1800 apart with negative y upwards: -2700 gives 1.5 and rounds to 2, while 900
  // gives -0.5 and rounds to -1. Heights beyond the range of int saturate at its limits.
  struct Case {
    float y;
    int floor;
  } cases[] = {{0, 0},       {-1800, 1}, {-899, 0},     {-900, 1},   {900, -1}, {899, 0},
               {-2700, 2},   {-2699, 1}, {1000, -1},    {-3600, 2},  {-0.0f, 0}, {-55800, 31},
               {-57600, 32}, {1e30f, std::numeric_limits<int>::min()},
               {-1e30f, std::numeric_limits<int>::max()}};
  for (const Case& c : cases) EXPECT_EQ(FloorNumber(c.y), c.floor) << "y = " << c.y;
  // NaN has no fixed result; it only has to fall outside floors 0 to 31.
  const int nanFloor = FloorNumber(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(nanFloor < 0 || nanFloor > 31);
}

}  // namespace
}  // namespace dh::geometry

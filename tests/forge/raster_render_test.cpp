// The pre-rendered backgrounds only line up with the engine's 3D models if the rasteriser uses the
// engine's camera exactly; and masks only work if they follow the depth buffer.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "raster/masks.hpp"
#include "raster/raster.hpp"
#include "raster/shapes.hpp"

namespace dh::forge {
namespace {

// The engine's matrices written out independently: look-at with up (0,-1,0), fov from
// 2 atan(120 / (D >> 7)) in float steps, aspect 1024/768, near 16, far 45000.
glm::vec2 EnginePixel(const CameraSpec& cam, glm::vec3 p) {
  double d = cam.distanceToScreen >> 7;
  float fovDeg = static_cast<float>(2.0 * std::atan(120.0 / d)) * 180.0f / 3.14159265f;
  glm::mat4 proj = glm::perspective(fovDeg * 3.1415927f / 180.0f, 4.0f / 3.0f, 16.0f, 45000.0f);
  glm::mat4 view = glm::lookAt(cam.from, cam.to, glm::vec3(0, -1, 0));
  glm::vec4 c = proj * view * glm::vec4(p, 1.0f);
  return {(c.x / c.w + 1) * 160.0f, (1 - c.y / c.w) * 120.0f};
}

Scene OneMaterialScene() {
  Scene s;
  s.materials.push_back(Material{glm::vec3(0.8f), glm::vec3(0.2f), Pattern::kPlain, 600, 1.0f});
  s.ambient = glm::vec3(1.0f);
  return s;
}

// A small square facing the camera around point p.
void AddMarker(Scene& s, const CameraSpec& cam, glm::vec3 p, float half, int32_t id) {
  glm::vec3 fwd = glm::normalize(cam.to - cam.from);
  glm::vec3 right = glm::normalize(glm::cross(fwd, glm::vec3(0, -1, 0)));
  glm::vec3 up = glm::cross(right, fwd);
  AddQuad(s, p - right * half - up * half, p + right * half - up * half, p + right * half + up * half,
          p - right * half + up * half, 0, id);
}

TEST(forge_Raster, FieldOfViewFollowsDistanceToScreen) {
  EXPECT_NEAR(CameraFovDegrees(6656), 133.14f, 0.01f);
  EXPECT_FLOAT_EQ(CameraFovDegrees(127), 180.0f);
  EXPECT_NEAR(CameraFovDegrees(26624), 2 * std::atan(120.0 / 208) * 180 / M_PI, 1e-4);
}

TEST(forge_Raster, WorldPointsLandOnTheEnginesPixels) {
  const CameraSpec cams[] = {
      {{18000, -2200, -9000}, {12000, -600, -2000}, 26624},
      {{-3000, -4000, 5000}, {2000, 0, 0}, 19200},
      {{0, -1600, 0}, {0, -1600, 8000}, 32000},
  };
  const glm::vec3 points[] = {{14000, 0, -3000}, {12500, -900, -2500}, {1500, -300, 800}, {300, -1000, 6000}};
  for (const CameraSpec& cam : cams) {
    for (glm::vec3 p : points) {
      Projected pr = ProjectToScreen(cam, p);
      if (!pr.visible) continue;
      glm::vec2 want = EnginePixel(cam, p);
      EXPECT_NEAR(pr.pixel.x, want.x, 0.01f);
      EXPECT_NEAR(pr.pixel.y, want.y, 0.01f);
      if (want.x < 2 || want.y < 2 || want.x > 318 || want.y > 238) continue;
      // A marker drawn there covers the engine's pixel and reports the point's view depth.
      Scene s = OneMaterialScene();
      AddMarker(s, cam, p, pr.viewDepth * 0.01f, 7);
      Frame f = RenderScene(s, cam);
      size_t i = f.Index(static_cast<int>(want.x), static_cast<int>(want.y));
      EXPECT_EQ(f.object[i], 7);
      float axial = glm::dot(p - cam.from, glm::normalize(cam.to - cam.from));
      EXPECT_NEAR(f.depth[i], axial, axial * 0.002f);
    }
  }
}

TEST(forge_Raster, NearerSurfaceWinsWhateverTheDrawOrder) {
  CameraSpec cam{{0, -1000, 0}, {0, -1000, 5000}, 26624};
  for (bool nearFirst : {true, false}) {
    Scene s = OneMaterialScene();
    s.materials.push_back(Material{glm::vec3(0.1f, 0.2f, 0.9f), glm::vec3(0), Pattern::kPlain, 600, 1.0f});
    auto addNear = [&] { AddQuad(s, {-500, -1500, 3000}, {500, -1500, 3000}, {500, -500, 3000}, {-500, -500, 3000}, 1, 1); };
    auto addFar = [&] { AddQuad(s, {-9000, -9000, 6000}, {9000, -9000, 6000}, {9000, 9000, 6000}, {-9000, 9000, 6000}, 0, 2); };
    if (nearFirst) { addNear(); addFar(); } else { addFar(); addNear(); }
    Frame f = RenderScene(s, cam);
    size_t centre = f.Index(160, 120);
    EXPECT_EQ(f.object[centre], 1);
    EXPECT_NEAR(f.depth[centre], 3000.0f, 1.0f);
    EXPECT_GT(f.color[centre].b, 0.8f);
    size_t corner = f.Index(20, 20);  // outside the near square, inside the far wall
    EXPECT_EQ(f.object[corner], 2);
    EXPECT_NEAR(f.depth[corner], 6000.0f, 1.0f);
  }
}

TEST(forge_Raster, TrianglesCrossingTheNearPlaneAreClipped) {
  CameraSpec cam{{0, -1000, 0}, {0, -1000, 5000}, 26624};
  Scene s = OneMaterialScene();
  // A floor that starts behind the camera: only the part in front may be drawn.
  AddQuad(s, {-4000, 0, -4000}, {4000, 0, -4000}, {4000, 0, 9000}, {-4000, 0, 9000}, 0, 3);
  Frame f = RenderScene(s, cam);
  EXPECT_EQ(f.object[f.Index(160, 239)], 3);
  EXPECT_EQ(f.object[f.Index(160, 10)], -1);  // above the horizon: nothing
  for (float d : f.depth) {
    if (std::isfinite(d)) {
      EXPECT_GE(d, 16.0f);
    }
  }
}

TEST(forge_Raster, PixelsAvoidRawZero) {
  EXPECT_EQ(PackColor16(glm::vec3(0)), 0x8000);
  EXPECT_EQ(PackColor16(glm::vec3(1, 0, 0)), 31);
  EXPECT_EQ(PackColor16(glm::vec3(0, 0, 1)), 31 << 10);
  Frame f;
  f.color.assign(320 * 240, glm::vec3(0));
  for (const auto& row : FrameToPixels16(f))
    for (uint16_t v : row) EXPECT_NE(v, 0);
}

TEST(forge_Masks, MaskCoversExactlyTheOccluderAtItsDepth) {
  CameraSpec cam{{0, -1000, 0}, {0, -1000, 8000}, 26624};
  Scene s = OneMaterialScene();
  AddQuad(s, {-6000, -5000, 9000}, {6000, -5000, 9000}, {6000, 3000, 9000}, {-6000, 3000, 9000}, 0, 1);  // back wall
  AddBox(s, {-400, -2500, 4000}, {400, 0, 4800}, 0, 2);  // pillar, front face 4000 away
  Frame f = RenderScene(s, cam);
  CameraMasks m = BuildCameraMasks(f, {2});
  ASSERT_FALSE(m.empty());
  MaskCoverage cov = ComputeMaskCoverage(m);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      size_t i = f.Index(x, y);
      ASSERT_EQ(cov.covered[i] != 0, f.object[i] == 2) << x << "," << y;
      if (cov.covered[i]) {
        // The front face is flat and 4000 away: the floor of 4000 / 32, give or take float error.
        EXPECT_NEAR(cov.depth[i], 125, 1);
        EXPECT_LE(cov.depth[i] * 32.0f, f.depth[i]);
      }
    }
  for (const MaskGroup& g : m.groups)
    for (const MaskPiece& p : g.pieces) {
      EXPECT_LT(p.srcX, 256);
      EXPECT_LT(p.srcY, 256);
      EXPECT_LE(p.srcX + p.width, m.atlasWidth);
      EXPECT_LT(p.destX, 256);
      EXPECT_LT(p.destY, 256);
      EXPECT_LE(g.destX + p.destX + p.width, 320);
      EXPECT_LE(g.destY + p.destY + p.height, 240);
    }
}

TEST(forge_Masks, SlantedSceneryNeverMasksAPlayerInFrontOfIt) {
  // A long counter seen at an angle: every masked pixel's depth must be at or in front of the
  // surface actually painted there, else a player standing just in front would vanish.
  CameraSpec cam{{-2000, -2500, 0}, {3000, -600, 8000}, 24000};
  Scene s = OneMaterialScene();
  AddBox(s, {-1000, -1100, 3000}, {6000, 0, 3800}, 0, 5);
  AddCylinder(s, 2500, 7000, 500, 500, -2600, 0, 0, 6);
  Frame f = RenderScene(s, cam);
  CameraMasks m = BuildCameraMasks(f, {5, 6});
  ASSERT_GE(m.groups.size(), 2u);
  MaskCoverage cov = ComputeMaskCoverage(m);
  int covered = 0;
  for (size_t i = 0; i < cov.covered.size(); ++i) {
    if (!cov.covered[i]) continue;
    ++covered;
    EXPECT_LE(cov.depth[i] * 32.0f, f.depth[i]);
    // ...but not far in front either: tiles split until their depth range is small.
    EXPECT_GT(cov.depth[i] * 32.0f + kMaxMaskTileDepthRange + 32.0f, f.depth[i]);
  }
  EXPECT_GT(covered, 500);
}

TEST(forge_Masks, ScenerySoFarAwayThatMasksCannotWorkGetsNone) {
  CameraSpec cam{{0, -1000, 0}, {0, -1000, 30000}, 26624};
  Scene s = OneMaterialScene();
  AddBox(s, {-800, -3000, 25000}, {800, 0, 26000}, 0, 4);
  Frame f = RenderScene(s, cam);
  CameraMasks m = BuildCameraMasks(f, {4});
  EXPECT_TRUE(m.empty());
  EXPECT_GT(m.skippedTooFar, 0);
}

}  // namespace
}  // namespace dh::forge

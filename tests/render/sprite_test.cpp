// Sprite geometry and sheet cutting without a GL context.
#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "fileio/tim.hpp"
#include "render/camera.hpp"
#include "render/sprite.hpp"

namespace dh {
namespace {

// A sheet whose pixel at (x, y) holds x + 100 y, except column 0, which is 0 (see-through).
fileio::TIMOutput NumberedSheet(int width, int height) {
  fileio::TIMOutput t;
  t.ImageWidth = width;
  t.ImageHeight = height;
  t.NumPalettes = 1;
  for (int y = 0; y < height; ++y) {
    t.PixelData.emplace_back();
    for (int x = 0; x < width; ++x) t.PixelData.back().push_back(x == 0 ? 0 : static_cast<uint16_t>(x + 100 * y));
  }
  return t;
}

TEST(render_Sprite, PieceComesFromItsRowsAndColumnsWithTheOpaqueBit) {
  const fileio::TIMOutput sheet = NumberedSheet(64, 96);
  const auto piece = render::cutSpritePiece(sheet, 32, 64, 16);
  ASSERT_EQ(piece.size(), 256u);
  EXPECT_EQ(piece[0], 0x8000 | (32 + 6400)) << "top-left: column 32, row 64";
  EXPECT_EQ(piece[15], 0x8000 | (47 + 6400)) << "end of the first row: column 47";
  EXPECT_EQ(piece[255], 0x8000 | (47 + 7900)) << "bottom-right: column 47, row 79";

  // Texel 0 stays 0, so the sprite is see-through there.
  const auto edge = render::cutSpritePiece(sheet, 0, 0, 2);
  EXPECT_EQ(edge, (std::vector<uint16_t>{0, 0x8001, 0, 0x8000 | 101}));
}

glm::mat4 ViewFrom(glm::vec3 from, glm::vec3 to) {
  render::Camera c = render::NewCamera(from, to, glm::vec3(0.0f, -1.0f, 0.0f));
  return c.BuildViewMatrix();
}

TEST(render_Sprite, EveryOnInstructionAppendsOneQuadOfTheGivenSide) {
  render::SpriteGroupEntity group;
  group.SpriteTextureIndexMap[7] = 0;
  group.Frames.emplace_back();
  fileio::ScriptInstrSceEsprOn on;
  on.Id = 7;
  on.X = 100;
  on.Y = -200;
  on.Z = 300;
  const glm::mat4 view = ViewFrom({0, 0, 0}, {0, 0, -1000});
  render::addSprite(group, view, on);
  render::addSprite(group, view, on);
  ASSERT_EQ(group.VertexBuffer.size(), 60u);
  EXPECT_EQ(group.Instances.size(), 2u);
  // Corner 0 of the first triangle is p + B s, carrying texture coordinate (0, 0); corner 3 is p.
  const glm::mat4& v = view;
  EXPECT_FLOAT_EQ(group.VertexBuffer[0], 100 + v[1][0] * render::kSpriteQuadSide);
  EXPECT_FLOAT_EQ(group.VertexBuffer[1], -200 + v[1][1] * render::kSpriteQuadSide);
  EXPECT_FLOAT_EQ(group.VertexBuffer[3], 0.0f);
  EXPECT_FLOAT_EQ(group.VertexBuffer[4], 0.0f);
  const float* corner3 = &group.VertexBuffer[20];  // second triangle: corners 0, 3, 2
  EXPECT_FLOAT_EQ(corner3[0], 100);
  EXPECT_FLOAT_EQ(corner3[1], -200);
  EXPECT_FLOAT_EQ(corner3[2], 300);
}

TEST(render_Sprite, UnknownEffectIsNotDrawnAndWarnedOnce) {
  render::SpriteGroupEntity group;
  group.RoomFile = "ROOM1000.RDT";
  fileio::ScriptInstrSceEsprOn on;
  on.Id = 9;
  testing::internal::CaptureStdout();
  render::addSprite(group, glm::mat4(1.0f), on);
  render::addSprite(group, glm::mat4(1.0f), on);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Warning: sprite effect 9 is not in ROOM1000.RDT; it is not drawn\n");
  EXPECT_TRUE(group.Instances.empty());
  EXPECT_EQ(group.VertexBuffer.size(), 60u) << "the quad is still recorded";
}

TEST(render_Sprite, BillboardFacesTheCameraWithThePictureUpright) {
  // Looking along -Z from the origin with up being -Y: the screen's right is world -X, and the
  // picture's rows run down the screen, which is +Y in the world.
  const glm::mat4 view = ViewFrom({0, 0, 0}, {0, 0, -1000});
  render::SpriteFrame frame;
  frame.Side = 16;
  frame.Offset = {-8, -16};
  const auto q = render::buildSpriteBillboard(view, {0, 0, -1000}, frame);
  ASSERT_EQ(q.size(), 30u);
  const float s = render::kSpriteWorldUnitsPerPixel;
  // Corner 0 (texture 0, 0) is the top-left: 8 pixels left, 16 pixels up.
  EXPECT_NEAR(q[0], 8 * s, 1e-3f);
  EXPECT_NEAR(q[1], -16 * s, 1e-3f);
  EXPECT_NEAR(q[2], -1000, 1e-3f);
  // Corner 2 (texture 1, 1) is the bottom-right: at the origin's height, 8 pixels right.
  EXPECT_NEAR(q[10], -8 * s, 1e-3f);
  EXPECT_NEAR(q[11], 0, 1e-3f);
  EXPECT_FLOAT_EQ(q[13], 1.0f);
  EXPECT_FLOAT_EQ(q[14], 1.0f);
}

// The program may sleep until a flame shows its next frame: the time left of the frame showing
// now, the soonest over the effects that animate.
TEST(render_Sprite, TimeToTheNextFrameIsTheSoonestEndOfAShowingFrame) {
  render::SpriteGroupEntity group;
  EXPECT_EQ(render::SecondsToNextSpriteFrame(group), std::numeric_limits<double>::infinity()) << "nothing on";
  group.SpriteTextureIndexMap = {{1, 0}, {2, 1}, {3, 2}};
  const auto frames = [](std::vector<double> seconds) {
    std::vector<render::SpriteFrame> list;
    for (double s : seconds) list.push_back({0, 0, {}, s});
    return list;
  };
  group.Frames = {frames({0.1, 0.2}), frames({0.5}), frames({0.25, 0.25, 0.5})};
  group.Instances = {{2, {}, 0.0}};
  EXPECT_EQ(render::SecondsToNextSpriteFrame(group), std::numeric_limits<double>::infinity())
      << "one frame never changes";
  struct Case {
    double clock;
    double expected;
  };
  // Effect 1 from clock 0 (cycle 0.3 s) with effect 3 from clock 0.2 (cycle 1 s).
  group.Instances = {{1, {}, 0.0}, {3, {}, 0.2}, {2, {}, 0.0}};
  for (const Case& c : {Case{0.0, 0.1}, Case{0.05, 0.05}, Case{0.1, 0.1}, Case{0.38, 0.02}, Case{0.66, 0.04},
                        Case{1.15, 0.05}}) {
    group.Clock = c.clock;
    EXPECT_NEAR(render::SecondsToNextSpriteFrame(group), c.expected, 1e-9) << "clock " << c.clock;
  }
}

}  // namespace
}  // namespace dh

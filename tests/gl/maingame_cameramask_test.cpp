// Camera masks: the depth a mask quad is drawn at, where its corners land on screen, and which
// picture texels it lets through. Pure arithmetic on the renderer's matrices: no GL context.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/bin.hpp"
#include "render/cameramask.hpp"
#include "render/rgbapicture.hpp"
#include "render/rendermain.hpp"

namespace dh {
namespace {

render::RenderDef CameraLookingAt(glm::vec3 from, glm::vec3 to, float fov) {
  render::RenderDef rd;
  rd.WindowWidth = 1024;
  rd.WindowHeight = 768;
  rd.Camera = render::NewCamera(from, to, glm::vec3{0.0f, -1.0f, 0.0f});
  rd.Camera.Update(from, to, fov);
  rd.ViewMatrix = rd.Camera.BuildViewMatrix();
  rd.ProjectionMatrix = rd.GetPerspectiveMatrix(fov);
  return rd;
}

TEST(gl_CameraMask, DepthFollowsTheProjectionWhateverTheCamera) {
  struct Case {
    float depth;
    float expected;
  };
  // Masks beyond about 585 fall behind the background quad (0.999); beyond 1406.25 past the far plane.
  const Case cases[] = {{10, 0.90068f}, {100, 0.99071f}, {1000, 0.99971f}, {600, 0.99904f}};
  const render::RenderDef cameras[] = {
      CameraLookingAt({19600, -3700, 1500}, {14500, -300, -5200}, 60.0f),
      CameraLookingAt({0, 0, 0}, {0, 0, -1000}, 35.0f),
  };
  for (const auto& rd : cameras) {
    for (const Case& c : cases) {
      EXPECT_NEAR(render::normalizeMaskDepth(rd, c.depth), c.expected, 2e-5f) << "depth " << c.depth;
    }
    EXPECT_GT(render::normalizeMaskDepth(rd, 1500.0f), 1.0f);
    EXPECT_GT(render::normalizeMaskDepth(rd, 600.0f), 0.999f);
    EXPECT_LT(render::normalizeMaskDepth(rd, 580.0f), 0.999f);
    EXPECT_EQ(render::normalizeMaskDepth(rd, 0.0f), -1.0f) << "a mask at the camera hides everything";
  }
}

TEST(gl_CameraMask, QuadsCoverTheirScreenRectangleAtTheirDepth) {
  const render::RenderDef rd = CameraLookingAt({0, 0, 0}, {0, 0, -1000}, 60.0f);
  const std::vector<fileio::MaskRectangle> masks = {
      {.SrcX = 0, .SrcY = 0, .DestX = 0, .DestY = 0, .Depth = 100, .Zero = 0, .Width = 320, .Height = 240},
      {.SrcX = 5, .SrcY = 5, .DestX = 160, .DestY = 60, .Depth = 10, .Zero = 0, .Width = 0, .Height = 20},
  };
  const std::vector<float> v = render::BuildCameraMaskDepthBuffer(fileio::RoomImageOutput{}, masks, rd);
  ASSERT_EQ(v.size(), 60u) << "one quad per rectangle, an empty one included";
  const float z100 = render::normalizeMaskDepth(rd, 100.0f);
  // Triangles (0, 1, 2) and (0, 3, 2) of corners top-left, top-right, bottom-right, bottom-left.
  const std::vector<float> fullScreen = {
      -1, 1,  z100, 0, 0, 1,  1,  z100, 1, 0, 1,  -1, z100, 1, 1,
      -1, 1,  z100, 0, 0, -1, -1, z100, 0, 1, 1,  -1, z100, 1, 1,
  };
  for (size_t i = 0; i < fullScreen.size(); ++i) EXPECT_NEAR(v[i], fullScreen[i], 1e-6f) << "float " << i;
  // The zero-width rectangle: every corner on the line x = 160 (screen x 0), y from 60 to 80.
  for (size_t k = 0; k < 6; ++k) {
    const float* vert = &v[30 + k * 5];
    EXPECT_FLOAT_EQ(vert[0], 0.0f);
    EXPECT_FLOAT_EQ(vert[3], 0.5f);
    EXPECT_NEAR(vert[2], render::normalizeMaskDepth(rd, 10.0f), 1e-6f);
  }
  EXPECT_TRUE(render::BuildCameraMaskDepthBuffer(fileio::RoomImageOutput{}, {}, rd).empty());
}

// Inside a rectangle the background keeps its colour and takes the mask's transparency from the
// source position; outside every rectangle it stays as it was.
TEST(gl_CameraMask, MaskPictureCarriesTheMaskTransparencyInsideTheRectangles) {
  fileio::RoomImageOutput image;
  image.BackgroundImage.PixelData = {{0x001F, 0x001F, 0x001F, 0x001F}, {0x03E0, 0x03E0, 0x03E0, 0x03E0}};
  fileio::TIMOutput mask;
  mask.PixelData = {{0x7FFF, 0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000, 0x0000}};
  mask.ImageWidth = 4;
  mask.ImageHeight = 2;
  image.ImageMask = mask;

  const std::vector<fileio::MaskRectangle> masks = {
      {.SrcX = 0, .SrcY = 0, .DestX = 2, .DestY = 0, .Depth = 10, .Zero = 0, .Width = 2, .Height = 2}};
  const std::vector<uint16_t> out = render::BuildCameraMask(image, masks);
  ASSERT_EQ(out.size(), 8u);
  struct Expect {
    int x, y;
    uint16_t texel;
  };
  // Colours stay; bit 15 is the alpha bit.
  const Expect cases[] = {
      {2, 0, 0x801F}, {3, 0, 0x001F},  // mask (0,0) opaque, (1,0) transparent
      {2, 1, 0x03E0}, {3, 1, 0x03E0},  // mask row 1 transparent
      {0, 0, 0x801F}, {1, 1, 0x83E0},  // outside the rectangle: unchanged, opaque
  };
  for (const Expect& e : cases) EXPECT_EQ(out[static_cast<size_t>(e.y * 4 + e.x)], e.texel) << e.x << "," << e.y;
  // No rectangles: the background as it is.
  const std::vector<uint16_t> plain = render::BuildCameraMask(image, {});
  EXPECT_EQ(plain[3], 0x801F);
  EXPECT_EQ(plain[7], 0x83E0);
}

// The texture is what composing the picture in 8-bit RGBA (RGBAPicture) and converting it back
// gives, for random pictures (with transparent pixels) and rectangles reaching past both edges
// of the background and of the mask picture.
TEST(gl_CameraMask, MaskPictureMatchesTheComposedPicture) {
  std::mt19937 rng(7);
  auto pixel = [&] { return rng() % 4 == 0 ? uint16_t{0} : static_cast<uint16_t>(rng()); };
  auto rows = [&](int w, int h) {
    std::vector<std::vector<uint16_t>> r(static_cast<size_t>(h), std::vector<uint16_t>(static_cast<size_t>(w)));
    for (auto& row : r)
      for (auto& p : row) p = pixel();
    return r;
  };
  for (int round = 0; round < 50; ++round) {
    fileio::RoomImageOutput image;
    image.BackgroundImage.PixelData = rows(32, 24);
    fileio::TIMOutput mask;
    mask.PixelData = rows(16, 12);
    image.ImageMask = mask;
    std::vector<fileio::MaskRectangle> masks(static_cast<size_t>(rng() % 6));
    auto coord = [&] { return static_cast<int>(rng() % 50) - 10; };
    for (auto& m : masks) {
      m = {.SrcX = coord(), .SrcY = coord(), .DestX = coord(), .DestY = coord(), .Depth = 5, .Zero = 0,
           .Width = static_cast<int>(rng() % 24) - 2, .Height = static_cast<int>(rng() % 24) - 2};
    }
    render::RGBAPicture composed = render::ConvertPixelsToRGBAPicture(image.BackgroundImage.PixelData);
    if (!masks.empty()) {
      const render::RGBAPicture maskPicture = render::ConvertPixelsToRGBAPicture(mask.PixelData);
      for (const auto& m : masks) {
        composed.ApplyMask(m.DestX, m.DestY, maskPicture, render::Rect{m.SrcX, m.SrcY, m.SrcX + m.Width, m.SrcY + m.Height});
      }
    }
    ASSERT_EQ(render::BuildCameraMask(image, masks), composed.GetPixels16()) << "round " << round;
  }
}

}  // namespace
}  // namespace dh

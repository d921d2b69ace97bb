#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "render/rgbapicture.hpp"
#include "render/texture.hpp"

namespace dh::render {
namespace {

// A picture whose every pixel tells where it came from: red = x, green = y, blue = tag.
RGBAPicture Coded(int width, int height, uint8_t tag) {
  RGBAPicture img = NewRGBAPicture(0, 0, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.Set(x, y, {uint8_t(x), uint8_t(y), tag, 255});
  return img;
}

TEST(render_RGBAPicture, PixelConversions) {
  struct Case {
    uint16_t v;
    RGBA rgba;
  };
  const Case toRGBA[] = {
      {0x0000, {0, 0, 0, 0}},         {0x8000, {0, 0, 0, 255}},       {0x001F, {248, 0, 0, 255}},
      {0x03E0, {0, 248, 0, 255}},     {0x7C00, {0, 0, 248, 255}},     {0x7FFF, {248, 248, 248, 255}},
      {0x0421, {8, 8, 8, 255}},       {0x8001, {8, 0, 0, 255}},
  };
  for (const Case& c : toRGBA) EXPECT_EQ(convert16BitColor(c.v), c.rgba) << std::hex << c.v;

  const Case fromRGBA[] = {
      {0x7FFF, {255, 255, 255, 254}}, {0xFFFF, {255, 255, 255, 255}}, {0x0000, {0, 0, 0, 0}},
      {0x8000, {0, 0, 0, 255}},       {0x0000, {7, 7, 7, 128}},       {0x0421, {8, 15, 15, 0}},
      {0x801F, {255, 0, 0, 255}},
  };
  for (const Case& c : fromRGBA) EXPECT_EQ(convertRGBAToA1B5G5R5(c.rgba), c.v) << std::hex << c.v;

  // There and back: 0 stays the only transparent value, every other value comes back opaque.
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    const uint16_t want = v == 0 ? 0 : static_cast<uint16_t>((v & 0x7FFF) | 0x8000);
    ASSERT_EQ(convertRGBAToA1B5G5R5(convert16BitColor(static_cast<uint16_t>(v))), want) << v;
  }
}

TEST(render_RGBAPicture, BoundsReadTransparentOutsideAndDropWritesOutside) {
  RGBAPicture img = NewRGBAPicture(10, 20, -4, -3);  // corners the other way round: (6, 17) to (10, 20)
  EXPECT_EQ(img.MinX, 6);
  EXPECT_EQ(img.MinY, 17);
  EXPECT_EQ(img.GetWidth(), 4);
  EXPECT_EQ(img.GetHeight(), 3);
  for (int y = 17; y < 20; ++y)
    for (int x = 6; x < 10; ++x) EXPECT_EQ(img.At(x, y), RGBA{});

  const RGBA red{255, 0, 0, 255};
  img.FillPixels(0, 0, {0, 0, 100, 100}, red);
  EXPECT_EQ(img.At(6, 17), red);
  EXPECT_EQ(img.At(9, 19), red);
  EXPECT_EQ(img.At(5, 17), RGBA{});
  EXPECT_EQ(img.At(10, 19), RGBA{});
  EXPECT_EQ(img.At(9, 20), RGBA{});
  EXPECT_EQ(img.Pix.size(), 4u * 3 * 4);  // the fill wrote nothing past the picture

  img.Set(100, 100, red);  // ignored, no crash
  img.Clear();
  EXPECT_EQ(img.At(7, 18), RGBA{});
}

TEST(render_RGBAPicture, WriteSubImageClipsBothSidesAndSkipsTransparentPixels) {
  const RGBAPicture src = Coded(8, 8, 7);
  RGBAPicture src2 = src;
  src2.Set(1, 1, {9, 9, 9, 0});  // alpha 0: skipped whatever its colour bytes

  RGBAPicture dst = NewRGBAPicture(0, 0, 6, 6);
  const RGBA grey{50, 50, 50, 255};
  dst.FillPixels(0, 0, {0, 0, 6, 6}, grey);
  // Block of 4x4 from source (-2, 0): the two left columns read outside the source and are
  // skipped; placed at (4, 3) only columns 4-5 and rows 3-5 land inside the destination.
  dst.WriteSubImage(3, 3, src2, {-2, 0, 2, 4});
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const int sx = -2 + (x - 3), sy = y - 3;
      RGBA want = grey;
      if (x >= 3 && y >= 3 && sx >= 0 && sx < 2 && sy < 4 && !(sx == 1 && sy == 1)) {
        want = {uint8_t(sx), uint8_t(sy), 7, 255};
      }
      EXPECT_EQ(dst.At(x, y), want) << x << "," << y;
    }
  }

  // Opaque pixels overwrite without blending, whatever alpha the source carries.
  RGBAPicture half = NewRGBAPicture(0, 0, 1, 1);
  half.Set(0, 0, {10, 20, 30, 1});
  dst.WriteSubImage(0, 0, half, {0, 0, 1, 1});
  EXPECT_EQ(dst.At(0, 0), (RGBA{10, 20, 30, 1}));

  // A source rectangle with its corners reversed is an empty block.
  RGBAPicture before = dst;
  dst.WriteSubImage(0, 0, src, {4, 4, 0, 0});
  EXPECT_EQ(dst.Pix, before.Pix);
}

TEST(render_RGBAPicture, BrightnessScalesColourWithFloorAndKeepsAlpha) {
  RGBAPicture src = NewRGBAPicture(0, 0, 3, 1);
  src.Set(0, 0, {248, 8, 255, 255});
  src.Set(1, 0, {100, 100, 100, 0});  // skipped
  src.Set(2, 0, {10, 200, 33, 128});

  RGBAPicture dst = NewRGBAPicture(0, 0, 3, 1);
  dst.FillPixels(0, 0, {0, 0, 3, 1}, {1, 2, 3, 255});
  dst.WriteSubImageUniformBrightness(0, 0, src, {0, 0, 3, 1}, 0.3);
  EXPECT_EQ(dst.At(0, 0), (RGBA{74, 2, 76, 255}));  // 74.4, 2.4, 76.5 floored
  EXPECT_EQ(dst.At(1, 0), (RGBA{1, 2, 3, 255}));
  EXPECT_EQ(dst.At(2, 0), (RGBA{3, 60, 9, 128}));

  dst.WriteSubImageVariableBrightness(0, 0, src, {0, 0, 3, 1}, 1.0, 0.5, 0.4);
  EXPECT_EQ(dst.At(0, 0), (RGBA{248, 4, 102, 255}));
  EXPECT_EQ(dst.At(2, 0), (RGBA{10, 100, 13, 128}));

  // Factor 1 is a plain copy.
  RGBAPicture a = NewRGBAPicture(0, 0, 3, 1), b = NewRGBAPicture(0, 0, 3, 1);
  a.WriteSubImageUniformBrightness(0, 0, src, {0, 0, 3, 1}, 1.0);
  b.WriteSubImage(0, 0, src, {0, 0, 3, 1});
  EXPECT_EQ(a.Pix, b.Pix);
}

TEST(render_RGBAPicture, FillUsesOnlyTheRectangleSize) {
  RGBAPicture img = NewRGBAPicture(0, 0, 20, 20);
  const RGBA c{1, 2, 3, 255};
  img.FillPixels(0, 0, {5, 5, 15, 10}, c);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(img.At(x, y), (x < 10 && y < 5) ? c : RGBA{}) << x << "," << y;
}

TEST(render_RGBAPicture, MaskReplacesAlphaOnlyAndRendersWithoutTheAlphaBit) {
  RGBAPicture img = NewRGBAPicture(0, 0, 3, 1);
  img.FillPixels(0, 0, {0, 0, 3, 1}, {248, 16, 8, 255});
  RGBAPicture mask = NewRGBAPicture(0, 0, 2, 1);
  mask.Set(0, 0, {0, 0, 0, 0});
  mask.Set(1, 0, {9, 9, 9, 255});
  // Mask column 2 is outside the mask: it reads as alpha 0 too.
  img.ApplyMask(0, 0, mask, {0, 0, 3, 1});
  EXPECT_EQ(img.At(0, 0), (RGBA{248, 16, 8, 0}));
  EXPECT_EQ(img.At(1, 0), (RGBA{248, 16, 8, 255}));
  EXPECT_EQ(img.At(2, 0), (RGBA{248, 16, 8, 0}));
  const std::vector<uint16_t> px = img.GetPixels16();
  const uint16_t colour = 31 | (2 << 5) | (1 << 10);
  EXPECT_EQ(px, (std::vector<uint16_t>{colour, uint16_t(colour | 0x8000), colour}));
}

// The composed page goes to its texture in one step; what the texture holds must be what the
// 16-bit pixels expanded for upload would hold, for every value a channel can have and for every
// kind of alpha (0, full, and the ones in between that only full counts as opaque).
TEST(render_RGBAPicture, TextureBytesAreThePackedPixelsExpandedForUpload) {
  const uint8_t alphas[] = {0, 1, 128, 254, 255};
  RGBAPicture img = NewRGBAPicture(0, 0, 256, 5);
  for (int y = 0; y < 5; ++y)
    for (int v = 0; v < 256; ++v) img.Set(v, y, {uint8_t(v), uint8_t(255 - v), uint8_t(v * 7), alphas[y]});
  std::vector<uint8_t> oneStep{9, 9};  // resized, not appended to
  img.GetTextureBytes(oneStep);
  std::vector<uint8_t> twoSteps;
  expandPixelsToRGBA8(img.GetPixels16(), twoSteps);
  EXPECT_EQ(oneStep, twoSteps);

  // By hand: 248 and 255 are both 31 in five bits, shown as 255; 7 is below one step; 8 is 1,
  // shown as 8; 128 is 16, shown as 132 (16 * 255 / 31 = 131.6).
  RGBAPicture few = NewRGBAPicture(0, 0, 2, 1);
  few.Set(0, 0, {248, 7, 128, 255});
  few.Set(1, 0, {255, 8, 0, 254});
  std::vector<uint8_t> bytes;
  few.GetTextureBytes(bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{255, 0, 132, 255, 255, 8, 0, 0}));
}

TEST(render_RGBAPicture, ConvertedRowsComeBackRowMajor) {
  const std::vector<std::vector<uint16_t>> rows = {{0x0001, 0x0000, 0x7C00}, {0x8000, 0x03E0, 0x0421, 0x1234}};
  const RGBAPicture img = ConvertPixelsToRGBAPicture(rows);
  EXPECT_EQ(img.GetWidth(), 3);  // the first row sets the width; longer rows are cut to it
  EXPECT_EQ(img.GetHeight(), 2);
  EXPECT_EQ(img.At(0, 0), (RGBA{8, 0, 0, 255}));
  EXPECT_EQ(img.At(1, 0), RGBA{});
  EXPECT_EQ(img.At(1, 1), (RGBA{0, 248, 0, 255}));
  EXPECT_EQ(img.GetPixels16(),
            (std::vector<uint16_t>{0x8001, 0x0000, 0xFC00, 0x8000, 0x83E0, 0x8421}));
}

TEST(render_RGBAPicture, RowsThatCannotFillThePictureEndTheProgramNamingTheFile) {
  base::ScopedFatalThrow guard;
  try {
    ConvertPixelsToRGBAPicture({{1, 2, 3}, {4, 5}}, "data/x.tim");
    FAIL() << "short row accepted";
  } catch (const base::FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("data/x.tim"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ConvertPixelsToRGBAPicture({}, "data/y.adt"), base::FatalError);
  EXPECT_THROW(ConvertPixelsToRGBAPicture({{}}, "data/y.adt"), base::FatalError);
}

TEST(render_RGBAPicture, CopyOntoItselfReadsTheOriginalPixels) {
  RGBAPicture img = Coded(4, 1, 1);
  img.WriteSubImage(1, 0, img, {0, 0, 3, 1});
  EXPECT_EQ(img.At(1, 0).R, 0);
  EXPECT_EQ(img.At(2, 0).R, 1);
  EXPECT_EQ(img.At(3, 0).R, 2);
}

}  // namespace
}  // namespace dh::render

#include "save/thumbnail.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace dh::save {
namespace {

uint16_t at(const Thumbnail& t, int x, int y) { return t.Pixels[static_cast<size_t>(y) * t.Width + x]; }

TEST(save_Thumbnail, TheGamesPictureShrinksByAveragingEachBlock) {
  // 320 x 240 in the engine's 16-bit pixels: left half pure red, right half a fine checkerboard
  // of black and white, whose 2 x 2 blocks average to grey.
  std::vector<uint16_t> picture(320 * 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      picture[y * 320 + x] = x < 160 ? 0x801f : ((x + y) % 2 ? 0xffff : 0x8000);
    }
  }
  const Thumbnail t = ThumbnailFrom16Bit(picture, 320, 240);
  ASSERT_EQ(t.Width, kThumbnailWidth);
  ASSERT_EQ(t.Height, kThumbnailHeight);
  ASSERT_EQ(t.Pixels.size(), 160u * 120u);
  EXPECT_EQ(at(t, 0, 0), 0x801f) << "a uniform block keeps its exact pixel";
  EXPECT_EQ(at(t, 79, 119), 0x801f);
  // White is 31 * 8 = 248 per channel; half of that, 124, keeps its top five bits: 15.
  const uint16_t grey = 0x8000 | 15 | (15 << 5) | (15 << 10);
  EXPECT_EQ(at(t, 80, 0), grey);
  EXPECT_EQ(at(t, 159, 119), grey);
}

TEST(save_Thumbnail, AReadBackIsTurnedTheRightWayUp) {
  // 640 x 480 RGBA, bottom row first as glReadPixels gives it: the first rows (the bottom of
  // the screen) blue, the rest red. Black stays opaque black.
  const int w = 640, h = 480;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(row) * w + x) * 4];
      if (x >= 600) continue;  // a black stripe on the right
      if (row < 240) p[2] = 255; else p[0] = 255;
      p[3] = 255;
    }
  }
  const Thumbnail t = ThumbnailFromRGBA(rgba, w, h, RowOrder::BottomUp);
  ASSERT_EQ(t.Pixels.size(), 160u * 120u);
  EXPECT_EQ(at(t, 0, 0), 0x801f) << "top: red";
  EXPECT_EQ(at(t, 0, 119), 0xfc00) << "bottom: blue";
  EXPECT_EQ(at(t, 159, 0), 0x8000) << "black is not transparent";
  const Thumbnail topDown = ThumbnailFromRGBA(rgba, w, h, RowOrder::TopDown);
  EXPECT_EQ(at(topDown, 0, 0), 0xfc00);
}

TEST(save_Thumbnail, OddAndSmallSizesWork) {
  // 1000 x 700 (not a multiple of 160 x 120): every thumbnail pixel is the mean of a non-empty
  // block, so a uniform picture stays uniform.
  std::vector<uint8_t> grey(1000 * 700 * 4, 200);
  const Thumbnail big = ThumbnailFromRGBA(grey, 1000, 700);
  for (uint16_t p : big.Pixels) ASSERT_EQ(p, 0x8000 | 25 | (25 << 5) | (25 << 10));
  // 2 x 1, smaller than the thumbnail: stretched, left half from the left pixel.
  const std::vector<uint16_t> tiny = {0x801f, 0x83e0};
  const Thumbnail stretched = ThumbnailFrom16Bit(tiny, 2, 1);
  ASSERT_EQ(stretched.Pixels.size(), 160u * 120u);
  EXPECT_EQ(at(stretched, 0, 0), 0x801f);
  EXPECT_EQ(at(stretched, 79, 119), 0x801f);
  EXPECT_EQ(at(stretched, 80, 60), 0x83e0);
}

TEST(save_Thumbnail, SizesThatDoNotMatchTheBytesGiveNoPicture) {
  std::vector<uint8_t> rgba(16, 0);
  EXPECT_TRUE(ThumbnailFromRGBA(rgba, 2, 3).Empty());
  EXPECT_TRUE(ThumbnailFromRGBA(rgba, 0, 0).Empty());
  EXPECT_TRUE(ThumbnailFromRGBA(rgba, -2, -2).Empty());
  EXPECT_FALSE(ThumbnailFromRGBA(rgba, 2, 2).Empty());
  std::vector<uint16_t> pixels(6, 0);
  EXPECT_TRUE(ThumbnailFrom16Bit(pixels, 4, 2).Empty());
}

}  // namespace
}  // namespace dh::save

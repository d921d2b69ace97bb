/*
 * Checks the packing of 8-bit channels into a 15-bit colour word and the ways back. One test walks
 * all 32768 words through unpack and pack, another all 32 levels of a channel, and tables of cases
 * pin the channel order, the rounding and the clamping. The opaque variants are tested apart,
 * because they must not give 0 for black.
 */
#include "base/colour15.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace dh::base {
namespace {

TEST(base_Colour15, EveryColourSurvivesUnpackAndPack) {
  for (uint32_t v = 0; v < 0x8000; ++v) {
    const Rgb8 c = UnpackColour15(static_cast<uint16_t>(v));
    // Unpacking must lose nothing, so packing gives the same word back. ASSERT stops at the first
    // bad word instead of reporting thousands.
    ASSERT_EQ(PackColour15(c.R, c.G, c.B), v) << v;
    // The alpha bit carries no colour.
    ASSERT_EQ(UnpackColour15(static_cast<uint16_t>(v | kColour15AlphaBit)), c) << v;
  }
}

TEST(base_Colour15, ChannelsAreFiveBitsFromTheLowEnd) {
  struct Case {
    uint8_t r, g, b;
    uint16_t packed;
    Rgb8 back;
  };
  // Packing drops the low three bits of each channel. In the last row 15, 135 and 250 become 1, 16
  // and 31, which unpack to 8, 128 and 248.
  const Case cases[] = {
      {0, 0, 0, 0, {0, 0, 0}},
      {7, 7, 7, 0, {0, 0, 0}},  // below one step: dropped, not rounded
      {8, 16, 24, 1 | 2 << 5 | 3 << 10, {8, 16, 24}},
      {255, 0, 0, 31, {248, 0, 0}},
      {0, 255, 0, 31 << 5, {0, 248, 0}},
      {0, 0, 255, 31 << 10, {0, 0, 248}},
      {15, 135, 250, 1 | 16 << 5 | 31 << 10, {8, 128, 248}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackColour15(c.r, c.g, c.b), c.packed) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(UnpackColour15(c.packed), c.back) << c.packed;
  }
}

// The two ways up from five bits: the game's c * 8 (white 248) and the screen's nearest of
// c * 255 / 31 (white 255, as OpenGL expands a 5-bit channel); each packs back to c.
TEST(base_Colour15, BothExpansionsComeBackThroughFiveBits) {
  for (unsigned c = 0; c < 32; ++c) {
    EXPECT_EQ(Channel8(c), c * 8) << c;
    EXPECT_EQ(Channel8FullRange(c), static_cast<uint8_t>(std::lround(c * 255.0 / 31.0))) << c;
    EXPECT_EQ(Channel5(Channel8(c)), c) << c;
    // Holds because the full-range value stays within the eight values that pack to c: 16 gives
    // 132, and 132 / 8 is 16 again.
    EXPECT_EQ(Channel5(Channel8FullRange(c)), c) << c;
  }
  EXPECT_EQ(Channel8FullRange(31), 255);
  EXPECT_EQ(Channel8FullRange(16), 132);  // 131.6
  EXPECT_EQ(Channel8FullRange(32 + 1), 8) << "bits above the fifth are ignored";
}

TEST(base_Colour15, DrawnBlackIsNeverTheTransparentWord) {
  EXPECT_EQ(PackOpaqueColour15(0, 0, 0), kColour15AlphaBit);
  // All three channels are below 8 and would pack to 0, so the alpha bit stands in. One step of
  // red, as in the next line, already makes the word non-zero and needs no bit.
  EXPECT_EQ(PackOpaqueColour15(7, 3, 5), kColour15AlphaBit);
  EXPECT_EQ(PackOpaqueColour15(8, 0, 0), 1);
  EXPECT_EQ(PackOpaqueColour15Nearest(0, 0, 0), kColour15AlphaBit);
}

TEST(base_Colour15, NearestVariantRoundsToTheClosestLevelAndHoldsTheEnds) {
  struct Case {
    float c;
    uint16_t level;
  };
  // Levels are c * 31 rounded: 0.5 gives 15.5 and so 16, 30.4 / 31 gives 30. Values outside 0 to 1
  // are held at 0 and 31 and do not wrap into the neighbouring channel.
  const Case cases[] = {{0.0f, 0}, {0.6f / 31, 1}, {0.4f / 31, 0}, {1.0f, 31}, {0.5f, 16},
                        {-3.0f, 0}, {7.0f, 31},    {30.6f / 31, 31}, {30.4f / 31, 30}};
  for (const Case& k : cases) {
    EXPECT_EQ(PackOpaqueColour15Nearest(k.c, 0, 1) & 31, k.level) << k.c;
    EXPECT_EQ(PackOpaqueColour15Nearest(0, k.c, 1) >> 5 & 31, k.level) << k.c;
    EXPECT_EQ(PackOpaqueColour15Nearest(1, 0, k.c) >> 10 & 31, k.level) << k.c;
  }
}

}  // namespace
}  // namespace dh::base

// TIM writer: pictures written here must read back through the engine's TIM reader, and through
// ImageMagick's, to the same colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "base/log.hpp"
#include "fileio/tim.hpp"
#include "formats/png_io.hpp"
#include "formats/tim_writer.hpp"
#include "support/bytes.hpp"

namespace dh {
namespace {

// Fatal gtest checks need a void function, so a failed read is recorded with EXPECT and an empty
// TIMOutput comes back instead.
fileio::TIMOutput readTIM(const std::vector<uint8_t>& file) {
  auto r = fileio::LoadTIMStream(test::WindowOf(file), static_cast<int64_t>(file.size()));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : fileio::TIMOutput{};
}

// A picture whose every strip uses at most `colours` distinct values (0 included at times).
forge::Picture16 stripPicture(std::mt19937& rng, int bpp, int palettes, int width, int height, int colours) {
  forge::Picture16 p{width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height)};
  std::vector<std::vector<uint16_t>> sets(static_cast<size_t>(palettes));
  // Only the first entry may be 0, in about half of the sets; the others run from 1 to 0xFFFF.
  // Repeats are possible, and they only lower the number of distinct values.
  for (auto& s : sets)
    for (int i = 0; i < colours; ++i) s.push_back(i == 0 && rng() % 2 ? 0 : static_cast<uint16_t>(1 + rng() % 0xFFFF));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Each column draws only from the set of its own strip, so no strip needs more colours than
      // its palette was given.
      const auto& s = sets[forge::TIMStripOfColumn(bpp, width, palettes, x)];
      p.Pixels[static_cast<size_t>(y) * width + x] = s[rng() % s.size()];
    }
  return p;
}

TEST(forge_TimWriter, ExactPicturesRoundTripWithEveryPaletteCount) {
  std::mt19937 rng(5);
  struct Case { int bpp, palettes, width, height; };
  // 320 columns do not split evenly by 3, nor 34 by 5, so the 8-bit cases also cover strips of
  // unequal width. At 4 bits such a split is refused, as the test of refused shapes shows with 12
  // columns and 5 palettes.
  const Case cases[] = {{4, 1, 4, 1}, {4, 1, 64, 2}, {4, 4, 64, 9}, {4, 2, 8, 3}, {4, 16, 128, 5},
                        {8, 1, 2, 1}, {8, 1, 320, 7}, {8, 3, 320, 4}, {8, 2, 6, 5}, {8, 5, 34, 3}};
  for (const Case& c : cases) {
    for (int round = 0; round < 4; ++round) {
      // Staying within 16 or 256 colours per strip lets every colour have its own palette entry,
      // which is why the pixels can be compared exactly.
      int maxColours = c.bpp == 4 ? 16 : 256;
      forge::Picture16 p = stripPicture(rng, c.bpp, c.palettes, c.width, c.height, 1 + static_cast<int>(rng() % maxColours));
      std::vector<uint8_t> file = forge::WriteTIM(p, c.bpp, c.palettes);
      fileio::TIMOutput out = readTIM(file);
      SCOPED_TRACE(testing::Message() << c.bpp << "-bit " << c.width << "x" << c.height << " x" << c.palettes);
      // The sizes are asserted first because the pixel loops index PixelData by them.
      ASSERT_EQ(out.ImageWidth, c.width);
      ASSERT_EQ(out.ImageHeight, c.height);
      EXPECT_EQ(out.NumPalettes, c.palettes);
      EXPECT_EQ(out.NumBytes, static_cast<int64_t>(file.size()));
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) ASSERT_EQ(out.PixelData[y][x], p.At(x, y)) << x << "," << y;
    }
  }
}

TEST(forge_TimWriter, QuantisedGradientStaysCloseAndKeepsTransparency) {
  // 32 x 32 shades of red/green (1024 colours) in a 256-colour and a 16-colour palette, with a
  // transparent column that must stay exactly 0 and opaque pixels that must never become 0.
  forge::Picture16 p{64, 32, std::vector<uint16_t>(64 * 32)};
  // Blue is fixed at 12, so even the darkest shade is 12288 and not 0. For example x = 10, y = 3
  // gives 5 + 96 + 12288 = 12389.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      p.Pixels[y * 64 + x] = x == 5 ? 0 : static_cast<uint16_t>((x / 2) | y << 5 | 12 << 10);
  for (int bpp : {8, 4}) {
    fileio::TIMOutput out = readTIM(forge::WriteTIM(p, bpp, 1));
    // The transparent 0 is counted here too, so it takes up one of the 16 or 256 palette entries.
    std::set<uint16_t> used;
    double err = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        uint16_t got = out.PixelData[y][x], want = p.At(x, y);
        used.insert(got);
        // Transparent pixels must match exactly and add nothing to the error sum.
        if (want == 0) {
          ASSERT_EQ(got, 0) << x << "," << y;
          continue;
        }
        ASSERT_NE(got, 0) << x << "," << y;
        // The differences of the three 5-bit channels are added together, so the limits below
        // apply to their sum and not to a single channel. Bit 15 is not compared.
        for (int c = 0; c < 3; ++c) err += std::abs(((got >> (5 * c)) & 31) - ((want >> (5 * c)) & 31));
      }
    EXPECT_LE(used.size(), bpp == 4 ? 16u : 256u);
    double mean = err / (64 * 31);
    // Median cut of a uniform 32 x 32 grid: 256 boxes of 2 x 2 shades, 16 boxes of 8 x 8.
    EXPECT_LT(mean, bpp == 8 ? 1.5 : 6.0) << bpp << "-bit";
  }
}

TEST(forge_TimWriter, RGBAConversionKeepsBlackVisibleAndDropsTransparent) {
  EXPECT_EQ(forge::RGBAToRaw16(255, 255, 255, 255), 0x7FFF);
  // Opaque black would pack to 0, the transparent value, so it gets bit 15 instead.
  EXPECT_EQ(forge::RGBAToRaw16(0, 0, 0, 255), 0x8000);
  EXPECT_EQ(forge::RGBAToRaw16(200, 10, 90, 0), 0);
  // Each channel loses its low three bits: 8, 16 and 24 become 1, 2 and 3, packed with red lowest
  // as 1 + 64 + 3072 = 3137.
  EXPECT_EQ(forge::RGBAToRaw16(8, 16, 24, 255), 1 | 2 << 5 | 3 << 10);
}

TEST(forge_TimWriter, ShapesTheReaderCannotStripAreRefused) {
  // The guard has to be in place before the calls below, which expect a refusal to arrive as an
  // exception.
  base::ScopedFatalThrow guard;
  forge::Picture16 p{10, 2, std::vector<uint16_t>(20, 1)};
  EXPECT_THROW(forge::WriteTIM(p, 4, 1), base::FatalError);  // 4-bit needs a multiple of 4
  forge::Picture16 q{12, 2, std::vector<uint16_t>(24, 1)};
  EXPECT_THROW(forge::WriteTIM(q, 4, 5), base::FatalError);  // strips of unequal width
  EXPECT_THROW(forge::WriteTIM(q, 8, 0), base::FatalError);
}

// ImageMagick reads single-palette TIM files; its colours, cut back to 5 bits, must be ours.
TEST(forge_TimWriter, ImageMagickReadsTheSameColours) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
  std::mt19937 rng(9);
  for (int bpp : {4, 8}) {
    forge::Picture16 p = stripPicture(rng, bpp, 1, 48, 20, bpp == 4 ? 16 : 200);
    // Clearing bit 15 can merge two colours but never adds one, so the picture still fits its
    // palette.
    for (auto& v : p.Pixels) v = static_cast<uint16_t>(v & 0x7FFF);
    std::vector<uint8_t> file = forge::WriteTIM(p, bpp, 1);
    std::string tim = std::string(DH_BINARY_DIR) + "/forge_tim_im" + std::to_string(bpp) + ".tim";
    std::string png = tim + ".png";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before convert opens it.
    std::ofstream(tim, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    ASSERT_EQ(std::system(("convert tim:" + tim + " png32:" + png).c_str()), 0);
    auto img = forge::LoadPNG(png);
    ASSERT_TRUE(img.ok());
    ASSERT_EQ(img->Width, 48);
    ASSERT_EQ(img->Height, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 48; ++x) {
        const uint8_t* px = &img->Pixels[(static_cast<size_t>(y) * 48 + x) * 4];
        uint16_t v = p.At(x, y);
        // Dropping the low three bits makes the check independent of how 5 bits were widened to 8:
        // both 248 and 255 come back as 31.
        for (int c = 0; c < 3; ++c) ASSERT_EQ(px[c] >> 3, (v >> (5 * c)) & 31) << bpp << "-bit " << x << "," << y << " ch" << c;
      }
    // A failed assert returns before this point, so both files then stay in the build folder for
    // inspection.
    std::remove(tim.c_str());
    std::remove(png.c_str());
  }
}

}  // namespace
}  // namespace dh

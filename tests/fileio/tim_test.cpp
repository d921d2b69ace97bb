/*
 * Builds small TIM images in memory, decodes them through LoadTIMStream and checks sizes, colours
 * and errors. A TimSpec gives the header fields, makeTim turns it and the pixel bytes into a file
 * image, and load decodes that from a window over the bytes. Because makeTim writes computed
 * palette entries, a decoded pixel reveals both its index and its palette. The last tests turn to
 * damaged or inconsistent input, which must yield an error or a consistent image.
 */
#include <gtest/gtest.h>

#include "base/log.hpp"
#include "fileio/tim.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

struct TimSpec {
  uint32_t magic = 16;
  // Holds the header's code, not a bit count: 8 selects 4-bit pixels and 9 selects 8-bit ones. The
  // decoder insists on numColors 16 for the former and 256 for the latter, so the two fields
  // change together.
  uint32_t bpp = 8;
  uint16_t numColors = 16;
  uint16_t numCluts = 1;
  // One unit holds four 4-bit pixels or two 8-bit ones, so 16 here means 64 or 32 columns.
  uint16_t width = 4;  // 16-bit units
  uint16_t height = 1;
};

// Palette entry e of palette p is p * 0x100 + e, so a pixel tells which palette coloured it.
std::vector<uint8_t> makeTim(const TimSpec& s, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> b;
  test::PutLE(b, s.magic, 4);
  test::PutLE(b, s.bpp, 4);
  // The block length counts its own 4 bytes and the four 16-bit fields after it, hence 12. With 16
  // colours and one palette it is 12 + 32 = 44.
  test::PutLE(b, 12 + s.numColors * s.numCluts * 2, 4);
  test::PutLE(b, 0, 2);
  test::PutLE(b, 480, 2);
  test::PutLE(b, s.numColors, 2);
  test::PutLE(b, s.numCluts, 2);
  for (int p = 0; p < s.numCluts; ++p) {
    for (int e = 0; e < s.numColors; ++e) test::PutLE(b, p * 0x100 + e, 2);
  }
  // Follows pixels.size(), not width and height, so a test can claim dimensions that the data does
  // not back.
  test::PutLE(b, 12 + pixels.size(), 4);
  test::PutLE(b, 0, 2);
  test::PutLE(b, 0, 2);
  test::PutLE(b, s.width, 2);
  test::PutLE(b, s.height, 2);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

base::Result<TIMOutput> load(const std::vector<uint8_t>& b) {
  return LoadTIMStream(test::WindowOf(b), static_cast<int64_t>(b.size()));
}

TEST(fileio_Tim, FourBitImageSplitsBytesIntoLowThenHighPixel) {
  std::vector<uint8_t> pixels(64, 0);
  pixels[0] = 0x21;
  pixels[63] = 0xF0;
  auto r = load(makeTim({.width = 16, .height = 2}, pixels));
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->ImageWidth, 64);
  EXPECT_EQ(r->ImageHeight, 2);
  EXPECT_EQ(r->NumPalettes, 1);
  // 8 bytes of file header, 12 of palette header, 32 of palette, 12 of image header and 64 of
  // pixels.
  EXPECT_EQ(r->NumBytes, 128);
  ASSERT_EQ(r->PixelData.size(), 2u);
  ASSERT_EQ(r->PixelData[1].size(), 64u);
  EXPECT_EQ(r->PixelData[0][0], 1);
  EXPECT_EQ(r->PixelData[0][1], 2);
  EXPECT_EQ(r->PixelData[1][62], 0);
  // Byte 63 ends the second 32-byte row. Its low half gives column 62 and its high half, 15,
  // column 63.
  EXPECT_EQ(r->PixelData[1][63], 15);
  auto flat = r->ConvertToRenderData();
  ASSERT_EQ(flat.size(), 128u);
  EXPECT_EQ(flat[64 + 63], 15);
}

TEST(fileio_Tim, FourBitPalettesColourEqualVerticalStrips) {
  // 64 pixels wide, 4 palettes: strips of 16 columns.
  std::vector<uint8_t> pixels(32, 0x33);
  auto r = load(makeTim({.numCluts = 4, .width = 16, .height = 1}, pixels));
  ASSERT_TRUE(r.ok()) << r.error().message;
  for (int col : {0, 15, 16, 31, 32, 47, 48, 63}) {
    // Every index is 3, so only the palette varies: column 47 is in strip 2 and reads 0x203.
    EXPECT_EQ(r->PixelData[0][col], (col / 16) * 0x100 + 3) << "column " << col;
  }
}

TEST(fileio_Tim, EightBitPalettesFollowTheFloorOfColumnTimesCount) {
  // 320 pixels wide with 3 palettes.
  std::vector<uint8_t> pixels(320 * 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  auto r = load(makeTim({.bpp = 9, .numColors = 256, .numCluts = 3, .width = 160, .height = 2}, pixels));
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->ImageWidth, 320);
  EXPECT_EQ(r->NumBytes, 32 + 256 * 3 * 2 + 640);
  // The palette is column * 3 / 320 rounded down: 106 gives 318 / 320 = 0, and 107 gives 321 / 320
  // = 1. Unlike 4-bit images, the width need not divide evenly.
  struct { int col, palette; } cases[] = {{0, 0}, {106, 0}, {107, 1}, {213, 1}, {214, 2}, {319, 2}};
  for (auto c : cases) {
    // Row 1 starts at byte 320 and the pixel bytes wrap at 256, so column 107 has index 427 & 0xFF
    // = 171 in palette 1.
    EXPECT_EQ(r->PixelData[1][c.col], c.palette * 0x100 + ((320 + c.col) & 0xFF)) << "column " << c.col;
  }
}

TEST(fileio_Tim, ImagesBackToBackStartNumBytesApart) {
  auto first = makeTim({.width = 16, .height = 2}, std::vector<uint8_t>(64, 0x11));
  auto second = makeTim({.bpp = 9, .numColors = 256, .width = 1, .height = 1}, test::Hex("07 08"));
  std::vector<uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  Window w = test::WindowOf(both);
  auto a = LoadTIMStream(w, static_cast<int64_t>(both.size()));
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->NumBytes, static_cast<int64_t>(first.size()));
  // The length passed to Sub overshoots from this offset; the window clips it to the parent's end.
  auto b = LoadTIMStream(w.Sub(a->NumBytes, static_cast<int64_t>(both.size())), static_cast<int64_t>(both.size()));
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->PixelData[0][1], 8);
  EXPECT_EQ(b->NumBytes, static_cast<int64_t>(second.size()));
}

TEST(fileio_Tim, BadHeadersAreUnrecoverableWithTheirMessage) {
  struct Case {
    TimSpec spec;
    std::string message;
  };
  const Case cases[] = {
      {{.magic = 17}, "TIM header is invalid: {17 8 44 0 480 16 1}"},
      {{.bpp = 2}, "BPP 2 is not supported.\n"},
      {{.numColors = 15}, "4BPP TIM image does not have 16 colors in palette. It has 15colors."},
      {{.bpp = 9, .numColors = 16}, "8BPP TIM image does not have 256 colors in palette. It has 16colors."},
  };
  for (const auto& c : cases) {
    // Eight bytes are exactly the default 4 units by 1 row, leaving the altered header field as
    // the only fault.
    auto r = load(makeTim(c.spec, std::vector<uint8_t>(8)));
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message, c.message);
    // A header the decoder rejects outright is Fatal, whereas the short or inconsistent data in
    // the next test is a Read error.
    EXPECT_EQ(r.error().kind, base::ErrorKind::Fatal) << c.message;
  }
}

TEST(fileio_Tim, ShortOrInconsistentDataIsAnError) {
  const auto valid = makeTim({.width = 16, .height = 2}, std::vector<uint8_t>(64));
  // n must not exceed the 128 bytes of the valid image, or the iterator would run past its end.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(valid.begin(), valid.begin() + n); };
  // 0xFFFF palettes of 256 colours claimed, one present.
  auto manyPalettes = makeTim({.bpp = 9, .numColors = 256}, {});
  // Bytes 18 and 19 are the little-endian palette count. Patching them afterwards claims 65535
  // palettes without makeTim writing them all.
  manyPalettes[18] = 0xFF;
  manyPalettes[19] = 0xFF;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // A cut exactly where a part begins gives "EOF", and one inside a part gives "unexpected EOF".
  // The palette spans bytes 20 to 51, so a cut at 20 or 52 is the former and one at 30 the latter.
  const Case cases[] = {
      {"empty", {}, "EOF"},
      {"header cut", cut(10), "unexpected EOF"},
      {"no palette", cut(20), "EOF"},
      {"palette cut", cut(30), "unexpected EOF"},
      {"no image header", cut(52), "EOF"},
      {"pixels cut", cut(127), "unexpected EOF"},
      {"no palettes", makeTim({.numCluts = 0}, std::vector<uint8_t>(8)), "TIM image has no palettes"},
      {"strips do not divide", makeTim({.numCluts = 3, .width = 4}, std::vector<uint8_t>(8)),
       "4BPP TIM image is 16 pixels wide, which does not split into 3 palette strips"},
      {"more palettes than columns", makeTim({.numCluts = 20, .width = 4}, std::vector<uint8_t>(8)),
       "4BPP TIM image is 16 pixels wide, which does not split into 20 palette strips"},
      // 65535 x 65535 claims 8 GiB of pixels over 4 bytes of data: refused before any buffer.
      {"huge dimensions", makeTim({.width = 65535, .height = 65535}, test::Hex("01 02 03 04")), "unexpected EOF"},
      {"many palettes, little data", manyPalettes,
       "unexpected EOF"},
  };
  base::ScopedFatalThrow guard;
  for (const auto& c : cases) {
    auto r = load(c.bytes);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
    // The caller words these: the program puts its own text in front.
    EXPECT_EQ(r.error().kind, base::ErrorKind::Read) << c.name;
  }
}

TEST(fileio_Tim, ImageWithoutPixelsIsZeroByZeroWithoutRows) {
  // No height, or no width with the most rows a header can claim: nothing is allocated per row
  // (a sequence of such 64-byte images once took gigabytes), and the image still spans its bytes.
  for (TimSpec spec : {TimSpec{.width = 4, .height = 0}, TimSpec{.width = 0, .height = 65535}}) {
    const auto bytes = makeTim(spec, {});
    auto r = load(bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->PixelData.empty());
    EXPECT_EQ(r->ImageWidth, 0);
    // Height is reported as 0 even when the header claims 65535 rows, which keeps it equal to the
    // number of rows in PixelData.
    EXPECT_EQ(r->ImageHeight, 0);
    EXPECT_EQ(r->NumBytes, static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(r->ConvertToRenderData().empty());
  }
}

TEST(fileio_Tim, DamagedImagesNeverCrash) {
  std::vector<uint8_t> pixels(64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  // Both sources hold 64 pixel bytes in 4 rows: 32 columns in two even strips, and 16 columns
  // shared unevenly by three palettes.
  for (const auto& valid : {makeTim({.numCluts = 2, .width = 8, .height = 4}, pixels),
                            makeTim({.bpp = 9, .numColors = 256, .numCluts = 3, .width = 8, .height = 4}, pixels)}) {
    test::ForEachDamagedCopy(valid, 11, 3000, [](const std::vector<uint8_t>& bytes) {
      auto r = load(bytes);
      if (r.ok()) {
        // Damage may leave a decodable image, so success is allowed, but the row count must match
        // the height and NumBytes must stay within the input, since callers use it to find the
        // next image.
        EXPECT_EQ(r->PixelData.size(), static_cast<size_t>(r->ImageHeight));
        EXPECT_LE(r->NumBytes, static_cast<int64_t>(bytes.size()));
      }
    });
  }
}

}  // namespace
}  // namespace dh::fileio

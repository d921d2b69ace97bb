// The font sheet: which cell draws which byte, the widths taken from the ink, and sheets that are
// not a 4-bit 128 x 60 TIM turned away as errors rather than ending the program.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/fontsheet.hpp"
#include "support/bytes.hpp"

namespace dh::fileio {
namespace {

constexpr uint16_t kInk = 0x7FFF;
constexpr uint16_t kShadow = 0x0421;

// Palette indices of the whole sheet, row by row.
struct Sheet {
  int Width = kFontSheetWidth;
  int Height = kFontSheetHeight;
  std::vector<uint8_t> Index = std::vector<uint8_t>(static_cast<size_t>(kFontSheetWidth * kFontSheetHeight), 0);
  void Set(int glyph, int x, int y, uint8_t index) {
    const int sx = (glyph & 15) * kFontCellWidth + x;
    const int sy = (glyph >> 4) * kFontCellHeight + y;
    Index[static_cast<size_t>(sy * Width + sx)] = index;
  }
};

// A TIM file of the sheet: one 16-colour palette (0 empty, 1 ink, 2 shadow), 4 bits a pixel.
std::vector<uint8_t> timBytes(const Sheet& s, uint32_t bpp = kTIMBPP4, uint16_t colours = 16) {
  std::vector<uint8_t> out;
  test::PutLE(out, kTIMMagic, 4);
  test::PutLE(out, bpp, 4);
  test::PutLE(out, 12 + 2u * colours, 4);
  test::PutLE(out, 0, 2);
  test::PutLE(out, 0, 2);
  test::PutLE(out, colours, 2);
  test::PutLE(out, 1, 2);
  for (uint16_t i = 0; i < colours; ++i) test::PutLE(out, i == 1 ? kInk : i == 2 ? kShadow : i == 0 ? 0 : 0x1234, 2);
  const size_t pixelBytes = static_cast<size_t>(s.Width * s.Height / 2);
  test::PutLE(out, 12 + pixelBytes, 4);
  test::PutLE(out, 0, 2);
  test::PutLE(out, 0, 2);
  test::PutLE(out, static_cast<uint64_t>(s.Width / 4), 2);
  test::PutLE(out, static_cast<uint64_t>(s.Height), 2);
  for (size_t i = 0; i < s.Index.size(); i += 2) out.push_back(static_cast<uint8_t>(s.Index[i] | s.Index[i + 1] << 4));
  return out;
}

TEST(fileio_FontSheet, CellRowAndColumnMakeTheByteAndInkMakesTheWidth) {
  Sheet s;
  s.Set(0x23, 5, 4, 1);   // row 2, column 3: byte 0x23, inked up to column 5
  s.Set(0x23, 1, 9, 1);
  s.Set(0x10, 0, 0, 1);   // only the first column
  s.Set(0x5F, 7, 9, 2);   // last cell, its last column in the shadow colour only
  s.Set(0x32, 6, 0, 1);
  auto bytes = timBytes(s);
  auto sheet = LoadFontSheetStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
  ASSERT_TRUE(sheet.ok()) << sheet.error().Describe();

  EXPECT_EQ(sheet->Widths[0x23], 6);
  EXPECT_EQ(sheet->Widths[0x10], 1);
  EXPECT_EQ(sheet->Widths[0x5F], 8) << "shadow pixels are ink too";
  EXPECT_EQ(sheet->Widths[0x32], 7);
  EXPECT_EQ(sheet->Widths[0x00], kFontBlankWidth) << "a cell without ink is a space";
  EXPECT_EQ(sheet->Widths[0x24], kFontBlankWidth);

  EXPECT_EQ(sheet->Pixel(0x23, 5, 4), kInk);
  EXPECT_EQ(sheet->Pixel(0x23, 1, 9), kInk);
  EXPECT_EQ(sheet->Pixel(0x23, 4, 4), 0);
  EXPECT_EQ(sheet->Pixel(0x5F, 7, 9), kShadow);
  EXPECT_EQ(sheet->Pixel(0x32, 6, 0), kInk);
  // Outside a cell or past the table there is nothing.
  EXPECT_EQ(sheet->Pixel(0x23, 8, 4), 0);
  EXPECT_EQ(sheet->Pixel(0x23, 5, 10), 0);
  EXPECT_EQ(sheet->Pixel(0x60, 0, 0), 0);
}

TEST(fileio_FontSheet, SheetsOfTheWrongKindAreErrors) {
  Sheet small;
  small.Width = 64;
  small.Index.assign(static_cast<size_t>(64 * kFontSheetHeight), 0);
  std::vector<uint8_t> notTim = timBytes(Sheet{});
  notTim[0] = 0x11;
  const std::vector<uint8_t> good = timBytes(Sheet{});
  std::vector<uint8_t> twoPalettes = good;
  twoPalettes[18] = 2;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"too narrow", timBytes(small), "64 x 60 pixels, not 128 x 60"},
      {"8 bits a pixel", timBytes(Sheet{}, kTIMBPP8, 256), "depth 9"},
      {"not a TIM", notTim, "not a TIM"},
      {"two palettes", twoPalettes, "2 palettes"},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 6), "EOF"},
      {"pixels cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100), "EOF"},
  };
  for (const Case& c : cases) {
    auto sheet = LoadFontSheetStream(test::WindowOf(c.bytes), static_cast<int64_t>(c.bytes.size()));
    ASSERT_FALSE(sheet.ok()) << c.name;
    EXPECT_NE(sheet.error().message.find(c.error), std::string::npos) << c.name << ": " << sheet.error().message;
  }
  EXPECT_FALSE(LoadFontSheet("/nonexistent/font.tim").ok());
}

}  // namespace
}  // namespace dh::fileio

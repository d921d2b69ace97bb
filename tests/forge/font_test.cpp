// The forge's text font: the sheet is the 4-bit TIM the engine reads (16 x 6 cells of 8 x 10 in
// the message table's order), every character of the table has its own ink, widths follow the
// rightmost ink, and the wrap count the forge checks messages with behaves like a word wrap.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/font.hpp"
#include "fileio/rdt_msg.hpp"
#include "fileio/tim.hpp"
#include "support/bytes.hpp"

namespace dh::forge {
namespace {

// The sheet as the engine gets it: rows of raw 16-bit colours, 0 transparent.
const fileio::TIMOutput& Sheet() {
  static const fileio::TIMOutput sheet = [] {
    std::vector<uint8_t> file = WriteFontSheet();
    auto r = fileio::LoadTIMStream(test::WindowOf(file), static_cast<int64_t>(file.size()));
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : fileio::TIMOutput{};
  }();
  return sheet;
}

// The cell of a code, as rows of 8 raw colours.
std::vector<std::vector<uint16_t>> Cell(int code) {
  std::vector<std::vector<uint16_t>> cell;
  const int cx = (code % 16) * 8, cy = (code / 16) * 10;
  for (int y = 0; y < 10; ++y)
    cell.emplace_back(Sheet().PixelData[cy + y].begin() + cx, Sheet().PixelData[cy + y].begin() + cx + 8);
  return cell;
}

int InkWidth(int code) {
  int w = 0;
  for (const auto& row : Cell(code))
    for (int x = 0; x < 8; ++x)
      if (row[x] != 0) w = std::max(w, x + 1);
  return w;
}

// Every code whose character the message reader names, without the underscore of the unused
// codes (the reader's text for a code is the character itself).
std::map<int, std::string> TableCharacters() {
  std::map<int, std::string> out;
  for (int code = 0; code < 0x60; ++code) {
    const std::string c = fileio::convertBytesToText({static_cast<uint8_t>(code)}).at(0);
    if (c != "_") out[code] = c;
  }
  return out;
}

TEST(forge_Font, SheetIsAFourBitTimOfSixteenBySixCells) {
  const std::vector<uint8_t> file = WriteFontSheet();
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file[4] & 7, 0) << "4-bit pixels";
  EXPECT_NE(file[4] & 8, 0) << "with a palette";
  EXPECT_EQ(Sheet().ImageWidth, 128);
  EXPECT_EQ(Sheet().ImageHeight, 60);
  EXPECT_EQ(Sheet().NumPalettes, 1);
  // Ink and shadow are different colours and neither is the transparent value.
  std::set<uint16_t> colours;
  for (const auto& row : Sheet().PixelData) colours.insert(row.begin(), row.end());
  EXPECT_EQ(colours.size(), 3u);
  EXPECT_TRUE(colours.count(0));
}

TEST(forge_Font, EveryTableCharacterHasInkOfItsOwn) {
  std::map<std::vector<std::vector<uint16_t>>, std::string> seen;
  const auto chars = TableCharacters();
  EXPECT_EQ(chars.size(), 76u) << "space . ( ) 0-9 : , \" ! ? A-Z [ / ] ' - a-z";
  for (const auto& [code, c] : chars) {
    SCOPED_TRACE("character '" + c + "' (code " + std::to_string(code) + ")");
    EXPECT_EQ(FontCharacter(code), c[0]);
    if (c == " ") {
      EXPECT_EQ(InkWidth(code), 0);
      continue;
    }
    ASSERT_GT(InkWidth(code), 0);
    auto [it, fresh] = seen.emplace(Cell(code), c);
    EXPECT_TRUE(fresh) << "draws the same as '" << it->second << "'";
  }
}

TEST(forge_Font, WidthsFollowTheRightmostInk) {
  const TIMIndexed sheet = BuildFontSheet();
  for (const auto& [code, c] : TableCharacters())
    EXPECT_EQ(FontGlyphWidth(sheet, code), c == " " ? 4 : InkWidth(code)) << "'" << c << "'";
  auto width = [&](char c) {
    for (const auto& [code, s] : TableCharacters())
      if (s[0] == c) return FontGlyphWidth(sheet, code);
    return -1;
  };
  // Proportional: narrow punctuation and i, l, 1 below the wide capitals and m, w; nothing wider
  // than its cell.
  for (char narrow : {'.', ',', '\'', '!', ':', 'i', 'l', '1'})
    for (char wide : {'M', 'W', 'm', 'w', 'A', '0'}) EXPECT_LT(width(narrow), width(wide)) << narrow << " vs " << wide;
  for (const auto& [code, c] : TableCharacters()) EXPECT_LE(FontGlyphWidth(sheet, code), 8) << c;
}

TEST(forge_Font, TextLinesWrapAtSpacesAndBreaks) {
  const TIMIndexed sheet = BuildFontSheet();
  auto w = [&](const std::string& s) {
    // One line's width: glyphs plus one pixel between them.
    int px = 0;
    for (char ch : s)
      for (int code = 0; code < 0x60; ++code)
        if (FontCharacter(code) == ch) {
          px += FontGlyphWidth(sheet, code) + 1;
          break;
        }
    return px - 1;
  };
  const std::string two = "hello there";
  struct Case {
    std::string text;
    int width, lines;
  };
  const Case cases[] = {
      {"", 288, 1},
      {two, w(two), 1},           // exactly fits
      {two, w(two) - 1, 2},       // one pixel short: the second word moves down
      {"hello\nthere", 288, 2},   // a forced break
      {"a\n\nb", 288, 3},         // an empty line between
      {"unbreakablewordthatistoolong", 20, 1},  // a word wider than the box stays on its line
      {"aa bb cc dd", w("aa bb"), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(FontTextLines(sheet, c.text, c.width), c.lines) << c.text << " in " << c.width;
}

}  // namespace
}  // namespace dh::forge

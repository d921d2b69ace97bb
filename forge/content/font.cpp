/*
 * Draws the text font into a 4-bit indexed sheet from glyphs written as text art, and measures
 * text against that sheet. BuildFontSheet walks the character codes, looks up each glyph in
 * kGlyphs, copies its ink into the cell the code numbers and adds a shadow. FontGlyphWidth reads
 * widths back from the finished pixels rather than from a table, and FontTextLines wraps words
 * with those widths, so redrawing a glyph changes the measuring too.
 */
#include "content/font.hpp"

#include <algorithm>
#include <string_view>

#include "formats/rdt_writer.hpp"

namespace dh::forge {
namespace {

// The glyphs, eight to a block: each row string holds one pixel row of every glyph of the block,
// five pixels a glyph ('#' ink, '.' empty) and one space between glyphs. Rows 0-9 are the cell's
// rows: capitals and ascenders stand on rows 1-7 (the baseline is row 7), descenders reach rows
// 8-9. Glyphs start at the cell's left edge; their width follows from their rightmost ink.
struct GlyphBlock {
  // A character's position in chars picks its column in the row strings, so both must list the
  // glyphs in the same order.
  std::string_view chars;
  std::string_view rows[kFontCellHeight];
};

// A block may hold fewer than eight glyphs, as the last one does. A new character needs its five
// pixels in all ten rows, blank ones included, or the slices BuildFontSheet takes fall out of
// step.
constexpr GlyphBlock kGlyphs[] = {
    {"ABCDEFGH",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      ".###. ####. .###. ####. ##### ##### .###. #...#",
      "#...# #...# #...# #...# #.... #.... #...# #...#",
      "#...# #...# #.... #...# #.... #.... #.... #...#",
      "##### ####. #.... #...# ####. ####. #.### #####",
      "#...# #...# #.... #...# #.... #.... #...# #...#",
      "#...# #...# #...# #...# #.... #.... #...# #...#",
      "#...# ####. .###. ####. ##### #.... .#### #...#",
      "..... ..... ..... ..... ..... ..... ..... .....",
      "..... ..... ..... ..... ..... ..... ..... ....."}},
    {"IJKLMNOP",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      "###.. ..### #...# #.... #...# #...# .###. ####.",
      ".#... ...#. #..#. #.... ##.## ##..# #...# #...#",
      ".#... ...#. #.#.. #.... #.#.# #.#.# #...# #...#",
      ".#... ...#. ##... #.... #.#.# #..## #...# ####.",
      ".#... #..#. #.#.. #.... #...# #...# #...# #....",
      ".#... #..#. #..#. #.... #...# #...# #...# #....",
      "###.. .##.. #...# ##### #...# #...# .###. #....",
      "..... ..... ..... ..... ..... ..... ..... .....",
      "..... ..... ..... ..... ..... ..... ..... ....."}},
    {"QRSTUVWX",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      ".###. ####. .#### ##### #...# #...# #...# #...#",
      "#...# #...# #.... ..#.. #...# #...# #...# #...#",
      "#...# #...# #.... ..#.. #...# #...# #...# .#.#.",
      "#...# ####. .###. ..#.. #...# #...# #.#.# ..#..",
      "#.#.# #.#.. ....# ..#.. #...# #...# #.#.# .#.#.",
      "#..#. #..#. ....# ..#.. #...# .#.#. ##.## #...#",
      ".##.# #...# ####. ..#.. .###. ..#.. #...# #...#",
      "..... ..... ..... ..... ..... ..... ..... .....",
      "..... ..... ..... ..... ..... ..... ..... ....."}},
    {"YZ012345",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      "#...# ##### .###. .#... .###. ####. ...#. #####",
      "#...# ....# #...# ##... #...# ....# ..##. #....",
      ".#.#. ...#. #..## .#... ....# ....# .#.#. ####.",
      "..#.. ..#.. #.#.# .#... ...#. .###. #..#. ....#",
      "..#.. .#... ##..# .#... ..#.. ....# ##### ....#",
      "..#.. #.... #...# .#... .#... ....# ...#. #...#",
      "..#.. ##### .###. ###.. ##### ####. ...#. .###.",
      "..... ..... ..... ..... ..... ..... ..... .....",
      "..... ..... ..... ..... ..... ..... ..... ....."}},
    {"6789.,:!",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      "..##. ##### .###. .###. ..... ..... ..... #....",
      ".#... ....# #...# #...# ..... ..... ..... #....",
      "#.... ...#. #...# #...# ..... ..... #.... #....",
      "####. ..#.. .###. .#### ..... ..... ..... #....",
      "#...# .#... #...# ....# ..... ..... ..... #....",
      "#...# .#... #...# ...#. ..... ..... #.... .....",
      ".###. .#... .###. .##.. #.... .#... ..... #....",
      "..... ..... ..... ..... ..... #.... ..... .....",
      "..... ..... ..... ..... ..... ..... ..... ....."}},
    {"?\"'-()[]",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      ".###. #.#.. #.... ..... .#... #.... ##... ##...",
      "#...# #.#.. #.... ..... #.... .#... #.... .#...",
      "....# ..... ..... ..... #.... .#... #.... .#...",
      "...#. ..... ..... ###.. #.... .#... #.... .#...",
      "..#.. ..... ..... ..... #.... .#... #.... .#...",
      "..... ..... ..... ..... #.... .#... #.... .#...",
      "..#.. ..... ..... ..... .#... #.... ##... ##...",
      "..... ..... ..... ..... ..... ..... ..... .....",
      "..... ..... ..... ..... ..... ..... ..... ....."}},
    {"/abcdefg",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      "....# ..... #.... ..... ....# ..... ..##. .....",
      "...#. ..... #.... ..... ....# ..... .#... .....",
      "...#. .###. ####. .###. .#### .###. ###.. .####",
      "..#.. ....# #...# #.... #...# #...# .#... #...#",
      ".#... .#### #...# #.... #...# ##### .#... #...#",
      ".#... #...# #...# #.... #...# #.... .#... #...#",
      "#.... .#### ####. .###. .#### .###. .#... .####",
      "..... ..... ..... ..... ..... ..... ..... ....#",
      "..... ..... ..... ..... ..... ..... ..... .###."}},
    {"hijklmno",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      "#.... #.... ..#.. #.... ##... ..... ..... .....",
      "#.... ..... ..... #.... .#... ..... ..... .....",
      "####. #.... ..#.. #..#. .#... ##.#. #.##. .###.",
      "#...# #.... ..#.. #.#.. .#... #.#.# ##..# #...#",
      "#...# #.... ..#.. ##... .#... #.#.# #...# #...#",
      "#...# #.... ..#.. #.#.. .#... #.#.# #...# #...#",
      "#...# #.... ..#.. #..#. ###.. #.#.# #...# .###.",
      "..... ..... ..#.. ..... ..... ..... ..... .....",
      "..... ..... ##... ..... ..... ..... ..... ....."}},
    {"pqrstuvw",
     {"..... ..... ..... ..... ..... ..... ..... .....",
      "..... ..... ..... ..... .#... ..... ..... .....",
      "..... ..... ..... ..... .#... ..... ..... .....",
      "####. .#### #.##. .#### ###.. #...# #...# #...#",
      "#...# #...# ##... #.... .#... #...# #...# #...#",
      "#...# #...# #.... .###. .#... #...# #...# #.#.#",
      "#...# #...# #.... ....# .#... #...# .#.#. #.#.#",
      "####. .#### #.... ####. ..##. .#### ..#.. .#.#.",
      "#.... ....# ..... ..... ..... ..... ..... .....",
      "#.... ....# ..... ..... ..... ..... ..... ....."}},
    {"xyz_",
     {"..... ..... ..... .....",
      "..... ..... ..... .....",
      "..... ..... ..... .....",
      "#...# #...# ##### .....",
      ".#.#. #...# ...#. .....",
      "..#.. #...# ..#.. .....",
      ".#.#. #...# .#... .....",
      "#...# .#### ##### .....",
      "..... ....# ..... #####",
      "..... .###. ..... ....."}},
};

constexpr int kGlyphField = 5;

// Ink: a warm white; shadow: near-black brown. Neither is the transparent value 0.
constexpr uint16_t rgb15(int r, int g, int b) { return static_cast<uint16_t>((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10); }
// Each channel keeps its top five bits, red lowest: 240, 232, 208 become 30, 29, 26, which packs
// to 0x6BBE. A colour with all channels below 8 would pack to 0 and turn transparent.
constexpr uint16_t kInkColour = rgb15(240, 232, 208);
constexpr uint16_t kShadowColour = rgb15(24, 16, 16);

}  // namespace

// The sheet's order is MessageCharacter's order, so a change to that table moves glyphs to other
// cells.
char FontCharacter(int code) { return MessageCharacter(code); }

TIMIndexed BuildFontSheet() {
  const int width = kFontColumns * kFontCellWidth, height = kFontRows * kFontCellHeight;
  TIMIndexed t;
  t.BitsPerPixel = 4;
  t.Width = width;
  t.Height = height;
  // kFontInk and kFontShadow are positions in this palette, so its order has to match them.
  t.Palettes = {{0, kInkColour, kShadowColour}};
  // Index 0 also marks an untouched pixel, which the shadow pass tests for and FontGlyphWidth
  // relies on.
  t.Indices.assign(static_cast<size_t>(width) * height, 0);
  for (int code = 0; code < kFontColumns * kFontRows; ++code) {
    const char c = FontCharacter(code);
    if (c == 0 || c == ' ') continue;
    const GlyphBlock* block = nullptr;
    size_t index = 0;
    for (const GlyphBlock& b : kGlyphs)
      if (size_t at = b.chars.find(c); at != std::string_view::npos) {
        block = &b;
        index = at;
        break;
      }
    if (!block) continue;  // a character without a glyph stays blank; the font's test names it
    const int cx = (code % kFontColumns) * kFontCellWidth, cy = (code / kFontColumns) * kFontCellHeight;
    // Takes coordinates inside the cell and checks no bounds, so the loops below must stay within
    // the cell or they would write into a neighbour.
    auto at = [&](int x, int y) -> uint8_t& { return t.Indices[static_cast<size_t>(cy + y) * width + cx + x]; };
    for (int y = 0; y < kFontCellHeight; ++y) {
      // 'C' is third in its block, so its slice starts at 2 * 6 = 12 and is 5 long; its row 1
      // reads .###. and inks x 1 to 3.
      const std::string_view row = block->rows[y].substr(index * (kGlyphField + 1), kGlyphField);
      for (int x = 0; x < kGlyphField; ++x)
        if (row[static_cast<size_t>(x)] == '#') at(x, y) = kFontInk;
    }
    // The shadow after the ink, so that it never covers ink; cut off at the cell's edges.
    for (int y = kFontCellHeight - 2; y >= 0; --y)
      for (int x = kFontCellWidth - 2; x >= 0; --x)
        if (at(x, y) == kFontInk && at(x + 1, y + 1) == 0) at(x + 1, y + 1) = kFontShadow;
  }
  return t;
}

std::vector<uint8_t> WriteFontSheet() { return EncodeTIM(BuildFontSheet()); }

// Scans the cell for the rightmost pixel that is not 0. The shadow counts as well as the ink: 'I'
// inks columns 0 to 2, its shadow reaches column 3, and the width is 4.
int FontGlyphWidth(const TIMIndexed& sheet, int code) {
  const int cx = (code % kFontColumns) * kFontCellWidth, cy = (code / kFontColumns) * kFontCellHeight;
  int width = 0;
  for (int y = 0; y < kFontCellHeight; ++y)
    for (int x = 0; x < kFontCellWidth; ++x)
      if (sheet.Indices[static_cast<size_t>(cy + y) * sheet.Width + cx + x] != 0) width = std::max(width, x + 1);
  // A blank cell has no pixel to measure, so the space and characters without a glyph get 4 pixels
  // instead of 0.
  return width == 0 ? 4 : width;
}

// Counts lines by greedy wrapping: a word joins the current line if it fits and otherwise opens
// the next. Line breaks in the text start a new line regardless. Empty text counts as one line,
// and a trailing line break adds an empty one.
int FontTextLines(const TIMIndexed& sheet, const std::string& text, int width) {
  // Searches the codes in rising order, so the lowest code for a character wins. A character the
  // font lacks is measured as code 0 rather than refused.
  auto codeOf = [](char c) {
    for (int k = 0; k < kFontColumns * kFontRows; ++k)
      if (FontCharacter(k) == c) return k;
    return 0;
  };
  // One pixel separates glyphs and none follows the last: three glyphs 4 wide add up to 15, less
  // 1, which is 14.
  auto wordWidth = [&](std::string_view w) {
    int px = 0;
    for (char c : w) px += FontGlyphWidth(sheet, codeOf(c)) + 1;
    return px > 0 ? px - 1 : 0;
  };
  const int space = FontGlyphWidth(sheet, 0);
  int lines = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view para = std::string_view(text).substr(start, end - start);
    ++lines;
    int used = -1;  // width of the line so far; -1 while it is empty
    size_t w = 0;
    while (w <= para.size()) {
      size_t e = para.find(' ', w);
      if (e == std::string_view::npos) e = para.size();
      const int ww = wordWidth(para.substr(w, e - w));
      // The gap is the space with one pixel on either side. At width 190 with a 4-pixel space, 100
      // used plus 6 plus a word of 84 is exactly 190 and fits; a word of 85 wraps. An empty line
      // takes its first word untested, so a word wider than the line counts as one line and is not
      // split.
      if (used >= 0 && used + 1 + space + 1 + ww > width) {
        ++lines;
        used = ww;
      } else {
        used = used < 0 ? ww : used + 1 + space + 1 + ww;
      }
      // Steps over the space; two spaces in a row give an empty word, which still takes up its
      // gap.
      w = e + 1;
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace dh::forge

// Laying text out in a box: where glyphs go, where lines wrap and break, and how lines make pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/msgtext.hpp"
#include "gui/textlayout.hpp"

namespace dh::gui {
namespace {

// Every letter 5 wide, the space 4, 'W' 7: with one pixel between glyphs, "AB" is 11 wide.
fileio::GlyphWidths widths() {
  fileio::GlyphWidths w{};
  w.fill(5);
  w[fileio::kMSGSpace] = 4;
  w[fileio::EncodeMSGText("W")[0]] = 7;
  return w;
}

// The text of each line of each page, read back from the placed glyphs.
std::vector<std::vector<std::string>> pagesOf(const TextLayout& layout) {
  std::vector<std::vector<std::string>> out;
  for (const TextPage& page : layout.Pages) {
    std::vector<std::string> lines(static_cast<size_t>(page.Lines));
    for (const PlacedGlyph& g : page.Glyphs) {
      lines.at(static_cast<size_t>(g.Y / fileio::kFontLineStep)) += fileio::DecodeMSGText(std::vector<uint8_t>{g.Glyph});
    }
    out.push_back(lines);
  }
  return out;
}

TextLayout layout(const std::string& text, int width, int lines = 0) {
  return LayoutText(fileio::EncodeMSGText(text), widths(), {width, lines});
}

TEST(gui_TextLayout, GlyphsAdvanceByTheirWidthPlusOnePixelAndLinesBy11) {
  const TextLayout l = layout("AW B\nC", 100);
  ASSERT_EQ(l.Pages.size(), 1u);
  const auto& g = l.Pages[0].Glyphs;
  const auto byte = [](char c) { return fileio::EncodeMSGText(std::string(1, c))[0]; };
  const std::vector<PlacedGlyph> expected = {
      {byte('A'), 0, 0}, {byte('W'), 6, 0}, {fileio::kMSGSpace, 14, 0}, {byte('B'), 19, 0}, {byte('C'), 0, 11}};
  EXPECT_EQ(g, expected);
  EXPECT_EQ(l.Pages[0].Lines, 2);
}

TEST(gui_TextLayout, WrapsAtSpacesBreaksAtFCAndCutsWordsLongerThanALine) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  // "AB CD" is 5+1+5+1+4+1+5+1+5 = 28 wide.
  const std::vector<Case> cases = {
      {"fits exactly", "AB CD", 28, {"AB CD"}},
      {"one pixel short wraps at the space, which is dropped", "AB CD", 27, {"AB", "CD"}},
      {"several spaces at a wrap all go", "AB   CD", 20, {"AB", "CD"}},
      {"spaces inside a line stay", "A  B", 40, {"A  B"}},
      {"line break", "AB\nCD", 100, {"AB", "CD"}},
      {"two line breaks leave an empty line", "AB\n\nCD", 100, {"AB", "", "CD"}},
      {"a closing line break adds nothing", "AB\n", 100, {"AB"}},
      {"a word longer than a line is cut where the line is full", "ABCDEFG", 17, {"ABC", "DEF", "G"}},
      {"a long word after a short one starts its own line first", "A BCDEFG", 17, {"A", "BCD", "EFG"}},
      {"a glyph wider than the box still gets a line of its own", "WW", 3, {"W", "W"}},
      {"leading spaces indent", "  A", 100, {"  A"}},
  };
  for (const Case& c : cases) {
    const TextLayout l = layout(c.text, c.width);
    ASSERT_EQ(l.Pages.size(), 1u) << c.name;
    EXPECT_EQ(pagesOf(l)[0], c.lines) << c.name;
    for (const PlacedGlyph& g : l.Pages[0].Glyphs) {
      if (c.width >= 7) {
        EXPECT_LE(g.X + widths()[g.Glyph], c.width) << c.name;
      }
    }
  }
}

TEST(gui_TextLayout, LinesAreCutIntoPagesThatEachStartAtTheTop) {
  const TextLayout l = layout("A B C D E F G", 5, 3);
  EXPECT_EQ(pagesOf(l), (std::vector<std::vector<std::string>>{{"A", "B", "C"}, {"D", "E", "F"}, {"G"}}));
  EXPECT_EQ(l.Pages[1].Glyphs.front().Y, 0);
  EXPECT_EQ(l.Pages[1].Glyphs.back().Y, 2 * fileio::kFontLineStep);
  EXPECT_EQ(l.GlyphCount(), 7u);
  // Exactly a page's worth of lines makes one page.
  EXPECT_EQ(layout("A B C", 5, 3).Pages.size(), 1u);
}

TEST(gui_TextLayout, TextEndsAtFEAndBytesWithoutAGlyphAreSkipped) {
  // 0xF3 is drawn as the table's '?'; 0x80 has no glyph; nothing after 0xFE counts.
  const std::vector<uint8_t> text = {0x1D, 0xF3, 0x80, 0x1E, 0xFE, 0x1F};
  const TextLayout l = LayoutText(text, widths(), {100, 5});
  EXPECT_EQ(pagesOf(l), (std::vector<std::vector<std::string>>{{"A?B"}}));
  // An empty text is one empty page, so a box opened with it has something to close.
  const TextLayout empty = LayoutText(std::vector<uint8_t>{}, widths(), {100, 5});
  ASSERT_EQ(empty.Pages.size(), 1u);
  EXPECT_TRUE(empty.Pages[0].Glyphs.empty());
}

}  // namespace
}  // namespace dh::gui

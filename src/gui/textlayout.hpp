#pragma once
// Where each glyph of a message goes in a box of text, before anything is drawn: word wrap at
// spaces, the 0xFC line break, and pages of a fixed number of lines. Pure arithmetic on glyph
// widths, so the message box and the inventory page lay text out the same way.
//
//   gui::TextLayout layout = gui::LayoutText(bytes, sheet.Widths, {.Width = 288, .LinesPerPage = 5});
//   for (const gui::TextPage& page : layout.Pages) ... render::DrawText(image, page, sheet, ...)
//
// A line is as wide as its glyphs plus kFontSpacing between neighbours. A word that does not fit
// on the rest of a line starts the next one; a word wider than a whole line is cut where the line
// is full. The spaces where a line is wrapped are dropped; spaces inside a line are kept. The text
// ends at its first 0xFE; bytes with no glyph (other than 0xF3, drawn as '?') are skipped.
#include <cstdint>
#include <span>
#include <vector>

#include "fileio/fontsheet.hpp"

namespace dh::gui {

struct PlacedGlyph {
  uint8_t Glyph = 0;  // the font sheet cell, 0x00-0x5F
  int X = 0;          // left edge, from the left of the text area
  int Y = 0;          // top edge, from the top of the page (line index x kFontLineStep)
  friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

struct TextPage {
  std::vector<PlacedGlyph> Glyphs;  // in reading order
  int Lines = 0;                    // lines the page holds (some may be empty)
};

struct TextBox {
  int Width = 0;         // pixels a line may take
  int LinesPerPage = 0;  // 0 or less: one page of every line
};

struct TextLayout {
  std::vector<TextPage> Pages;  // at least one (empty for an empty text)
  size_t GlyphCount() const;
};

TextLayout LayoutText(std::span<const uint8_t> text, const fileio::GlyphWidths& widths, TextBox box);

}  // namespace dh::gui

#pragma once
// The game's text font: the forge's own pixel font, drawn from the glyph rows in font.cpp, as the
// sheet data/Common/DATP/font.tim. The sheet is a 4-bit TIM of 16 x 6 cells of 8 x 10 pixels laid
// out like the message character table (the cell at row r, column c draws character code
// (r << 4) | c). Palette entry 0 is transparent, 1 the ink, 2 a dark shadow one pixel down and to
// the right of the ink, so that text stays readable over any picture. A glyph's width is its
// rightmost non-transparent column + 1 (shadow included); a cell without ink is a 4-pixel space.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tim_writer.hpp"

namespace dh::forge {

inline constexpr int kFontCellWidth = 8;
inline constexpr int kFontCellHeight = 10;
inline constexpr int kFontColumns = 16;
inline constexpr int kFontRows = 6;
inline constexpr uint8_t kFontInk = 1;
inline constexpr uint8_t kFontShadow = 2;

// The sheet as palette indices (128 x 60) with its palette.
TIMIndexed BuildFontSheet();

// The TIM file bytes of the sheet.
std::vector<uint8_t> WriteFontSheet();

// The character a code of the table stands for; 0 for the codes with no character of their own.
char FontCharacter(int code);

}  // namespace dh::forge

namespace dh::forge {

// Width in pixels of the glyph of a character code, as the engine measures it from the sheet.
int FontGlyphWidth(const TIMIndexed& sheet, int code);

// Lines that text (in the message characters, '\n' a forced break) takes when wrapped at spaces
// into a box `width` pixels wide with the sheet's glyphs and one pixel between glyphs. The
// forge checks with it that every message fits the game's message box.
int FontTextLines(const TIMIndexed& sheet, const std::string& text, int width);

// The text area of the game's message box: 304 - 2 x 8 pixels wide, at most five lines a page.
inline constexpr int kMessageBoxTextWidth = 288;

}  // namespace dh::forge

#pragma once
// The font sheet: one 8 x 10 cell per byte of the character table, 16 cells to a row, 6 rows
// (the cell at row r, column c draws byte (r << 4) | c), in a 4-bit TIM of 128 x 60 pixels.
// A pixel of colour 0 is empty, any other colour is ink (the sheet may use a second colour as a
// shadow or outline). A glyph is as wide as its rightmost inked column + 1; a cell without ink
// (the space) is kFontBlankWidth wide. Text puts kFontSpacing pixels between glyphs and starts a
// line every kFontLineStep pixels.
//
//   auto sheet = fileio::LoadFontSheet(root + fileio::datatree::kFontSheet);
//   if (!sheet) -> no text is drawn; sheet.error().Describe() says why
//   gui::LayoutText(bytes, sheet->Widths, ...)  and  render::DrawText(..., *sheet, ...)
#include <array>
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "fileio/source.hpp"
#include "fileio/tim.hpp"

namespace dh::fileio {

inline constexpr int kFontColumns = 16;
inline constexpr int kFontRows = 6;
inline constexpr int kFontGlyphs = kFontColumns * kFontRows;  // bytes 0x00-0x5F
inline constexpr int kFontCellWidth = 8;
inline constexpr int kFontCellHeight = 10;
inline constexpr int kFontSheetWidth = kFontColumns * kFontCellWidth;    // 128
inline constexpr int kFontSheetHeight = kFontRows * kFontCellHeight;    // 60
inline constexpr int kFontBlankWidth = 4;
inline constexpr int kFontSpacing = 1;
inline constexpr int kFontLineHeight = kFontCellHeight;
inline constexpr int kFontLineStep = kFontLineHeight + 1;

// Glyph widths by byte, what text layout needs.
using GlyphWidths = std::array<uint8_t, kFontGlyphs>;

struct FontSheet {
  // Per glyph, its cell's pixels row by row as the sheet's raw 16-bit colours; 0 is no ink.
  std::array<std::array<uint16_t, kFontCellWidth * kFontCellHeight>, kFontGlyphs> Cells{};
  GlyphWidths Widths{};

  // The raw colour of a glyph's pixel (0 outside the cell or for a byte with no glyph).
  uint16_t Pixel(uint8_t glyph, int x, int y) const;
};

// From a decoded sheet; a picture that is not 128 x 60 is an error value.
base::Result<FontSheet> NewFontSheet(const TIMOutput& tim);

// Reads a sheet from offset 0 of source. Anything but a 4-bit TIM with one 16-colour palette of
// the sheet's size is an error value, checked before the TIM reader sees it (that reader ends the
// program on a depth it does not know, which an optional file must not do).
base::Result<FontSheet> LoadFontSheetStream(const Window& source, int64_t length);
// The same from a file; errors name it.
base::Result<FontSheet> LoadFontSheet(const std::string& path);

}  // namespace dh::fileio

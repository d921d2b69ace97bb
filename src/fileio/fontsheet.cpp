/*
 * Cuts a decoded 128 x 60 picture into 96 fixed cells and measures how wide the ink of each glyph
 * is. LoadFontSheet opens the file and passes a window over all of it to LoadFontSheetStream,
 * which checks the TIM header before decoding and hands the picture to NewFontSheet. Errors gain
 * the path only in LoadFontSheet, so the other two also serve data that has no file name.
 */
#include "fileio/fontsheet.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fileio/streamreader.hpp"

namespace dh::fileio {

uint16_t FontSheet::Pixel(uint8_t glyph, int x, int y) const {
  if (glyph >= kFontGlyphs || x < 0 || y < 0 || x >= kFontCellWidth || y >= kFontCellHeight) return 0;
  return Cells[glyph][static_cast<size_t>(y * kFontCellWidth + x)];
}

base::Result<FontSheet> NewFontSheet(const TIMOutput& tim) {
  // The cell loop below indexes PixelData unchecked, so the real row count and row lengths must
  // match too, not just the stated ImageWidth and ImageHeight.
  const bool rowsFit = tim.PixelData.size() == static_cast<size_t>(kFontSheetHeight) &&
                       std::all_of(tim.PixelData.begin(), tim.PixelData.end(),
                                   [](const auto& row) { return row.size() == static_cast<size_t>(kFontSheetWidth); });
  if (tim.ImageWidth != kFontSheetWidth || tim.ImageHeight != kFontSheetHeight || !rowsFit) {
    return base::Error(fmt::format("font sheet is {} x {} pixels, not {} x {}", tim.ImageWidth, tim.ImageHeight,
                                   kFontSheetWidth, kFontSheetHeight));
  }
  FontSheet sheet;
  for (int glyph = 0; glyph < kFontGlyphs; ++glyph) {
    // Glyph 0x21 is 33: column 1, row 2, so its cell starts at x 8, y 20.
    const int left = (glyph % kFontColumns) * kFontCellWidth;
    const int top = (glyph / kFontColumns) * kFontCellHeight;
    int width = 0;
    auto& cell = sheet.Cells[static_cast<size_t>(glyph)];
    for (int y = 0; y < kFontCellHeight; ++y) {
      for (int x = 0; x < kFontCellWidth; ++x) {
        const uint16_t colour = tim.PixelData[static_cast<size_t>(top + y)][static_cast<size_t>(left + x)];
        cell[static_cast<size_t>(y * kFontCellWidth + x)] = colour;
        // Ink at x 2 and x 5 gives width 6: empty columns on the left count as part of the glyph.
        if (colour != 0) width = std::max(width, x + 1);
      }
    }
    sheet.Widths[static_cast<size_t>(glyph)] = static_cast<uint8_t>(width == 0 ? kFontBlankWidth : width);
  }
  return sheet;
}

base::Result<FontSheet> LoadFontSheetStream(const Window& source, int64_t length) {
  StreamReader reader(source.Sub(0, length));
  TIMHeader header;
  DH_TRY(reader.ReadData(header));
  if (header.Magic != kTIMMagic) return base::Error("font sheet is not a TIM picture");
  if (header.BPP != kTIMBPP4 || header.NumColors != 16 || header.NumCluts != 1) {
    return base::Error(fmt::format("font sheet must be a 4-bit TIM with one 16-colour palette (it has depth {}, {} "
                                   "colours, {} palettes)",
                                   header.BPP, header.NumColors, header.NumCluts));
  }
  auto tim = LoadTIMStream(source, length);
  if (!tim) return tim.error();
  return NewFontSheet(*tim);
}

base::Result<FontSheet> LoadFontSheet(const std::string& path) {
  auto file = FileSource::Open(path);
  if (!file) return file.error().In(path);
  auto sheet = LoadFontSheetStream(Window(*file, 0, (*file)->Size()), (*file)->Size());
  if (!sheet) return sheet.error().In(path);
  return sheet;
}

}  // namespace dh::fileio

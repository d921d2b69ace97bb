#pragma once
// TIM writing: palette-indexed 4- and 8-bit images with one or more palettes, each palette
// colouring one vertical strip of the image exactly as the engine's reader assigns them.
#include <cstdint>
#include <span>
#include <vector>

namespace dh::forge {

// A picture of raw 16-bit game pixels (bits 0-4 red, 5-9 green, 10-14 blue, bit 15 the top
// bit), row-major. The value 0 is the transparent pixel.
struct Picture16 {
  int Width = 0;
  int Height = 0;
  std::vector<uint16_t> Pixels;
  uint16_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// RGBA (8 bits a channel) to a raw pixel: channels keep their top 5 bits; a pixel with alpha
// below 128 becomes 0 (transparent); an opaque pixel whose colour bits are all 0 gets the top
// bit (0x8000) so that black stays visible instead of turning into the transparent value.
uint16_t RGBAToRaw16(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
Picture16 PictureFromRGBA(std::span<const uint8_t> rgba, int width, int height);

// An already indexed image: the exact content of a TIM file.
struct TIMIndexed {
  int BitsPerPixel = 8;  // 4 or 8
  int Width = 0;         // pixels; a multiple of 4 (4-bit) or 2 (8-bit)
  int Height = 0;
  // One palette per strip, each with up to 16 (4-bit) or 256 (8-bit) colours; missing entries
  // are written as 0.
  std::vector<std::vector<uint16_t>> Palettes;
  std::vector<uint8_t> Indices;  // Width x Height palette indices, row-major
  uint16_t PaletteOriginX = 0, PaletteOriginY = 0, ImageOriginX = 0, ImageOriginY = 0;
};

// Index of the palette (strip) that the reader applies to a pixel column.
int TIMStripOfColumn(int bitsPerPixel, int width, int numPalettes, int column);

// File bytes of an indexed image. Sizes the reader cannot represent end the program.
std::vector<uint8_t> EncodeTIM(const TIMIndexed& image);

// Builds the palettes of a picture: every strip gets its own palette of its own colours, reduced
// by median cut when it has more colours than the palette holds (the transparent value 0 always
// keeps an exact entry of its own); each pixel is mapped to its nearest palette colour.
TIMIndexed QuantiseTIM(const Picture16& picture, int bitsPerPixel, int numPalettes);

// QuantiseTIM then EncodeTIM.
std::vector<uint8_t> WriteTIM(const Picture16& picture, int bitsPerPixel = 8, int numPalettes = 1);

}  // namespace dh::forge

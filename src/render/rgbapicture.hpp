#pragma once
// The picture the menu pages, the message box overlay and the save screen are composed on, pixel
// by pixel: 8-bit RGBA inside a bounds rectangle.
//
// Pictures come in as the game's 16-bit pixels (bits 0-4 red, 5-9 green, 10-14 blue, bit 15 the
// alpha bit) and are expanded once, with base::Channel8 (c * 8), so that composition (copies,
// brightness with the floor taken) works on those values. What the screen shows is made from the
// composed picture in one step (GetTextureBytes): each channel stepped down to 5 bits and expanded
// again as OpenGL expands it (base::Channel8FullRange).
//
// Pure C++: nothing here touches OpenGL, so composition is testable without a display.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dh::render {

struct RGBA {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 0;
  friend bool operator==(const RGBA&, const RGBA&) = default;
};

// Source rectangle of a copy: columns MinX..MaxX-1 and rows MinY..MaxY-1 (maximum exclusive).
// For fills only its size matters.
struct Rect {
  int MinX = 0;
  int MinY = 0;
  int MaxX = 0;
  int MaxY = 0;
};

// An 8-bit RGBA picture with a bounds rectangle (maximum exclusive). Reads outside the bounds
// give transparent black and writes outside are dropped, so callers may place pieces partly off
// the picture without checking.
struct RGBAPicture {
  int MinX = 0;
  int MinY = 0;
  int MaxX = 0;
  int MaxY = 0;
  std::vector<uint8_t> Pix;  // R, G, B, A per pixel, rows top to bottom

  int GetWidth() const { return MaxX - MinX; }
  int GetHeight() const { return MaxY - MinY; }
  bool Contains(int x, int y) const { return x >= MinX && x < MaxX && y >= MinY && y < MaxY; }
  RGBA At(int x, int y) const;
  void Set(int x, int y, RGBA c);
  // Byte offset of an in-bounds pixel.
  size_t offset(int x, int y) const {
    return (static_cast<size_t>(y - MinY) * static_cast<size_t>(MaxX - MinX) + static_cast<size_t>(x - MinX)) * 4;
  }

  // Every pixel becomes transparent black.
  void Clear();
  // Copies the source block with its top-left corner at (dstX, dstY). Source pixels with alpha 0
  // are skipped (they let what is underneath show); every other pixel overwrites, no blending.
  void WriteSubImage(int dstX, int dstY, const RGBAPicture& src, Rect srcRect);
  // As WriteSubImage with each colour channel scaled by the factor (floor taken); alpha copied.
  // Factors are meant to be within 0..1; a result above 255 is held at 255.
  void WriteSubImageUniformBrightness(int dstX, int dstY, const RGBAPicture& src, Rect srcRect, double factor);
  void WriteSubImageVariableBrightness(int dstX, int dstY, const RGBAPicture& src, Rect srcRect, double red,
                                       double green, double blue);
  // Sets a block the size of `rect` with its top-left corner at (dstX, dstY) to one colour.
  void FillPixels(int dstX, int dstY, Rect rect, RGBA colour);
  // Over the block at (dstX, dstY): colour stays, alpha comes from the mask at the source position.
  void ApplyMask(int dstX, int dstY, const RGBAPicture& mask, Rect srcRect);
  // Width x height of the game's 16-bit pixels (convertRGBAToA1B5G5R5 of each), row-major.
  std::vector<uint16_t> GetPixels16() const;
  void GetPixels16(std::vector<uint16_t>& out) const;
  // What a texture of the picture holds, four bytes a pixel, row-major, into `rgba` (resized):
  // exactly what expanding GetPixels16's words for the texture gives (render/texture.hpp), made
  // in one step. A channel keeps its top five bits, shown over the full range; alpha is 255 for
  // alpha 255, else 0.
  void GetTextureBytes(std::vector<uint8_t>& rgba) const;
};

// A transparent black picture with bounds (x, y) to (x + width, y + height); a negative size
// puts the corners the other way round.
RGBAPicture NewRGBAPicture(int x, int y, int width, int height);

// Decoded 16-bit pixel rows make a picture whose width is the first row's length. An empty picture
// or a row shorter than the first ends the program naming `what` (the file the rows came from).
void CheckPixelRows(const std::vector<std::vector<uint16_t>>& rows, const char* what);
// Picture from decoded 16-bit pixel rows, checked as above.
RGBAPicture ConvertPixelsToRGBAPicture(const std::vector<std::vector<uint16_t>>& rows, const char* what = "image");

// 0 is the only transparent value; any other is opaque, the top bit ignored.
RGBA convert16BitColor(uint16_t value);
// Channels to 5 bits; the alpha bit is set only for A = 255.
uint16_t convertRGBAToA1B5G5R5(RGBA colour);

}  // namespace dh::render

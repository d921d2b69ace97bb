#pragma once
// In-memory pictures the menus and camera masks are composed on, pixel by pixel, plus the two
// colour conversions between the game's 16-bit pixels and 8-bit RGBA.
//
// The game's 16-bit pixel: bits 0-4 red, 5-9 green, 10-14 blue, bit 15 the alpha bit. The same
// word layout is what textures are uploaded in, so GetPixelsForRendering feeds OpenGL directly.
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
struct RGBAImage {
  int MinX = 0;
  int MinY = 0;
  int MaxX = 0;
  int MaxY = 0;
  std::vector<uint8_t> Pix;  // R, G, B, A per pixel, rows top to bottom

  bool Contains(int x, int y) const { return x >= MinX && x < MaxX && y >= MinY && y < MaxY; }
  RGBA At(int x, int y) const;
  void Set(int x, int y, RGBA c);
  // Byte offset of an in-bounds pixel.
  size_t offset(int x, int y) const {
    return (static_cast<size_t>(y - MinY) * static_cast<size_t>(MaxX - MinX) + static_cast<size_t>(x - MinX)) * 4;
  }
};

struct Image16Bit {
  RGBAImage imageData;

  int GetWidth() const { return imageData.MaxX - imageData.MinX; }
  int GetHeight() const { return imageData.MaxY - imageData.MinY; }
  RGBA At(int x, int y) const { return imageData.At(x, y); }

  // Every pixel becomes transparent black.
  void Clear();
  // Copies the source block with its top-left corner at (dstX, dstY). Source pixels with alpha 0
  // are skipped (they let what is underneath show); every other pixel overwrites, no blending.
  void WriteSubImage(int dstX, int dstY, const Image16Bit& src, Rect srcRect);
  // As WriteSubImage with each colour channel scaled by the factor (floor taken); alpha copied.
  // Factors are meant to be within 0..1; a result above 255 is held at 255.
  void WriteSubImageUniformBrightness(int dstX, int dstY, const Image16Bit& src, Rect srcRect, double factor);
  void WriteSubImageVariableBrightness(int dstX, int dstY, const Image16Bit& src, Rect srcRect, double red,
                                       double green, double blue);
  // Sets a block the size of `rect` with its top-left corner at (dstX, dstY) to one colour.
  void FillPixels(int dstX, int dstY, Rect rect, RGBA colour);
  // Over the block at (dstX, dstY): colour stays, alpha comes from the mask at the source position.
  void ApplyMask(int dstX, int dstY, const Image16Bit& mask, Rect srcRect);
  // Width x height 16-bit pixels, row-major, ready for a texture upload.
  std::vector<uint16_t> GetPixelsForRendering() const;
  void GetPixelsForRendering(std::vector<uint16_t>& out) const;
};

// A transparent black picture with bounds (x, y) to (x + width, y + height); a negative size
// puts the corners the other way round.
Image16Bit NewImage16Bit(int x, int y, int width, int height);

// Decoded 16-bit pixel rows make a picture whose width is the first row's length. An empty picture
// or a row shorter than the first ends the program naming `what` (the file the rows came from).
void CheckPixelRows(const std::vector<std::vector<uint16_t>>& rows, const char* what);
// Picture from decoded 16-bit pixel rows, checked as above.
Image16Bit ConvertPixelsToImage16Bit(const std::vector<std::vector<uint16_t>>& rows, const char* what = "image");

// 0 is the only transparent value; any other is opaque, the top bit ignored.
RGBA convert16BitColor(uint16_t value);
// Channels to 5 bits; the alpha bit is set only for A = 255.
uint16_t convertRGBAToA1B5G5R5(RGBA colour);

}  // namespace dh::render

#pragma once
// The save's picture: the game's frame shrunk to kThumbnailWidth x kThumbnailHeight by averaging
// every source pixel that falls in each thumbnail pixel (a box filter), on the CPU.
//
//   // after drawing the frame, before the menu covers it:
//   std::vector<uint8_t> rgba(w * h * 4);
//   glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
//   game.Picture = save::ThumbnailFromRGBA(rgba, w, h, save::RowOrder::BottomUp);
//
// Any source size works; one smaller than the thumbnail is stretched (each thumbnail pixel then
// takes the nearest source pixel).
#include <cstdint>
#include <span>

#include "save/savegame.hpp"

namespace dh::save {

enum class RowOrder {
  TopDown,   // first row is the top of the picture (the engine's pictures)
  BottomUp,  // first row is the bottom (what glReadPixels returns)
};

// From 8-bit RGBA, 4 bytes a pixel, width * height pixels. Alpha is ignored: the frame is opaque.
// An empty thumbnail when the sizes do not match the bytes or are not positive.
Thumbnail ThumbnailFromRGBA(std::span<const uint8_t> rgba, int width, int height, RowOrder order = RowOrder::TopDown);

// From the engine's 16-bit pixels (the 320 x 240 composed picture), rows top to bottom.
Thumbnail ThumbnailFrom16Bit(std::span<const uint16_t> pixels, int width, int height);

// The game's 16-bit pixel for an opaque colour (the top five bits of each channel), and back to
// 8-bit channels with the game's rule, base::Channel8 (c * 8), as the menu pages are composed. A
// frame read back from the screen holds base::Channel8FullRange's values instead; either way the
// top five bits are the pixel's own, so a thumbnail of a plain colour keeps that colour.
uint16_t ThumbnailPixel(uint8_t r, uint8_t g, uint8_t b);
void ThumbnailPixelRGB(uint16_t pixel, uint8_t& r, uint8_t& g, uint8_t& b);

}  // namespace dh::save

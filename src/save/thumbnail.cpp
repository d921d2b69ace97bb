/*
 * Averages a frame down to the fixed thumbnail size in whole-number arithmetic. The two frame
 * entry points check their buffer against width and height, then hand shrink a reader that turns a
 * pixel position into three 8-bit channels, so one filter serves both pixel formats. shrink gets
 * the source rows and columns under each output pixel from span_of and packs the average with
 * ThumbnailPixel.
 */
#include "save/thumbnail.hpp"

#include <algorithm>
#include <vector>

#include "base/colour15.hpp"

namespace dh::save {

namespace {

// Source pixels [begin, end) along one axis that thumbnail pixel i covers; never empty.
void span_of(int i, int source, int target, int& begin, int& end) {
  // The product is taken in 64 bits so a large source cannot overflow it. One span ends where the
  // next begins: 10 source pixels over 4 targets give [0,2), [2,5), [5,7), [7,10).
  begin = static_cast<int>(static_cast<int64_t>(i) * source / target);
  end = static_cast<int>(static_cast<int64_t>(i + 1) * source / target);
  // Stretching repeats pixels: with 2 source pixels over 4 targets, i = 0 gives [0,0), widened
  // here to [0,1).
  if (end <= begin) end = std::min(begin + 1, source);
}

// Box filter over any source, given how to read one source pixel's 8-bit channels.
template <class Get>
Thumbnail shrink(int width, int height, Get get) {
  Thumbnail t;
  t.Width = kThumbnailWidth;
  t.Height = kThumbnailHeight;
  t.Pixels.resize(static_cast<size_t>(kThumbnailWidth) * kThumbnailHeight);
  for (int ty = 0; ty < kThumbnailHeight; ++ty) {
    int y0, y1;
    span_of(ty, height, kThumbnailHeight, y0, y1);
    for (int tx = 0; tx < kThumbnailWidth; ++tx) {
      int x0, x1;
      span_of(tx, width, kThumbnailWidth, x0, x1);
      uint64_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          uint8_t c[3];
          get(x, y, c);
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
        }
      }
      // At least 1 because spans are never empty, so mean never divides by zero. Channel values 7
      // and 8 give (15 + 1) / 2 = 8.
      const uint64_t n = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
      // Rounded to the nearest 8-bit value before the step down to 5 bits.
      auto mean = [&](int k) { return static_cast<uint8_t>((sum[k] + n / 2) / n); };
      t.Pixels[static_cast<size_t>(ty) * kThumbnailWidth + tx] = ThumbnailPixel(mean(0), mean(1), mean(2));
    }
  }
  return t;
}

}  // namespace

uint16_t ThumbnailPixel(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(base::kColour15AlphaBit | base::PackColour15(r, g, b));
}

void ThumbnailPixelRGB(uint16_t pixel, uint8_t& r, uint8_t& g, uint8_t& b) {
  const base::Rgb8 c = base::UnpackColour15(pixel);
  r = c.R;
  g = c.G;
  b = c.B;
}

Thumbnail ThumbnailFromRGBA(std::span<const uint8_t> rgba, int width, int height, RowOrder order) {
  // The reader below indexes without checks and relies on this exact size. Signs are tested first,
  // since a negative size would turn huge as size_t.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return {};
  }
  return shrink(width, height, [&](int x, int y, uint8_t* c) {
    // shrink counts rows from the top, so for a 240-row bottom-up frame y = 0 reads row 239.
    const int row = order == RowOrder::BottomUp ? height - 1 - y : y;
    const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    c[0] = rgba[at];
    c[1] = rgba[at + 1];
    c[2] = rgba[at + 2];
  });
}

Thumbnail ThumbnailFrom16Bit(std::span<const uint16_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return {};
  }
  return shrink(width, height, [&](int x, int y, uint8_t* c) {
    ThumbnailPixelRGB(pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)], c[0], c[1],
                      c[2]);
  });
}

}  // namespace dh::save

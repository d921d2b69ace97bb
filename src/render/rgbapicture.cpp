/*
 * Composes pictures in memory as 8-bit RGBA bytes and converts them from and to 16-bit pixels.
 * Decoded rows enter through ConvertPixelsToRGBAPicture. The block operations then clip once with
 * clipCopy and walk raw byte pointers in the destination, so they depend on the clipped span and
 * on Pix holding exactly width x height x 4 bytes. Results leave through GetPixels16 or
 * GetTextureBytes, which do not change the picture.
 */
#include "render/rgbapicture.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/colour15.hpp"
#include "base/log.hpp"

namespace dh::render {

// ApplyMask relies on the zero alpha returned for positions outside the bounds.
RGBA RGBAPicture::At(int x, int y) const {
  if (!Contains(x, y)) return {};
  const uint8_t* p = Pix.data() + offset(x, y);
  return {p[0], p[1], p[2], p[3]};
}

void RGBAPicture::Set(int x, int y, RGBA c) {
  if (!Contains(x, y)) return;
  uint8_t* p = Pix.data() + offset(x, y);
  p[0] = c.R;
  p[1] = c.G;
  p[2] = c.B;
  p[3] = c.A;
}

RGBAPicture NewRGBAPicture(int x, int y, int width, int height) {
  RGBAPicture image;
  // A negative width swaps the corners: x = 10 with width = -4 gives MinX 6 and MaxX 10, so
  // GetWidth is never negative here.
  image.MinX = std::min(x, x + width);
  image.MaxX = std::max(x, x + width);
  image.MinY = std::min(y, y + height);
  image.MaxY = std::max(y, y + height);
  // The casts come before the multiplication so that the product is computed in size_t, not int.
  // Filling with 0 makes every pixel transparent black.
  image.Pix.assign(static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight()) * 4, 0);
  return image;
}

RGBA convert16BitColor(uint16_t value) {
  // The whole word is tested, not its colour bits: 0x8000 is not 0 and so becomes opaque black.
  if (value == 0) return {0, 0, 0, 0};
  const base::Rgb8 c = base::UnpackColour15(value);
  return {c.R, c.G, c.B, 255};
}

uint16_t convertRGBAToA1B5G5R5(RGBA c) {
  // Alpha 254 already leaves the bit clear, but the colour bits are still written. Such a word
  // with any colour left in it would come back from convert16BitColor as opaque.
  const uint16_t alpha = c.A == 255 ? base::kColour15AlphaBit : 0;
  return static_cast<uint16_t>(alpha | base::PackColour15(c.R, c.G, c.B));
}

void CheckPixelRows(const std::vector<std::vector<uint16_t>>& rows, const char* what) {
  if (rows.empty() || rows[0].empty()) base::Fatalf("{}: picture has no pixels", what);
  for (size_t y = 0; y < rows.size(); ++y) {
    // Only shorter rows are refused. A longer row passes, and the conversion reads just its first
    // rows[0].size() pixels.
    if (rows[y].size() < rows[0].size()) {
      base::Fatalf("{}: pixel row {} is {} pixels, shorter than the first row's {}", what, y, rows[y].size(),
                   rows[0].size());
    }
  }
}

RGBAPicture ConvertPixelsToRGBAPicture(const std::vector<std::vector<uint16_t>>& rows, const char* what) {
  CheckPixelRows(rows, what);
  const int width = static_cast<int>(rows[0].size());
  const int height = static_cast<int>(rows.size());
  RGBAPicture image = NewRGBAPicture(0, 0, width, height);
  // One running pointer is enough: rows follow each other without padding, and the loops visit
  // pixels in storage order.
  uint8_t* out = image.Pix.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const RGBA c = convert16BitColor(rows[y][x]);
      out[0] = c.R;
      out[1] = c.G;
      out[2] = c.B;
      out[3] = c.A;
      out += 4;
    }
  }
  return image;
}

void RGBAPicture::Clear() { std::fill(Pix.begin(), Pix.end(), uint8_t{0}); }

namespace {

// The part of a copy that both reads inside the source and lands inside the destination. Pixels
// outside either read as transparent or are dropped, so leaving them out changes nothing.
struct CopySpan {
  int firstCol = 0, lastCol = 0;  // block columns [first, last)
  int firstRow = 0, lastRow = 0;  // block rows [first, last)
  bool empty() const { return firstCol >= lastCol || firstRow >= lastRow; }
};

// Narrows the block on each side until every remaining offset is valid, and returns offsets
// relative to the block, so one span serves both pictures. A null `src` means that only the
// destination limits the block, as fills and masks need.
CopySpan clipCopy(const RGBAPicture& dst, int dstX, int dstY, const RGBAPicture* src, Rect r) {
  // Block offsets j, i with 0 <= j < w: destination dstX + j, source r.MinX + j.
  // 64-bit arithmetic so that extreme coordinates cannot overflow.
  int64_t lo = 0, hi = static_cast<int64_t>(r.MaxX) - r.MinX;
  // With destination columns 0..319, a 16-wide block at dstX = -5 gets lo = 5 and loses its first
  // five columns; at dstX = 310 it gets hi = 10 and loses its last six.
  lo = std::max<int64_t>(lo, static_cast<int64_t>(dst.MinX) - dstX);
  hi = std::min<int64_t>(hi, static_cast<int64_t>(dst.MaxX) - dstX);
  int64_t top = 0, bottom = static_cast<int64_t>(r.MaxY) - r.MinY;
  top = std::max<int64_t>(top, static_cast<int64_t>(dst.MinY) - dstY);
  bottom = std::min<int64_t>(bottom, static_cast<int64_t>(dst.MaxY) - dstY);
  if (src != nullptr) {
    lo = std::max<int64_t>(lo, static_cast<int64_t>(src->MinX) - r.MinX);
    hi = std::min<int64_t>(hi, static_cast<int64_t>(src->MaxX) - r.MinX);
    top = std::max<int64_t>(top, static_cast<int64_t>(src->MinY) - r.MinY);
    bottom = std::min<int64_t>(bottom, static_cast<int64_t>(src->MaxY) - r.MinY);
  }
  CopySpan s;
  // Also catches a rectangle whose maximum lies below its minimum, because hi or bottom is then
  // negative. The default span returned here counts as empty.
  if (lo >= hi || top >= bottom) return s;
  s.firstCol = static_cast<int>(lo);
  s.lastCol = static_cast<int>(hi);
  s.firstRow = static_cast<int>(top);
  s.lastRow = static_cast<int>(bottom);
  return s;
}

// The range tests come before the cast because converting a double that does not fit in uint8_t is
// undefined. 101 * 0.5 = 50.5 gives 50, and 200 * 1.5 = 300 gives 255.
uint8_t scaleChannel(uint8_t v, double factor) {
  const double scaled = std::floor(static_cast<double>(v) * factor);
  if (scaled <= 0) return 0;
  if (scaled >= 255) return 255;
  return static_cast<uint8_t>(scaled);
}

// Shared loop of the three copies; `write` receives destination and source pixel pointers.
template <typename Write>
void copyBlock(RGBAPicture& dst, int dstX, int dstY, const RGBAPicture& src, Rect r, Write write) {
  const CopySpan s = clipCopy(dst, dstX, dstY, &src, r);
  // Has to come before the pointers are formed: offset() is valid only for pixels inside the
  // bounds.
  if (s.empty()) return;
  for (int i = s.firstRow; i < s.lastRow; ++i) {
    // Both pointers are recomputed for each row, since the block is usually narrower than the
    // pictures and the two pictures may differ in width.
    uint8_t* d = dst.Pix.data() + dst.offset(dstX + s.firstCol, dstY + i);
    const uint8_t* p = src.Pix.data() + src.offset(r.MinX + s.firstCol, r.MinY + i);
    for (int j = s.firstCol; j < s.lastCol; ++j, d += 4, p += 4) {
      // Transparent source pixels are filtered here, so the writers need no alpha test of their
      // own; both pointers still advance past a skipped pixel.
      if (p[3] != 0) write(d, p);
    }
  }
}

}  // namespace

void RGBAPicture::WriteSubImage(int dstX, int dstY, const RGBAPicture& src, Rect srcRect) {
  if (&src == this) {
    // Copying within one picture could read pixels the copy already wrote.
    const RGBAPicture copy = src;
    // The copy has another address than this picture, so the second call takes the normal path and
    // the recursion stops there.
    WriteSubImage(dstX, dstY, copy, srcRect);
    return;
  }
  copyBlock(*this, dstX, dstY, src, srcRect, [](uint8_t* d, const uint8_t* p) {
    d[0] = p[0];
    d[1] = p[1];
    d[2] = p[2];
    d[3] = p[3];
  });
}

void RGBAPicture::WriteSubImageUniformBrightness(int dstX, int dstY, const RGBAPicture& src, Rect srcRect,
                                                double factor) {
  WriteSubImageVariableBrightness(dstX, dstY, src, srcRect, factor, factor, factor);
}

void RGBAPicture::WriteSubImageVariableBrightness(int dstX, int dstY, const RGBAPicture& src, Rect srcRect, double red,
                                                 double green, double blue) {
  if (&src == this) {
    // The same precaution as in WriteSubImage; it duplicates the whole picture, however small
    // srcRect is.
    const RGBAPicture copy = src;
    WriteSubImageVariableBrightness(dstX, dstY, copy, srcRect, red, green, blue);
    return;
  }
  // Each channel has only 256 possible inputs: a lookup per channel keeps the floor exact and
  // the loop cheap.
  uint8_t lut[3][256];
  const double factors[3] = {red, green, blue};
  // Row c of the table belongs to byte c of a pixel (red, green, blue). With a factor of 0.5,
  // entry 255 holds 127.
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) lut[c][v] = scaleChannel(static_cast<uint8_t>(v), factors[c]);
  }
  copyBlock(*this, dstX, dstY, src, srcRect, [&lut](uint8_t* d, const uint8_t* p) {
    d[0] = lut[0][p[0]];
    d[1] = lut[1][p[1]];
    d[2] = lut[2][p[2]];
    d[3] = p[3];
  });
}

// Unlike the copies, a fill has no alpha test: a colour with alpha 0 is written too and so erases
// the block.
void RGBAPicture::FillPixels(int dstX, int dstY, Rect rect, RGBA colour) {
  const CopySpan s = clipCopy(*this, dstX, dstY, nullptr, rect);
  if (s.empty()) return;
  for (int i = s.firstRow; i < s.lastRow; ++i) {
    uint8_t* d = Pix.data() + offset(dstX + s.firstCol, dstY + i);
    for (int j = s.firstCol; j < s.lastCol; ++j, d += 4) {
      d[0] = colour.R;
      d[1] = colour.G;
      d[2] = colour.B;
      d[3] = colour.A;
    }
  }
}

void RGBAPicture::ApplyMask(int dstX, int dstY, const RGBAPicture& mask, Rect srcRect) {
  if (&mask == this) {
    // The loop below overwrites alpha, the very byte it reads from the mask, so a picture masking
    // itself needs a snapshot.
    const RGBAPicture copy = mask;
    ApplyMask(dstX, dstY, copy, srcRect);
    return;
  }
  // Only the destination clips: a mask position outside the mask reads alpha 0.
  const CopySpan s = clipCopy(*this, dstX, dstY, nullptr, srcRect);
  if (s.empty()) return;
  for (int i = s.firstRow; i < s.lastRow; ++i) {
    uint8_t* d = Pix.data() + offset(dstX + s.firstCol, dstY + i);
    for (int j = s.firstCol; j < s.lastCol; ++j, d += 4) {
      // At() checks the mask's bounds for each pixel, which the unclipped source side requires.
      // Colour bytes stay even where alpha becomes 0.
      d[3] = mask.At(srcRect.MinX + j, srcRect.MinY + i).A;
    }
  }
}

void RGBAPicture::GetPixels16(std::vector<uint16_t>& out) const {
  const size_t count = static_cast<size_t>(GetWidth()) * static_cast<size_t>(GetHeight());
  // Resizing the caller's vector lets repeated calls reuse its storage; the overload that returns
  // a vector allocates a new one each time.
  out.resize(count);
  const uint8_t* p = Pix.data();
  for (size_t k = 0; k < count; ++k, p += 4) out[k] = convertRGBAToA1B5G5R5({p[0], p[1], p[2], p[3]});
}

std::vector<uint16_t> RGBAPicture::GetPixels16() const {
  std::vector<uint16_t> out;
  GetPixels16(out);
  return out;
}

void RGBAPicture::GetTextureBytes(std::vector<uint8_t>& rgba) const {
  // Down to five bits and up again over the full range, for each of the 256 values a channel holds.
  static constexpr auto kShown = [] {
    std::array<uint8_t, 256> table{};
    // Inputs that share their top five bits share one result: 248 to 255 all step down to 31 and
    // are shown as 255.
    for (unsigned v = 0; v < 256; ++v) table[v] = base::Channel8FullRange(base::Channel5(static_cast<uint8_t>(v)));
    return table;
  }();
  rgba.resize(Pix.size());
  uint8_t* out = rgba.data();
  // The loop ends only on exact equality, so the size of Pix must be a multiple of 4.
  for (const uint8_t* p = Pix.data(); p != Pix.data() + Pix.size(); p += 4, out += 4) {
    out[0] = kShown[p[0]];
    out[1] = kShown[p[1]];
    out[2] = kShown[p[2]];
    // Only full alpha sets the 16-bit pixel's alpha bit.
    out[3] = p[3] == 255 ? 255 : 0;
  }
}

}  // namespace dh::render

/*
 * Turns a picture of raw 16-bit pixels into the bytes of a palette-indexed TIM. QuantiseTIM
 * assigns each column to a strip with TIMStripOfColumn, builds one palette per strip and maps the
 * strip's pixels to indices; EncodeTIM checks that result and writes the header, palettes, image
 * header and pixels in that order. The value 0 means transparent throughout, so the colour
 * reduction keeps it apart and does not let another colour turn into it. Sizes or counts that do
 * not fit end the program through base::Fatalf, so a caller that wants an ordinary error has to
 * check them first.
 */
#include "formats/tim_writer.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "base/colour15.hpp"
#include "base/log.hpp"
#include "fileio/record.hpp"
#include "fileio/tim.hpp"

namespace dh::forge {
namespace {

int channel(uint16_t v, int c) { return (v >> (5 * c)) & 31; }

// Squared distance over the three 5-bit channels, at most 3 * 31 * 31 = 2883. A differing top bit
// adds 1, as much as one step in one channel: 0x001F against 0x801F gives 1.
int colourDistance(uint16_t a, uint16_t b) {
  int d = 0;
  for (int c = 0; c < 3; ++c) {
    int x = channel(a, c) - channel(b, c);
    d += x * x;
  }
  // Keep the top bit apart from the colour: an opaque pixel never maps onto its twin without it
  // unless nothing closer exists.
  if ((a & 0x8000) != (b & 0x8000)) d += 1;
  return d;
}

struct ColourCount {
  uint16_t colour;
  uint32_t count;
};

// Median cut over the 5-bit channels: repeatedly split the box with the widest weighted
// channel range at the weighted median of that channel; each box becomes its weighted mean.
std::vector<uint16_t> medianCut(std::vector<ColourCount> colours, size_t maxColours) {
  // A half-open range into `colours`. Splitting sorts inside one box's range, so the ranges of the
  // other boxes stay valid.
  struct Box {
    size_t begin, end;
  };
  // Returns the widest channel spread of the box and sets `axis` to that channel; on a tie the
  // lower channel wins. `best` starts at -1 so that a box whose colours share all channels still
  // sets an axis.
  auto range = [&](const Box& b, int& axis) {
    int best = -1;
    for (int c = 0; c < 3; ++c) {
      int lo = 31, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, channel(colours[i].colour, c));
        hi = std::max(hi, channel(colours[i].colour, c));
      }
      if (hi - lo > best) {
        best = hi - lo;
        axis = c;
      }
    }
    return best;
  };
  // `colours` must not be empty, since the averaging below divides by a box's weight. QuantiseTIM
  // calls this when a strip has more colours than the palette holds, which guarantees it.
  std::vector<Box> boxes{{0, colours.size()}};
  while (boxes.size() < maxColours) {
    size_t pick = boxes.size();
    int pickAxis = 0;
    uint64_t pickScore = 0;
    for (size_t k = 0; k < boxes.size(); ++k) {
      // A box of one colour cannot be split.
      if (boxes[k].end - boxes[k].begin < 2) continue;
      int axis = 0;
      int r = range(boxes[k], axis);
      uint64_t weight = 0;
      for (size_t i = boxes[k].begin; i < boxes[k].end; ++i) weight += colours[i].count;
      // The added ones keep the score above zero when the range is 0, as with two colours that
      // differ in the top bit alone. Range 10 with weight 99 scores 11 * 100 = 1100 and beats
      // range 20 with weight 49, which scores 21 * 50 = 1050.
      uint64_t score = static_cast<uint64_t>(r + 1) * (weight + 1);
      if (pick == boxes.size() || score > pickScore) {
        pick = k;
        pickAxis = axis;
        pickScore = score;
      }
    }
    // No box has two colours left, so the palette comes out smaller than maxColours.
    if (pick == boxes.size()) break;
    Box b = boxes[pick];
    std::sort(colours.begin() + static_cast<ptrdiff_t>(b.begin), colours.begin() + static_cast<ptrdiff_t>(b.end),
              [&](const ColourCount& x, const ColourCount& y) {
                return channel(x.colour, pickAxis) < channel(y.colour, pickAxis);
              });
    uint64_t total = 0;
    for (size_t i = b.begin; i < b.end; ++i) total += colours[i].count;
    uint64_t run = 0;
    size_t cut = b.begin + 1;
    // Stopping one short of the end leaves at least one colour on each side. Sorted counts 5,1,1,1
    // (total 8) cut after the first, as 5 * 2 >= 8; counts 1,1,1,5 never reach half and cut before
    // the last.
    for (size_t i = b.begin; i < b.end - 1; ++i) {
      run += colours[i].count;
      cut = i + 1;
      if (run * 2 >= total) break;
    }
    boxes[pick] = {b.begin, cut};
    boxes.push_back({cut, b.end});
  }
  std::vector<uint16_t> palette;
  for (const Box& b : boxes) {
    uint64_t sum[3] = {0, 0, 0}, weight = 0, top = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<uint64_t>(channel(colours[i].colour, c)) * colours[i].count;
      weight += colours[i].count;
      if (colours[i].colour & 0x8000) top += colours[i].count;
    }
    uint16_t v = 0;
    // Adding weight / 2 rounds to the nearest: channel value 10 counted three times and 13 once
    // sum to 43, and (43 + 2) / 4 = 11.
    for (int c = 0; c < 3; ++c) v = static_cast<uint16_t>(v | ((sum[c] + weight / 2) / weight) << (5 * c));
    if (top * 2 >= weight || v == 0) v |= 0x8000;  // a box of opaque colours never turns transparent
    palette.push_back(v);
  }
  return palette;
}

}  // namespace

uint16_t RGBAToRaw16(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (a < 128) return 0;
  return base::PackOpaqueColour15(r, g, b);
}

Picture16 PictureFromRGBA(std::span<const uint8_t> rgba, int width, int height) {
  Picture16 p{width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height)};
  for (size_t i = 0; i < p.Pixels.size(); ++i)
    p.Pixels[i] = RGBAToRaw16(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
  return p;
}

int TIMStripOfColumn(int bitsPerPixel, int width, int numPalettes, int column) {
  // Equal strips, so the width must divide by numPalettes. With 12 pixels and 4 palettes a strip
  // is 3 wide, yet column 3 takes palette 0 because it shares a byte with column 2.
  if (bitsPerPixel == 4) return (column & ~1) / (width / numPalettes);  // a byte's pair shares the left pixel's palette
  // Strips may differ in width here: 10 pixels and 3 palettes give columns 0-3, 4-6 and 7-9. The
  // 64-bit product cannot overflow.
  return static_cast<int>(static_cast<int64_t>(column) * numPalettes / width);
}

std::vector<uint8_t> EncodeTIM(const TIMIndexed& image) {
  const bool four = image.BitsPerPixel == 4;
  if (!four && image.BitsPerPixel != 8) base::Fatalf("TIM writer: {} bits per pixel is not supported", image.BitsPerPixel);
  // Pixels per 16-bit word. The image header stores its width in words, so 320 pixels become 80 at
  // 4 bits and 160 at 8 bits.
  const int unit = four ? 4 : 2;
  const size_t numColours = four ? 16 : 256;
  const int numPalettes = static_cast<int>(image.Palettes.size());
  if (image.Width <= 0 || image.Height <= 0 || image.Width % unit != 0 || image.Width / unit > 0xFFFF ||
      image.Height > 0xFFFF)
    base::Fatalf("TIM writer: a {}-bit image must be a multiple of {} pixels wide, got {}x{}", image.BitsPerPixel,
                 unit, image.Width, image.Height);
  if (numPalettes < 1 || numPalettes > image.Width || (four && image.Width % numPalettes != 0))
    base::Fatalf("TIM writer: {} palettes cannot split a {}-pixel-wide {}-bit image into strips", numPalettes,
                 image.Width, image.BitsPerPixel);
  if (image.Indices.size() != static_cast<size_t>(image.Width) * image.Height)
    base::Fatalf("TIM writer: {} indices for a {}x{} image", image.Indices.size(), image.Width, image.Height);
  for (const auto& pal : image.Palettes)
    if (pal.size() > numColours) base::Fatalf("TIM writer: palette of {} colours, at most {}", pal.size(), numColours);
  // An 8-bit image cannot fail this, because a uint8_t stays below 256.
  for (uint8_t ix : image.Indices)
    if (ix >= numColours) base::Fatalf("TIM writer: index {} in a 4-bit image", ix);

  const size_t paletteBytes = numColours * static_cast<size_t>(numPalettes) * 2;
  const size_t pixelBytes = static_cast<size_t>(image.Width) * image.Height / (four ? 2 : 1);
  std::vector<uint8_t> out;
  out.reserve(32 + paletteBytes + pixelBytes);
  fileio::TIMHeader h;
  h.Magic = fileio::kTIMMagic;
  h.BPP = four ? fileio::kTIMBPP4 : fileio::kTIMBPP8;
  // The palette block's length including its own 12 header bytes: one 256-colour palette gives 12
  // + 512 = 524. The image block's Size below is counted the same way.
  h.Offset = static_cast<uint32_t>(12 + paletteBytes);
  h.OriginX = image.PaletteOriginX;
  h.OriginY = image.PaletteOriginY;
  h.NumColors = static_cast<uint16_t>(numColours);
  h.NumCluts = static_cast<uint16_t>(numPalettes);
  fileio::EncodeRecord(h, out);
  for (const auto& pal : image.Palettes)
    for (size_t i = 0; i < numColours; ++i) {
      // Short palettes are filled up with 0, and each colour is written low byte first.
      uint16_t v = i < pal.size() ? pal[i] : 0;
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  fileio::TIMImageHeader ih;
  ih.Size = static_cast<uint32_t>(12 + pixelBytes);
  ih.OriginX = image.ImageOriginX;
  ih.OriginY = image.ImageOriginY;
  ih.Width = static_cast<uint16_t>(image.Width / unit);
  ih.Height = static_cast<uint16_t>(image.Height);
  fileio::EncodeRecord(ih, out);
  if (four) {
    // The left pixel goes into the low half of the byte: indices 3 and 10 become 0xA3. The width
    // is a multiple of 4, so i + 1 stays in range.
    for (size_t i = 0; i < image.Indices.size(); i += 2)
      out.push_back(static_cast<uint8_t>((image.Indices[i] & 0xF) | (image.Indices[i + 1] & 0xF) << 4));
  } else {
    out.insert(out.end(), image.Indices.begin(), image.Indices.end());
  }
  return out;
}

TIMIndexed QuantiseTIM(const Picture16& picture, int bitsPerPixel, int numPalettes) {
  TIMIndexed t;
  t.BitsPerPixel = bitsPerPixel;
  t.Width = picture.Width;
  t.Height = picture.Height;
  const size_t numColours = bitsPerPixel == 4 ? 16 : 256;
  const int unit = bitsPerPixel == 4 ? 4 : 2;
  if ((bitsPerPixel != 4 && bitsPerPixel != 8) || picture.Width <= 0 || picture.Height <= 0 ||
      picture.Width % unit != 0 || picture.Pixels.size() != static_cast<size_t>(picture.Width) * picture.Height)
    base::Fatalf("TIM writer: cannot write a {}x{} picture at {} bits per pixel (width must be a multiple of {})",
                 picture.Width, picture.Height, bitsPerPixel, unit);
  if (numPalettes < 1 || numPalettes > picture.Width || (bitsPerPixel == 4 && picture.Width % numPalettes != 0))
    base::Fatalf("TIM writer: {} palettes cannot split a {}-pixel-wide {}-bit image into strips", numPalettes,
                 picture.Width, bitsPerPixel);
  std::vector<int> stripOf(static_cast<size_t>(picture.Width));
  for (int x = 0; x < picture.Width; ++x) stripOf[x] = TIMStripOfColumn(bitsPerPixel, picture.Width, numPalettes, x);

  t.Indices.assign(picture.Pixels.size(), 0);
  for (int s = 0; s < numPalettes; ++s) {
    // An ordered map makes the palette order depend on the colours alone, with 0 first. A strip
    // without columns, possible at 4 bits when strips are 1 pixel wide, ends up with an empty
    // palette.
    std::map<uint16_t, uint32_t> counts;
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x)
        if (stripOf[x] == s) ++counts[picture.At(x, y)];
    std::vector<uint16_t> palette;
    if (counts.size() <= numColours) {
      for (const auto& [c, n] : counts) palette.push_back(c);
    } else {
      // Transparency is taken out before the median cut so that it is not averaged into a colour.
      // One slot is held back for it: a 16-colour palette gets at most 15 reduced colours plus 0
      // at the front.
      bool transparent = counts.erase(0) > 0;
      std::vector<ColourCount> list;
      for (const auto& [c, n] : counts) list.push_back({c, n});
      palette = medianCut(std::move(list), numColours - (transparent ? 1 : 0));
      if (transparent) palette.insert(palette.begin(), 0);
    }
    // Exact colours keep their own entry; others go to the nearest, never to transparency.
    std::map<uint16_t, uint8_t> indexOf;
    for (const auto& [c, n] : counts) {
      int best = -1, bestD = 0;
      for (size_t i = 0; i < palette.size(); ++i) {
        if (palette[i] == 0 && c != 0) continue;
        int d = palette[i] == c ? -1 : colourDistance(c, palette[i]);
        if (best < 0 || d < bestD) {
          best = static_cast<int>(i);
          bestD = d;
        }
      }
      indexOf[c] = static_cast<uint8_t>(best);
    }
    // When the palette was reduced, 0 was erased from `counts` and the loop above gave it no
    // index. Transparent pixels get theirs here.
    if (counts.find(0) == counts.end()) {
      auto it = std::find(palette.begin(), palette.end(), uint16_t{0});
      if (it != palette.end()) indexOf[0] = static_cast<uint8_t>(it - palette.begin());
    }
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x)
        if (stripOf[x] == s) t.Indices[static_cast<size_t>(y) * picture.Width + x] = indexOf[picture.At(x, y)];
    t.Palettes.push_back(std::move(palette));
  }
  return t;
}

std::vector<uint8_t> WriteTIM(const Picture16& picture, int bitsPerPixel, int numPalettes) {
  return EncodeTIM(QuantiseTIM(picture, bitsPerPixel, numPalettes));
}

}  // namespace dh::forge

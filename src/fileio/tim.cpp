#include "fileio/tim.hpp"

#include <fmt/format.h>

#include "fileio/pixelrows.hpp"
#include "fileio/recordtext.hpp"
#include "fileio/streamreader.hpp"

namespace dh::fileio {

base::Result<TIMOutput> LoadTIMStream(const Window& source, int64_t length) {
  StreamReader reader(source.Sub(0, length));

  TIMHeader header;
  DH_TRY(reader.ReadData(header));
  if (header.Magic != kTIMMagic) return base::Unrecoverable("TIM header is invalid: " + RecordText(header));

  bool fourBit;
  if (header.BPP == kTIMBPP4) {
    fourBit = true;
  } else if (header.BPP == kTIMBPP8) {
    fourBit = false;
  } else {
    return base::Unrecoverable(fmt::format("BPP {} is not supported.\n", header.BPP));
  }
  if (fourBit && header.NumColors != 16) {
    return base::Unrecoverable(
        fmt::format("4BPP TIM image does not have 16 colors in palette. It has {}colors.", header.NumColors));
  }
  if (!fourBit && header.NumColors != 256) {
    return base::Unrecoverable(
        fmt::format("8BPP TIM image does not have 256 colors in palette. It has {}colors.", header.NumColors));
  }
  // Without a palette no pixel has a colour.
  if (header.NumCluts == 0) return base::Error("TIM image has no palettes");

  // Palettes are read one at a time so that a count the data cannot back never sizes a buffer.
  const int64_t paletteBytes = int64_t{header.NumColors} * 2;
  std::vector<std::vector<uint16_t>> palettes(header.NumCluts);
  for (auto& palette : palettes) {
    DH_TRY(reader.CheckRoom(1, paletteBytes));
    palette.resize(header.NumColors);
    DH_TRY(reader.ReadData(palette));
  }

  TIMImageHeader image;
  DH_TRY(reader.ReadData(image));

  const int width = fourBit ? image.Width * 4 : image.Width * 2;
  const int height = image.Height;
  const int numCluts = header.NumCluts;
  // 4-bit images are cut into equal strips of whole columns, one per palette; a width that does
  // not divide would send the last columns to a palette that does not exist.
  if (fourBit && width > 0 && width % numCluts != 0) {
    return base::Error(fmt::format("4BPP TIM image is {} pixels wide, which does not split into {} palette strips",
                                   width, numCluts));
  }

  const int64_t pixelBytes = int64_t{height} * image.Width * 2;
  DH_TRY(reader.CheckRoom(1, pixelBytes));
  std::vector<uint8_t> pixels;
  DH_TRY(reader.ReadBytes(pixels, static_cast<size_t>(pixelBytes)));

  TIMOutput out;
  out.NumPalettes = numCluts;
  out.NumBytes = 32 + paletteBytes * numCluts + pixelBytes;
  // An image without pixels (no width or no height) has no rows at all: 65535 empty rows per
  // 64-byte image would let a small sequence file take gigabytes.
  if (pixelBytes == 0) return out;
  out.ImageWidth = width;
  out.ImageHeight = height;
  out.PixelData.assign(height, std::vector<uint16_t>(width));

  if (fourBit) {
    const int stripWidth = width > 0 ? width / numCluts : 1;
    for (int64_t k = 0; k < pixelBytes; ++k) {
      const int64_t i = 2 * k;
      const int64_t row = i / width;
      const int64_t col = i % width;
      const auto& palette = palettes[col / stripWidth];
      const uint8_t b = pixels[k];
      // Widths are multiples of 4, so both pixels of a byte are on the same row.
      out.PixelData[row][col] = palette[b & 0x0F];
      out.PixelData[row][col + 1] = palette[b >> 4];
    }
  } else {
    for (int64_t i = 0; i < pixelBytes; ++i) {
      const int64_t row = i / width;
      const int64_t col = i % width;
      const auto p = static_cast<size_t>(static_cast<double>(col) * numCluts / width);
      out.PixelData[row][col] = palettes[p][pixels[i]];
    }
  }
  return out;
}

std::vector<uint16_t> TIMOutput::ConvertToRenderData() const {
  return FlattenPixelRows(PixelData);
}

}  // namespace dh::fileio

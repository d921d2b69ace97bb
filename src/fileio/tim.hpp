#pragma once
// TIM: the console's palette-indexed picture format (4 or 8 bits per pixel). Several TIM images
// can be stored back to back; NumBytes says where the next one starts.
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

struct TIMHeader {
  uint32_t Magic = 0;
  uint32_t BPP = 0;
  uint32_t Offset = 0;
  uint16_t OriginX = 0;
  uint16_t OriginY = 0;
  uint16_t NumColors = 0;
  uint16_t NumCluts = 0;
  DH_RECORD_FIELDS(Magic, BPP, Offset, OriginX, OriginY, NumColors, NumCluts)
};

struct TIMImageHeader {
  uint32_t Size = 0;
  uint16_t OriginX = 0;
  uint16_t OriginY = 0;
  uint16_t Width = 0;   // in 16-bit units
  uint16_t Height = 0;  // in rows
  DH_RECORD_FIELDS(Size, OriginX, OriginY, Width, Height)
};

inline constexpr uint32_t kTIMMagic = 0x10;
inline constexpr uint32_t kTIMBPP4 = 8;
inline constexpr uint32_t kTIMBPP8 = 9;

struct TIMOutput {
  // ImageHeight rows of ImageWidth raw 16-bit colours, taken from the palettes. An image
  // without pixels is 0 x 0 and has no rows.
  std::vector<std::vector<uint16_t>> PixelData;
  int ImageWidth = 0;
  int ImageHeight = 0;
  int NumPalettes = 0;
  // Bytes the whole image occupies, header and palettes included.
  int64_t NumBytes = 0;

  // All rows joined, top row first; row y's pixel x is at y * W + x with W the first row's
  // length. An image without rows gives an empty list.
  std::vector<uint16_t> ConvertToRenderData() const;
};

// Reads one TIM image from offset 0 of the source, at most `length` bytes. Short data is a read
// error; a bad magic number, an unsupported depth or a wrong palette size are fatal ones.
base::Result<TIMOutput> LoadTIMStream(const Window& source, int64_t length);

}  // namespace dh::fileio

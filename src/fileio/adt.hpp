#pragma once
// ADT: the game's compressed full-screen pictures. A block-wise LZ77 stream with canonical prefix
// codes (whose code lengths are themselves coded) holds a 320 x 240 picture of 16-bit pixels in
// the console's video-memory arrangement (rows of 256), which is put back into 320 x 240 here.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

inline constexpr int kADTWidth = 320;
inline constexpr int kADTHeight = 240;
// Bytes of a whole picture once decompressed (320 rows of 256 16-bit pixels as stored).
inline constexpr int64_t kADTPictureBytes = 0x28000;
// The most compressed bytes a stream may use, counted after its 4 unread leading bytes.
inline constexpr int64_t kADTMaxStreamBytes = 0x50000;

struct ADTOutput {
  // 240 rows of 320 raw 16-bit pixels, or empty when the data holds no whole picture.
  std::vector<std::vector<uint16_t>> PixelData;
  // Every decompressed byte; room backgrounds carry a mask image after the picture.
  std::vector<uint8_t> RawData;

  // All rows joined, top row first; row y's pixel x is at y * W + x with W the first row's
  // length. Empty when there is no picture.
  std::vector<uint16_t> ConvertToRenderData() const;
};

// Decodes the stream that starts at offset 0 of the source (its first 4 bytes are skipped), at
// most `length` bytes long. A decoding error prints "Error unpacking ADT: <error>" on stdout and
// is returned; data too short for a picture prints a warning and gives RawData only.
base::Result<ADTOutput> LoadADTStream(const Window& source, int64_t length = Window::kUnbounded);
// Same for a file; a file that cannot be opened is the complete error "ADT file doesn't exist".
base::Result<ADTOutput> LoadADTFile(const std::string& path);

// The decoder's stages, exposed for tests and tools.
struct UnpackedADT {
  std::vector<uint16_t> Values;  // bytes paired little-endian, (bytes / 2) + 1 of them
  std::vector<uint8_t> Bytes;    // decompressed bytes
};
base::Result<UnpackedADT> unpackADT(const Window& source);
// Rearranges the stored 256-wide layout (at least 81,920 values) into 240 rows of 320.
std::vector<std::vector<uint16_t>> restoreImage(const std::vector<uint16_t>& values);

}  // namespace dh::fileio

#pragma once
// PNG files for the forge: pictures come in as 8-bit RGBA.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace dh::forge {

struct RGBAImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // R, G, B, A per pixel, rows top to bottom
};

// Reads a PNG (or any picture stb_image reads) as RGBA; the error names the file.
base::Result<RGBAImage> LoadPNG(const std::string& path);
// Decodes picture bytes held in memory.
base::Result<RGBAImage> DecodePNG(const std::vector<uint8_t>& bytes);
// A one-channel picture of 16-bit values (depth pictures).
struct Gray16Image {
  int Width = 0;
  int Height = 0;
  std::vector<uint16_t> Pixels;  // rows top to bottom
};
// Reads a 16-bit grey PNG; a picture of 8 bits per channel is refused, as its steps are too
// coarse for distances. The error names the file.
base::Result<Gray16Image> LoadPNG16(const std::string& path);
base::Status WritePNG16(const std::string& path, const Gray16Image& image);

// Writes an RGBA picture as PNG; the error names the file.
base::Status WritePNG(const std::string& path, const RGBAImage& image);

}  // namespace dh::forge

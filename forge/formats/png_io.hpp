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
// Writes an RGBA picture as PNG; the error names the file.
base::Status WritePNG(const std::string& path, const RGBAImage& image);

}  // namespace dh::forge

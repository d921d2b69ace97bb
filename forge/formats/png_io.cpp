#include "formats/png_io.hpp"

#include "base/png.hpp"

// The reader is compiled here with internal linkage so that other parts of the program may
// compile their own copy without clashing symbols; pictures are written by the shared writer.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace dh::forge {
namespace {

base::Result<RGBAImage> fromStb(unsigned char* data, int w, int h, const std::string& what) {
  if (data == nullptr) return base::Error{what + ": " + stbi_failure_reason()};
  RGBAImage img;
  img.Width = w;
  img.Height = h;
  img.Pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return img;
}

}  // namespace

base::Result<RGBAImage> LoadPNG(const std::string& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  return fromStb(data, w, h, path);
}

base::Result<RGBAImage> DecodePNG(const std::vector<uint8_t>& bytes) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  return fromStb(data, w, h, "picture");
}

base::Status WritePNG(const std::string& path, const RGBAImage& image) {
  if (!base::WritePNG(path, image.Width, image.Height, 4, image.Pixels)) return base::Error{path + ": cannot write PNG"};
  return {};
}

}  // namespace dh::forge

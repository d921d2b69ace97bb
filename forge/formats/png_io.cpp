#include "formats/png_io.hpp"

// The stb implementations are compiled here with internal linkage so that other parts of the
// program may compile their own copies without clashing symbols.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#include <stb_image_write.h>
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
  if (!stbi_write_png(path.c_str(), image.Width, image.Height, 4, image.Pixels.data(), image.Width * 4))
    return base::Error{path + ": cannot write PNG"};
  return {};
}

}  // namespace dh::forge

/*
 * Moves pictures between PNG data and the program's image structs, as 8-bit RGBA or as 16-bit
 * gray. Reading goes through stb_image, whose buffers are copied into the image and freed before
 * returning. Eight-bit writing is handed to base::WritePNG, while WritePNG16 drives libpng row by
 * row. Failures come back as errors that start with the path, or with a fixed word for data in
 * memory.
 */
#include "formats/png_io.hpp"

#include "base/png.hpp"

#include <cstdio>
#include <memory>

#include <png.h>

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

// Takes ownership of data, which must hold 4 bytes per pixel. Call it straight after the load,
// since stb keeps only the latest failure reason.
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
  // The last argument makes stb deliver four channels whatever the file holds; n receives the
  // file's own channel count and is not used.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  return fromStb(data, w, h, path);
}

base::Result<RGBAImage> DecodePNG(const std::vector<uint8_t>& bytes) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  return fromStb(data, w, h, "picture");
}

base::Result<Gray16Image> LoadPNG16(const std::string& path) {
  // stb also answers no for a file it cannot open or recognise, so stbi_info separates that case
  // from a readable picture of the wrong depth.
  if (!stbi_is_16_bit(path.c_str())) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info(path.c_str(), &w, &h, &n)) return base::Error{path + ": " + stbi_failure_reason()};
    return base::Error{path + ": a depth picture must have 16 bits per channel"};
  }
  int w = 0, h = 0, n = 0;
  // Asks for one channel, so a 16-bit colour picture is reduced to gray rather than refused.
  stbi_us* data = stbi_load_16(path.c_str(), &w, &h, &n, 1);
  if (data == nullptr) return base::Error{path + ": " + stbi_failure_reason()};
  Gray16Image img;
  img.Width = w;
  img.Height = h;
  img.Pixels.assign(data, data + static_cast<size_t>(w) * h);
  stbi_image_free(data);
  return img;
}

base::Status WritePNG16(const std::string& path, const Gray16Image& image) {
  // stb's writer has no 16-bit form; libpng writes it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return base::Error{path + ": cannot write PNG"};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return base::Error{path + ": cannot write PNG"};
  }
  // Created before setjmp, because a jump back must not skip the destructor of an object made
  // after it.
  std::vector<uint8_t> row(static_cast<size_t>(image.Width) * 2);
  // With no error handlers given, libpng reports a failure in the calls below by jumping back here
  // with a nonzero result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return base::Error{path + ": cannot write PNG"};
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height), 16,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const uint16_t v = image.Pixels[static_cast<size_t>(y) * image.Width + x];
      // The sample 0x1234 is stored as 0x12, 0x34.
      row[2 * x] = static_cast<uint8_t>(v >> 8);  // PNG stores samples big-endian
      row[2 * x + 1] = static_cast<uint8_t>(v);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

base::Status WritePNG(const std::string& path, const RGBAImage& image) {
  if (!base::WritePNG(path, image.Width, image.Height, 4, image.Pixels)) return base::Error{path + ": cannot write PNG"};
  return {};
}

}  // namespace dh::forge

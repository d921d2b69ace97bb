/*
 * Checks a picture's dimensions against its pixel buffer, hands it to the stb encoder and turns
 * the outcome into a Status.
 */
#include "base/png.hpp"

#include <cerrno>
#include <cstring>

// The only copy of the encoder in any program: its symbols stay private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace dh::base {

Status WritePNG(const std::string& path, int width, int height, int channels, std::span<const uint8_t> pixels) {
  // The sign checks come first: a negative size cast to size_t would become huge.
  if (width < 0 || height < 0 || channels < 1 || channels > 4 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels)) {
    return Error("the picture's size does not match its pixels");
  }
  // Cleared so that a nonzero value after a failed write was not left by an earlier call.
  errno = 0;
  if (stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels) == 0) {
    return Error(errno != 0 ? std::strerror(errno) : "the PNG could not be written");
  }
  return {};
}

}  // namespace dh::base

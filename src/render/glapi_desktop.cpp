#include "render/glapi.hpp"

#include <fmt/format.h>

namespace dh::render::glapi {

std::optional<std::string> UnsupportedContext(const char* version) {
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    return fmt::format("OpenGL 3.3 core or later is required; this context offers {}", version);
  }
  return std::nullopt;
}

void EnablePlatformState() { glEnable(GL_MULTISAMPLE); }

std::string AdaptShaderSource(std::string source) { return source; }

void UploadPixels16(std::span<const uint16_t> pixels, int width, int height) {
  // Rows are packed 16-bit words. The default 4-byte row alignment would make OpenGL skip (and
  // read past the end of the list by) two bytes per row of an odd-width picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  // The game's pixel layout is exactly OpenGL's A1B5G5R5 reversed packing: the raw words go up
  // unchanged and bit 15 arrives as the alpha channel. They are stored as 8-bit RGBA, which
  // holds every 5-bit value exactly: left to choose, the driver may keep the 16-bit words and
  // unpack them on every sample of every fragment, the largest share of a frame's cost.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
               pixels.empty() ? nullptr : pixels.data());
}

}  // namespace dh::render::glapi

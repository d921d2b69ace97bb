#include "render/glapi.hpp"

#include <vector>

namespace dh::render::glapi {

namespace {

// A 5-bit channel as GL turns it into an 8-bit one: the nearest of 0..255 to c/31 of full.
constexpr uint8_t expand5(unsigned c) { return static_cast<uint8_t>((c * 255u + 15u) / 31u); }

}  // namespace

// The page is built for WebGL 2 only and says so itself when the browser has none.
std::optional<std::string> UnsupportedContext(const char*) { return std::nullopt; }

// WebGL multisamples when the canvas was made so; there is no switch for it.
void EnablePlatformState() {}

std::string AdaptShaderSource(std::string source) {
  // OpenGL ES wants the version line as the very first line; the file's own version line and
  // the empty lines before it give way to it, and everything after stays as written.
  const size_t at = source.find("#version");
  if (at == std::string::npos) return source;
  const size_t end = source.find('\n', at);
  const std::string es = "#version 300 es\nprecision highp float;\nprecision highp int;";
  return es + (end == std::string::npos ? std::string() : source.substr(end));
}

void UploadPixels16(std::span<const uint16_t> pixels, int width, int height) {
  // OpenGL ES has no A1B5G5R5 reversed packing: the words are unpacked here into the same
  // 8-bit values the desktop's driver stores.
  std::vector<uint8_t> rgba(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const unsigned p = pixels[i];
    rgba[i * 4 + 0] = expand5(p & 0x1Fu);
    rgba[i * 4 + 1] = expand5((p >> 5) & 0x1Fu);
    rgba[i * 4 + 2] = expand5((p >> 10) & 0x1Fu);
    rgba[i * 4 + 3] = (p & 0x8000u) != 0 ? 255 : 0;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.empty() ? nullptr : rgba.data());
}

}  // namespace dh::render::glapi

#include "render/texture.hpp"

#include <array>

#include "base/colour15.hpp"
#include "base/log.hpp"
#include "fileio/adt.hpp"
#include "fileio/tim.hpp"
#include "render/glapi.hpp"

namespace dh::render {

namespace {

// Stored as 8-bit RGBA: given the 16-bit words, a driver may keep them and unpack them on every
// sample of every fragment, the largest share of a frame's cost, and OpenGL ES cannot take them at
// all.
void uploadRGBA8(const uint8_t* rgba, int width, int height) {
  // Rows of 8-bit RGBA are whole 4-byte words: any width is aligned.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Nearest: the pictures are pixel art shown magnified; blending neighbours would also smear
  // alpha-0 texels into their opaque neighbours.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void checkUploadSize(size_t given, int width, int height, const char* what) {
  if (width < 0 || height < 0 || given < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    base::Fatalf("Texture upload of {} x {} pixels given only {} {}", width, height, given, what);
  }
}

// The pixels are unpacked here rather than by the driver (see uploadRGBA8).
void uploadPixels(std::span<const uint16_t> pixels, int width, int height) {
  checkUploadSize(pixels.size(), width, height, "pixels");
  static thread_local std::vector<uint8_t> rgba;
  expandPixelsToRGBA8(pixels.first(static_cast<size_t>(width) * static_cast<size_t>(height)), rgba);
  uploadRGBA8(rgba.empty() ? nullptr : rgba.data(), width, height);
}

}  // namespace

void expandPixelsToRGBA8(std::span<const uint16_t> pixels, std::vector<uint8_t>& rgba) {
  // OpenGL's rule for a 5-bit channel into 8 bits: the nearest of c * 255 / 31.
  static constexpr auto kFiveToEight = [] {
    std::array<uint8_t, 32> table{};
    for (unsigned c = 0; c < 32; ++c) table[c] = base::Channel8FullRange(c);
    return table;
  }();
  rgba.resize(pixels.size() * 4);
  uint8_t* out = rgba.data();
  // The game's pixel: red in bits 0-4, green 5-9, blue 10-14, bit 15 the alpha.
  for (const uint16_t p : pixels) {
    out[0] = kFiveToEight[p & 0x1f];
    out[1] = kFiveToEight[(p >> 5) & 0x1f];
    out[2] = kFiveToEight[(p >> 10) & 0x1f];
    out[3] = (p & 0x8000) != 0 ? 255 : 0;
    out += 4;
  }
}

GlTexture BuildTexture(std::span<const uint16_t> pixels, int width, int height) {
  GlTexture texture = NewGlTexture();
  glBindTexture(GL_TEXTURE_2D, texture.Name());
  uploadPixels(pixels, width, height);
  return texture;
}

void UpdateTexture(const GlTexture& texture, std::span<const uint16_t> pixels, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, texture.Name());
  uploadPixels(pixels, width, height);
}

void UpdateTextureRGBA8(const GlTexture& texture, std::span<const uint8_t> rgba, int width, int height) {
  checkUploadSize(rgba.size() / 4, width, height, "pixels of RGBA");
  glBindTexture(GL_TEXTURE_2D, texture.Name());
  uploadRGBA8(rgba.empty() ? nullptr : rgba.data(), width, height);
}

std::vector<uint16_t> flattenPixelRows(const std::vector<std::vector<uint16_t>>& rows, const char* what) {
  if (rows.empty()) return {};
  const size_t width = rows.front().size();
  std::vector<uint16_t> pixels;
  pixels.reserve(rows.size() * width);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].size() < width) {
      base::Fatalf("{} picture row {} holds {} pixels, fewer than the first row's {}", what, i, rows[i].size(),
                   width);
    }
    pixels.insert(pixels.end(), rows[i].begin(), rows[i].begin() + static_cast<std::ptrdiff_t>(width));
  }
  return pixels;
}

GlTexture NewTextureTIM(const fileio::TIMOutput& tim) {
  auto pixels = flattenPixelRows(tim.PixelData, "TIM");
  return BuildTexture(pixels, tim.ImageWidth, tim.ImageHeight);
}

void UpdateTextureADT(const GlTexture& texture, const fileio::ADTOutput& adt) {
  auto pixels = flattenPixelRows(adt.PixelData, "ADT");
  UpdateTexture(texture, pixels, fileio::kADTWidth, fileio::kADTHeight);
}

}  // namespace dh::render

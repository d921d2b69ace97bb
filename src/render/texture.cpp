#include "render/texture.hpp"


#include "base/log.hpp"
#include "fileio/adt.hpp"
#include "fileio/tim.hpp"
#include "render/glapi.hpp"

namespace dh::render {

namespace {

void uploadPixels(std::span<const uint16_t> pixels, int width, int height) {
  if (width < 0 || height < 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    base::Fatalf("Texture upload of {} x {} pixels given only {} pixels", width, height, pixels.size());
  }
  glapi::UploadPixels16(pixels, width, height);
  // Nearest: the pictures are pixel art shown magnified; blending neighbours would also smear
  // alpha-0 texels into their opaque neighbours.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

}  // namespace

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

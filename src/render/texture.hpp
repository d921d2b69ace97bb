#pragma once
// Every texture of the program: 2D, level 0, the game's 16-bit pixels (bits 0-4 red, 5-9 green,
// 10-14 blue, 15 alpha) stored as 8-bit RGBA, nearest filtering, default wrap.
#include <cstdint>
#include <span>
#include <vector>

#include "render/globject.hpp"

namespace dh::fileio {
struct TIMOutput;
struct ADTOutput;
}  // namespace dh::fileio

namespace dh::render {

// Creates a texture, binds it and uploads the pixels (row-major, first row = top = v 0). The
// texture stays bound. Fewer than width x height pixels ends the program rather than letting
// OpenGL read past the list.
GlTexture BuildTexture(std::span<const uint16_t> pixels, int width, int height);
// Binds the texture and re-specifies its whole image at the new size: the same texture object
// takes the new picture, so a changing picture never makes a new one.
void UpdateTexture(const GlTexture& texture, std::span<const uint16_t> pixels, int width, int height);
// Binds the texture and re-specifies its whole image from pixels already in the stored form
// (four bytes each, as expandPixelsToRGBA8 gives them; RGBAPicture::GetTextureBytes). Fewer than
// width x height pixels ends the program.
void UpdateTextureRGBA8(const GlTexture& texture, std::span<const uint8_t> rgba, int width, int height);
// The pixels as 8-bit RGBA, four bytes each, into `rgba` (resized): each 5-bit channel becomes
// the nearest of c * 255 / 31 (base::Channel8FullRange), as OpenGL unpacks it, and bit 15 alpha
// 255, else 0.
void expandPixelsToRGBA8(std::span<const uint16_t> pixels, std::vector<uint8_t>& rgba);
// Uploads a decoded TIM picture to a new texture.
GlTexture NewTextureTIM(const fileio::TIMOutput& tim);
// Uploads a decoded 320 x 240 ADT background into an existing texture.
void UpdateTextureADT(const GlTexture& texture, const fileio::ADTOutput& adt);

// Pixel rows joined row after row (rows x first-row-length elements). A row shorter than the
// first ends the program: the picture would not fill its texture.
std::vector<uint16_t> flattenPixelRows(const std::vector<std::vector<uint16_t>>& rows, const char* what);

}  // namespace dh::render

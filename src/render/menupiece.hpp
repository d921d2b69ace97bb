#pragma once
// Composing a menu page from pieces of its pictures (fileio/menulayout.hpp says which piece goes
// where): the one copy the title, special and inventory pages all make.
#include <cstddef>
#include <span>
#include <vector>

#include "fileio/menulayout.hpp"
#include "render/rgbapicture.hpp"

namespace dh::render {

// Ends the program naming `file` when it gave fewer pictures than the pages take pieces from.
void requireMenuImages(const std::vector<RGBAPicture>& images, size_t required, const char* file);

// The piece's source rectangle as a copy takes it.
Rect PieceSource(const fileio::MenuPiece& piece);

// Copies the piece from its picture onto the page: transparent pixels skipped, every other
// overwriting. With a brightness each colour channel is scaled by it (floor taken); with three,
// red, green and blue each by their own.
void DrawMenuPiece(RGBAPicture& page, const std::vector<RGBAPicture>& images, const fileio::MenuPiece& piece);
void DrawMenuPiece(RGBAPicture& page, const std::vector<RGBAPicture>& images, const fileio::MenuPiece& piece,
                   double brightness);
void DrawMenuPiece(RGBAPicture& page, const std::vector<RGBAPicture>& images, const fileio::MenuPiece& piece,
                   double red, double green, double blue);
// The pieces in order, each at full brightness.
void DrawMenuPieces(RGBAPicture& page, const std::vector<RGBAPicture>& images,
                    std::span<const fileio::MenuPiece> pieces);

// A layout colour as an opaque pixel.
constexpr RGBA OpaqueColour(fileio::MenuColour c) { return {c.R, c.G, c.B, 255}; }

}  // namespace dh::render

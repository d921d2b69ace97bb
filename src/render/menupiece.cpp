/*
 * Turns layout pieces into picture copies: each piece names an image by index, a source rectangle
 * and a page position, and the index is used as it stands, so callers run requireMenuImages on the
 * list before drawing.
 */
#include "render/menupiece.hpp"

#include "base/log.hpp"

namespace dh::render {

void requireMenuImages(const std::vector<RGBAPicture>& images, size_t required, const char* file) {
  // More images than required is fine; an exact match passes too.
  if (images.size() < required) {
    base::Fatalf("{}: holds {} images, the menu pages need at least {}", file, images.size(), required);
  }
}

Rect PieceSource(const fileio::MenuPiece& piece) {
  return {piece.Source.MinX, piece.Source.MinY, piece.Source.MaxX, piece.Source.MaxY};
}

void DrawMenuPiece(RGBAPicture& page, const std::vector<RGBAPicture>& images, const fileio::MenuPiece& piece) {
  page.WriteSubImage(piece.X, piece.Y, images[piece.Image], PieceSource(piece));
}

void DrawMenuPiece(RGBAPicture& page, const std::vector<RGBAPicture>& images, const fileio::MenuPiece& piece,
                   double brightness) {
  page.WriteSubImageUniformBrightness(piece.X, piece.Y, images[piece.Image], PieceSource(piece), brightness);
}

void DrawMenuPiece(RGBAPicture& page, const std::vector<RGBAPicture>& images, const fileio::MenuPiece& piece,
                   double red, double green, double blue) {
  page.WriteSubImageVariableBrightness(piece.X, piece.Y, images[piece.Image], PieceSource(piece), red, green, blue);
}

void DrawMenuPieces(RGBAPicture& page, const std::vector<RGBAPicture>& images,
                    std::span<const fileio::MenuPiece> pieces) {
  // Order matters where pieces overlap, since a later one overwrites the opaque pixels of an
  // earlier one.
  for (const fileio::MenuPiece& p : pieces) DrawMenuPiece(page, images, p);
}

}  // namespace dh::render

#pragma once
// Outlines of the room's collision shapes for drawing: sloped collision surfaces.
#include <optional>

#include "fileio/rdt_sca.hpp"
#include "geometry/quad.hpp"

namespace dh::geometry {

// The entity's footprint c0 = (X, Z), c1 = (X, Z + D), c2 = (X + W, Z + D), c3 = (X + W, Z)
// raised by SlopeHeight on the side the slope type names (0: c2/c3, 1: c0/c1, 2: c1/c2,
// 3: c0/c3). Any other slope type (flat shapes carry -1) has no slope to draw: nothing.
std::optional<Quad> NewSlopedRectangle(const fileio::CollisionEntity& entity);

}  // namespace dh::geometry

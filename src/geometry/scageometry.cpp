/*
 * Builds the drawn outline of a ramp by giving each footprint corner a height of 0 or SlopeHeight,
 * according to the slope type.
 */
#include "geometry/scageometry.hpp"

namespace dh::geometry {

std::optional<Quad> NewSlopedRectangle(const fileio::CollisionEntity& entity) {
  const float x = static_cast<float>(entity.X);
  const float z = static_cast<float>(entity.Z);
  const float w = static_cast<float>(entity.Width);
  const float d = static_cast<float>(entity.Density);
  const float h = static_cast<float>(entity.SlopeHeight);
  float y[4];
  switch (entity.SlopeType) {
    // y[i] belongs to corner i of the quad below. Type 0 with a height of -1800 puts corners 2 and
    // 3 at -1800, so the surface climbs towards X + Width.
    case 0: y[0] = 0; y[1] = 0; y[2] = h; y[3] = h; break;
    case 1: y[0] = h; y[1] = h; y[2] = 0; y[3] = 0; break;
    case 2: y[0] = 0; y[1] = h; y[2] = h; y[3] = 0; break;
    case 3: y[0] = h; y[1] = 0; y[2] = 0; y[3] = h; break;
    default: return std::nullopt;
  }
  return NewQuad({glm::vec3(x, y[0], z), glm::vec3(x, y[1], z + d), glm::vec3(x + w, y[2], z + d),
                  glm::vec3(x + w, y[3], z)});
}

}  // namespace dh::geometry

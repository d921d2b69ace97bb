#pragma once
// Scenery building blocks for the rasteriser: quads, boxes, upright cylinders and ramps, each
// with texture coordinates in world units so patterns keep their size on every surface.
#include <cstdint>

#include "raster/raster.hpp"

namespace dh::forge {

// Quad a-b-c-d (in order around its edge); uv runs along a->b (u) and a->d (v).
void AddQuad(Scene& scene, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, uint16_t material,
             int32_t object);

// Axis-aligned box between two corners. Faces listed in `skip` (bit 0 -X, 1 +X, 2 -Y, 3 +Y,
// 4 -Z, 5 +Z) are left out, e.g. the underside of a crate that rests on the floor.
void AddBox(Scene& scene, glm::vec3 lo, glm::vec3 hi, uint16_t material, int32_t object, uint8_t skip = 0);

// Upright elliptic cylinder with centre (cx, cz), half-axes rx, rz, from height yTop to yBottom
// (Y points down, so yTop < yBottom). capTop adds the lid.
void AddCylinder(Scene& scene, float cx, float cz, float rx, float rz, float yTop, float yBottom,
                 uint16_t material, int32_t object, int segments = 24, bool capTop = true);

// Ramp over the floor rectangle [x0,x1] x [z0,z1] rising (towards -Y) from height 0 at one edge
// to `height` at the opposite edge. axis 0: rises along +X, 1: along -X, 2: along +Z, 3: along -Z.
void AddRamp(Scene& scene, float x0, float z0, float x1, float z1, float height, int axis,
             uint16_t topMaterial, uint16_t sideMaterial, int32_t object);

}  // namespace dh::forge

#pragma once
// Circles drawn as an 8-segment fan on the floor plane.
#include <vector>

#include <glm/vec3.hpp>

namespace dh::geometry {

struct Circle {
  glm::vec3 Center{0.0f};
  float Radius = 0.0f;
  // 8 triangles (centre, rim point i, rim point i + 1), 3 floats per vertex: 72 floats.
  std::vector<float> VertexBuffer;
};

Circle NewCircle(glm::vec3 center, float radius);

namespace detail {
// The 8-segment fan shared by circles and ellipses: rim point i lies at
// (cx + rx cos ai, cy, cz + rz sin ai) with ai = i * 45 degrees.
std::vector<float> BuildFan(glm::vec3 center, float rx, float rz);
}  // namespace detail

}  // namespace dh::geometry

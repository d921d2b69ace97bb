#include "geometry/circle.hpp"

#include <array>
#include <cmath>

namespace dh::geometry {

namespace detail {

std::vector<float> BuildFan(glm::vec3 center, float rx, float rz) {
  constexpr int kSegments = 8;
  constexpr float kPi = 3.1415927f;
  std::array<glm::vec3, kSegments + 1> rim;
  for (int i = 0; i <= kSegments; ++i) {
    // The angle is kept in single precision on purpose (rim point 8 then lands on rim point 0
    // only up to float error); the trigonometry itself runs in double.
    const float angle = static_cast<float>(i) * 360.0f * 0.125f * kPi / 180.0f;
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    rim[i] = glm::vec3(center.x + rx * c, center.y, center.z + rz * s);
  }
  std::vector<float> out;
  out.reserve(kSegments * 9);
  for (int i = 0; i < kSegments; ++i) {
    for (const glm::vec3& v : {center, rim[i], rim[i + 1]}) {
      out.push_back(v.x);
      out.push_back(v.y);
      out.push_back(v.z);
    }
  }
  return out;
}

}  // namespace detail

Circle NewCircle(glm::vec3 center, float radius) {
  Circle c;
  c.Center = center;
  c.Radius = radius;
  c.VertexBuffer = detail::BuildFan(center, radius, radius);
  return c;
}

}  // namespace dh::geometry

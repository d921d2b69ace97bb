#pragma once
// Ellipses on the floor plane, drawn as an 8-segment fan.
#include <vector>

#include <glm/vec3.hpp>

namespace dh::geometry {

struct Ellipse {
  glm::vec3 Center{0.0f};
  float MajorAxis = 0.0f;
  float MinorAxis = 0.0f;
  bool XAxisMajor = false;  // the major axis lies along X (otherwise along Z)
  std::vector<float> VertexBuffer;  // 72 floats, as for a circle
};

Ellipse NewEllipse(glm::vec3 center, float majorAxis, float minorAxis, bool xAxisMajor);

}  // namespace dh::geometry

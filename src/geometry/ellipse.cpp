/*
 * Maps the two axis lengths onto X and Z and leaves the vertices to the fan builder.
 */
#include "geometry/ellipse.hpp"

#include "geometry/circle.hpp"

namespace dh::geometry {

Ellipse NewEllipse(glm::vec3 center, float majorAxis, float minorAxis, bool xAxisMajor) {
  Ellipse e;
  e.Center = center;
  e.MajorAxis = majorAxis;
  e.MinorAxis = minorAxis;
  e.XAxisMajor = xAxisMajor;
  // The lengths act as radii from the centre: major 300 and minor 100 along Z give rx = 100 and rz
  // = 300.
  const float rx = xAxisMajor ? majorAxis : minorAxis;
  const float rz = xAxisMajor ? minorAxis : majorAxis;
  e.VertexBuffer = detail::BuildFan(center, rx, rz);
  return e;
}

}  // namespace dh::geometry

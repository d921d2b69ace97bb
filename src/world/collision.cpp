/*
 * Tests points against collision shapes and finds the first entity that contains one.
 * CheckCollision takes the floor from the point's height, passes over entities not marked for that
 * floor, and leaves the rest to IsPointInEntity, which builds the footprint from origin and size
 * and picks the geometric test by shape.
 */
#include "world/collision.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "base/log.hpp"
#include "geometry/floor.hpp"

namespace dh::world {

namespace {

// The sign tells which side of the edge ki-kj the point is on, and 0 means on its line. For an
// edge from x 0, z 0 to x 0, z 10, a point at x 5, z 5 gives -50 and one at x -5, z 5 gives 50.
float edgeCross(glm::vec3 ki, glm::vec3 kj, glm::vec3 p) {
  return (kj.x - ki.x) * (p.z - ki.z) - (p.x - ki.x) * (kj.z - ki.z);
}

double sq(double v) { return v * v; }

}  // namespace

bool isPointInRectangle(glm::vec3 p, glm::vec3 k1, glm::vec3 k2, glm::vec3 k3, glm::vec3 k4) {
  const float c[4] = {edgeCross(k1, k2, p), edgeCross(k2, k3, p), edgeCross(k3, k4, p),
                      edgeCross(k4, k1, p)};
  const bool allPositive = c[0] > 0 && c[1] > 0 && c[2] > 0 && c[3] > 0;
  const bool allNegative = c[0] < 0 && c[1] < 0 && c[2] < 0 && c[3] < 0;
  return allPositive || allNegative;
}

float triangleArea(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3) {
  const float twice = p1.x * (p2.z - p3.z) + p2.x * (p3.z - p1.z) + p3.x * (p1.z - p2.z);
  return std::fabs(twice * 0.5f);
}

bool isPointInTriangle(glm::vec3 p, glm::vec3 t1, glm::vec3 t2, glm::vec3 t3) {
  const float whole = triangleArea(t1, t2, t3);
  const float parts = triangleArea(p, t2, t3) + triangleArea(t1, p, t3) + triangleArea(t1, t2, p);
  // Outside the triangle the parts add up to more than the whole. With corners (0, 0), (10, 0) and
  // (0, 10) the whole is 50, but the point (10, 10) gives three parts of 50, or 150.
  return std::fabs(whole - parts) <= 0.01f;
}

bool isPointInCircle(glm::vec3 p, glm::vec3 center, float radius) {
  return radius >= glm::length(p - center);
}

bool isPointInEllipseXAxisMajor(float a, float b, glm::vec3 p, glm::vec3 center) {
  const float a2 = a * a;
  const float b2 = b * b;
  const double dx = static_cast<double>(p.x - center.x);
  const double dz = static_cast<double>(p.z - center.z);
  // A zero axis makes a quotient infinite or NaN, and the comparison is then false.
  return sq(dx) / a2 + sq(dz) / b2 <= 1.0;
}

bool isPointInEllipseZAxisMajor(float a, float b, glm::vec3 p, glm::vec3 center) {
  const float a2 = a * a;
  const float b2 = b * b;
  const double dx = static_cast<double>(p.x - center.x);
  const double dz = static_cast<double>(p.z - center.z);
  return sq(dx) / b2 + sq(dz) / a2 <= 1.0;
}

bool CheckRamp(const fileio::CollisionEntity& entity) {
  return entity.Shape == kShapeRampA || entity.Shape == kShapeRampB;
}

bool CheckClimbBox(const fileio::CollisionEntity& entity) {
  return entity.Shape == kShapeClimbBoxA || entity.Shape == kShapeClimbBoxB;
}

bool IsPointInEntity(const fileio::CollisionEntity& e, glm::vec3 p) {
  const float x = static_cast<float>(e.X);
  const float z = static_cast<float>(e.Z);
  const float w = static_cast<float>(e.Width);
  const float d = static_cast<float>(e.Density);
  // The four corners go around the footprint in order, as the rectangle test needs; each triangle
  // shape leaves one of them out.
  const glm::vec3 a(x, 0.0f, z);
  const glm::vec3 b(x, 0.0f, z + d);
  const glm::vec3 c(x + w, 0.0f, z + d);
  const glm::vec3 corner(x + w, 0.0f, z);  // "E" of the footprint
  switch (e.Shape) {
    case kShapeRectangle:
    case kShapeClimbBoxA:
    case kShapeClimbBoxB:
    case kShapeRampA:
    case kShapeRampB:
      return isPointInRectangle(p, a, b, c, corner);
    case kShapeTriangleNoA:
      return isPointInTriangle(p, b, c, corner);
    case kShapeTriangleNoE:
      return isPointInTriangle(p, a, b, c);
    case kShapeTriangleNoB:
      return isPointInTriangle(p, a, c, corner);
    case kShapeCircle: {
      // The footprint's depth plays no part: a circle is as deep as it is wide.
      const float r = w / 2;
      // The centre is at height 0, so a raised point meets a smaller circle: with radius 1000 and
      // height 600 it is inside only up to 800 away on the floor plan.
      return isPointInCircle(p, glm::vec3(x + r, 0.0f, z + r), r);
    }
    case kShapeEllipseX:
      return isPointInEllipseXAxisMajor(w / 2, d / 2, p, glm::vec3(x + w / 2, 0.0f, z + d / 2));
    case kShapeEllipseZ:
      // The depth goes in first because this form divides dz by its first axis; width still
      // governs X.
      return isPointInEllipseZAxisMajor(d / 2, w / 2, p, glm::vec3(x + w / 2, 0.0f, z + d / 2));
    default:
      return false;
  }
}

std::optional<fileio::CollisionEntity> CheckCollision(const std::vector<fileio::CollisionEntity>& entities,
                                                      glm::vec3 point) {
  const int floor = geometry::FloorNumber(point.y);
  // Has to come before the loop, which uses the floor as an index into FloorCheck.
  if (floor < 0 || floor >= 32) return std::nullopt;
  for (const fileio::CollisionEntity& e : entities) {
    if (!e.FloorCheck[static_cast<size_t>(floor)]) continue;
    if (IsPointInEntity(e, point)) return e;
  }
  return std::nullopt;
}

void RemoveCollisionEntity(std::vector<fileio::CollisionEntity>& entities, int index) {
  for (auto it = entities.begin(); it != entities.end(); ++it) {
    if (it->ScaIndex == index) {
      entities.erase(it);
      base::Printf(base::Channel::Zones, base::Level::Debug, "Removing collision entity id  {}", index);
      // The erase has invalidated the iterator, so the loop must not go on.
      return;
    }
  }
}

}  // namespace dh::world

#pragma once
// Collision tests against the room's collision shapes.
//
// Every test works on the floor plan (X/Z) except the circle test, which measures a 3D distance.
// Each runs in exactly the precision the game relies on: the edge cases (a point on an edge, on
// a hypotenuse, one unit inside a circle) decide whether the player is blocked.
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "fileio/rdt_sca.hpp"

namespace dh::world {

// Shape numbers of the collision entities (Flag & 0xF); the ones not listed never block.
enum CollisionShape : int {
  kShapeRectangle = 0,
  kShapeTriangleNoA = 1,  // triangle B, C, E
  kShapeTriangleNoE = 2,  // triangle A, B, C
  kShapeTriangleNoB = 3,  // triangle A, C, E
  kShapeCircle = 6,
  kShapeEllipseX = 7,
  kShapeEllipseZ = 8,
  kShapeClimbBoxA = 9,
  kShapeClimbBoxB = 10,
  kShapeRampA = 11,
  kShapeRampB = 12,
};

// The first entity, in list order, that applies to the point's floor and contains the point;
// a copy. Points whose floor is outside 0..31 hit nothing.
std::optional<fileio::CollisionEntity> CheckCollision(const std::vector<fileio::CollisionEntity>& entities,
                                                      glm::vec3 point);

// Whether the entity is one of the two ramp shapes the player walks up and down.
bool CheckRamp(const fileio::CollisionEntity& entity);

// Whether the entity is a box the player climbs onto or down from.
bool CheckClimbBox(const fileio::CollisionEntity& entity);

// The shape test alone (no floor gating), for the entity's footprint.
bool IsPointInEntity(const fileio::CollisionEntity& entity, glm::vec3 point);

// Removes the first entity whose ScaIndex equals index, keeping the others' order, and prints
// "Removing collision entity id  <index>". An index not in the list changes nothing.
void RemoveCollisionEntity(std::vector<fileio::CollisionEntity>& entities, int index);

// Strictly inside the convex quadrilateral k1-k2-k3-k4 (either winding). A point on an edge is
// outside. Single precision.
bool isPointInRectangle(glm::vec3 p, glm::vec3 k1, glm::vec3 k2, glm::vec3 k3, glm::vec3 k4);

// |(p1.x (p2.z - p3.z) + p2.x (p3.z - p1.z) + p3.x (p1.z - p2.z)) * 0.5|, single precision.
float triangleArea(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3);

// Inside when the three partial areas add up to the whole within 0.01; points on an edge are
// inside.
bool isPointInTriangle(glm::vec3 p, glm::vec3 t1, glm::vec3 t2, glm::vec3 t3);

// Three-dimensional distance: a point above the floor is farther away by its height.
bool isPointInCircle(glm::vec3 p, glm::vec3 center, float radius);

// (dx^2 / a^2 + dz^2 / b^2) <= 1, with the squared differences and the division in double and
// a^2, b^2 in single precision. The Z form swaps the roles of a and b.
bool isPointInEllipseXAxisMajor(float a, float b, glm::vec3 p, glm::vec3 center);
bool isPointInEllipseZAxisMajor(float a, float b, glm::vec3 p, glm::vec3 center);

}  // namespace dh::world

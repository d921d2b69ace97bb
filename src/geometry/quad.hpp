#pragma once
// Four-cornered shapes and the two-triangle vertex lists drawn for them.
//
// Every builder returns its vertices as independent triangles (no index buffer), ready to be
// drawn as a triangle list. Coordinates are world units; shapes made from floor-plan data lie
// at Y = 0.
#include <array>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace dh::geometry {

struct Quad {
  // The outline in order: edges 0-1, 1-2, 2-3 and 3-0 are the sides. The point-in-zone test
  // walks the corners in this order, so builders must keep it.
  std::array<glm::vec3, 4> Vertices{glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
  std::vector<float> VertexBuffer;
};

// Triangles 0,1,2 and 0,3,2; 3 floats (x, y, z) per vertex, 18 floats in all.
Quad NewQuad(const std::array<glm::vec3, 4>& vertices);

// Corners (x, 0, z), (x, 0, z + depth), (x + width, 0, z + depth), (x + width, 0, z).
Quad NewRectangle(float x, float z, float width, float depth);

// Corners (p[0], 0, p[1]) in the given order; each point is (x, z).
Quad NewQuadFourPoints(glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, glm::vec2 p4);

// Triangles 0,1,2 and 0,3,2; 5 floats (x, y, z, u, v) per vertex, 30 floats in all.
std::vector<float> NewTexturedRectangle(const std::array<glm::vec3, 4>& positions,
                                        const std::array<glm::vec2, 4>& uvs);

// A model face. Triangles 0,1,3 and 0,2,3 (the mesh stores its quads in strip order); 8 floats
// (x, y, z, u, v, nx, ny, nz) per vertex, 48 floats in all. Vertices stay zero: a model face is
// never tested as a zone.
Quad NewQuadMD1(const std::array<glm::vec3, 4>& positions, const std::array<glm::vec2, 4>& uvs,
                const std::array<glm::vec3, 4>& normals);

}  // namespace dh::geometry

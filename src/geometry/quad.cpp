/*
 * Expands four corners into two separate triangles by walking a fixed index order and appending
 * each vertex to a flat float list. The floor-plan builders all end in NewQuad, which also keeps
 * the outline, while the textured and model builders interleave further attributes and return no
 * outline.
 */
#include "geometry/quad.hpp"

namespace dh::geometry {

namespace {

void append(std::vector<float>& out, const glm::vec3& v) {
  out.push_back(v.x);
  out.push_back(v.y);
  out.push_back(v.z);
}

void append(std::vector<float>& out, const glm::vec2& v) {
  out.push_back(v.x);
  out.push_back(v.y);
}

// For corners listed around the outline; both triangles share the diagonal 0-2.
constexpr int kQuadOrder[6] = {0, 1, 2, 0, 3, 2};
// For strip order, where the outline runs 0, 1, 3, 2, so the shared diagonal is 0-3. Using the
// other table here would make the triangles overlap.
constexpr int kStripOrder[6] = {0, 1, 3, 0, 2, 3};

}  // namespace

Quad NewQuad(const std::array<glm::vec3, 4>& vertices) {
  Quad q;
  q.Vertices = vertices;
  q.VertexBuffer.reserve(18);
  for (int i : kQuadOrder) append(q.VertexBuffer, vertices[i]);
  return q;
}

Quad NewRectangle(float x, float z, float width, float depth) {
  return NewQuad({glm::vec3(x, 0.0f, z), glm::vec3(x, 0.0f, z + depth),
                  glm::vec3(x + width, 0.0f, z + depth), glm::vec3(x + width, 0.0f, z)});
}

Quad NewQuadFourPoints(glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, glm::vec2 p4) {
  return NewQuad({glm::vec3(p1[0], 0.0f, p1[1]), glm::vec3(p2[0], 0.0f, p2[1]),
                  glm::vec3(p3[0], 0.0f, p3[1]), glm::vec3(p4[0], 0.0f, p4[1])});
}

std::vector<float> NewTexturedRectangle(const std::array<glm::vec3, 4>& positions,
                                        const std::array<glm::vec2, 4>& uvs) {
  std::vector<float> out;
  out.reserve(30);
  for (int i : kQuadOrder) {
    append(out, positions[i]);
    append(out, uvs[i]);
  }
  return out;
}

Quad NewQuadMD1(const std::array<glm::vec3, 4>& positions, const std::array<glm::vec2, 4>& uvs,
                const std::array<glm::vec3, 4>& normals) {
  Quad q;
  q.VertexBuffer.reserve(48);
  for (int i : kStripOrder) {
    // The order of these appends is the vertex layout, so it has to agree with whatever reads the
    // buffer.
    append(q.VertexBuffer, positions[i]);
    append(q.VertexBuffer, uvs[i]);
    append(q.VertexBuffer, normals[i]);
  }
  return q;
}

}  // namespace dh::geometry

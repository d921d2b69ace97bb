#pragma once
// A textured vertex list drawn in normalised device coordinates: the background quad and the
// camera-mask quads.
#include <cstdint>
#include <span>
#include <vector>

#include "render/globject.hpp"

namespace dh::render {

struct SceneEntity {
  GlTexture TextureId;
  std::vector<float> VertexBuffer;  // x, y, z, u, v per vertex
  GlVertexArray VertexArrayObject;
  GlBuffer VertexBufferObject;

  // Replaces the texture's picture with a 320 x 240 pixel list.
  void SetTexture(std::span<const uint16_t> pixels);
  void SetMesh(std::vector<float> vertices) { VertexBuffer = std::move(vertices); }
};

// New vertex array, buffer and texture; no picture and no vertices yet.
SceneEntity NewSceneEntity();

// Textured-quad vertex layout: position (3 floats) then texture coordinate (2 floats).
inline constexpr int kTexturedQuadFloatsPerVertex = 5;

// The common textured draw: upload the vertex list, describe the textured-quad layout, sampler
// on unit 0 with the texture bound, GL_TRIANGLES over every vertex. Draws nothing for an empty
// list. The caller has made the program current and set the uniforms that select the shading.
void drawTexturedQuads(uint32_t program, uint32_t vertexArrayObject, uint32_t vertexBufferObject,
                       uint32_t textureId, std::span<const float> vertices);

}  // namespace dh::render

/*
 * Creates the GL objects of a textured vertex list and draws it as triangles. RenderSceneEntity
 * obtains the program for the render type and hands it, with the entity's objects, to
 * drawTexturedQuads. The vertices are uploaded at each draw, so a new mesh shows at the next one
 * without further calls.
 */
#include "render/sceneentity.hpp"


#include "render/glapi.hpp"
#include "render/rendermain.hpp"
#include "render/texture.hpp"

namespace dh::render {

SceneEntity NewSceneEntity() {
  SceneEntity entity;
  entity.VertexArrayObject = NewGlVertexArray();
  entity.VertexBufferObject = NewGlBuffer();
  entity.TextureId = NewGlTexture();
  return entity;
}

void SceneEntity::SetTexture(std::span<const uint16_t> pixels) {
  UpdateTexture(TextureId, pixels, kScreenImageWidth, kScreenImageHeight);
}

void drawTexturedQuads(uint32_t program, uint32_t vertexArrayObject, uint32_t vertexBufferObject,
                       uint32_t textureId, std::span<const float> vertices) {
  // Counts whole vertices: 30 floats make 6 vertices, which is two triangles.
  const auto vertexCount = static_cast<GLsizei>(vertices.size() / kTexturedQuadFloatsPerVertex);
  if (vertexCount == 0) return;
  constexpr GLsizei stride = kTexturedQuadFloatsPerVertex * sizeof(float);

  glBindVertexArray(vertexArrayObject);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBufferObject);
  // The lists are tiny; uploading them at every draw keeps the entities free of dirty flags.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  // The attribute calls record the buffer bound at that moment, so the binding above must come
  // first. A vertex takes 20 bytes, with the texture coordinate starting at byte 12.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(1);

  setUniformInt(program, "diffuse", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textureId);
  glDrawArrays(GL_TRIANGLES, 0, vertexCount);

  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
}

void RenderDef::RenderSceneEntity(const SceneEntity* entity, int renderType) {
  // Leaves before useRenderType is called, so an entity with nothing to draw causes no program
  // selection.
  if (entity == nullptr || entity->VertexBuffer.empty()) return;
  drawTexturedQuads(useRenderType(renderType), entity->VertexArrayObject.Name(), entity->VertexBufferObject.Name(),
                    entity->TextureId.Name(), entity->VertexBuffer);
}

}  // namespace dh::render

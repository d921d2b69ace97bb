/*
 * Turns room item models into vertex lists and puts them into the item slots for the room script.
 * A placement goes from ItemSlotHooks to the free SetItemEntity, which checks the index, makes the
 * texture, has NewMD1Geometry build the vertices and sets position and angle. The shared state is
 * the ItemGroupEntity reached through RenderDef: its model and texture lists must be filled before
 * a placement.
 */
#include "render/itemmesh.hpp"

#include <algorithm>
#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/log.hpp"
#include "geometry/quad.hpp"
#include "render/rendermain.hpp"
#include "render/texture.hpp"

namespace dh::render {

namespace {

glm::vec3 toVec3(const fileio::MD1Vertex& v) {
  return glm::vec3{static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}

// Maps a face's texel to the texture: each palette owns a strip of width ImageWidth / NumPalettes.
struct TexelMapper {
  float width;
  float height;
  float stripWidth;
  glm::vec2 operator()(uint8_t u, uint8_t v, uint16_t page) const {
    // The low two bits of the page choose the strip. With a width of 256 and 2 palettes a strip is
    // 128 wide, so u = 10 on page 1 maps to (10 + 128) / 256 = 0.539.
    const float strip = static_cast<float>(page & 3);
    return glm::vec2{(static_cast<float>(u) + stripWidth * strip) / width, static_cast<float>(v) / height};
  }
};

void appendVertex(std::vector<float>& out, glm::vec3 p, glm::vec2 uv, glm::vec3 n) {
  out.insert(out.end(), {p.x, p.y, p.z, uv.x, uv.y, n.x, n.y, n.z});
}

}  // namespace

std::vector<float> NewMD1Geometry(const fileio::MD1Output& mesh, const fileio::TIMOutput& texture) {
  // A texture without size or palettes would turn every coordinate into a division by zero.
  if (texture.ImageWidth <= 0 || texture.ImageHeight <= 0 || texture.NumPalettes <= 0) {
    base::Fatalf("Item texture of {} x {} pixels with {} palettes cannot be mapped onto a model", texture.ImageWidth,
                 texture.ImageHeight, texture.NumPalettes);
  }
  const TexelMapper map{static_cast<float>(texture.ImageWidth), static_cast<float>(texture.ImageHeight),
                        static_cast<float>(texture.ImageWidth) / static_cast<float>(texture.NumPalettes)};
  std::vector<float> out;
  for (const fileio::MD1Object& c : mesh.Components) {
    // The mesh reader has checked every index against its lists and given each face a texture.
    for (size_t k = 0; k < c.TriangleIndices.size(); ++k) {
      // Entry k of both lists describes the same face; the indices point into this component's own
      // vertex and normal lists.
      const auto& i = c.TriangleIndices[k];
      const auto& t = c.TriangleTextures[k];
      appendVertex(out, toVec3(c.TriangleVertices[i.IndexVertex0]), map(t.U0, t.V0, t.Page),
                   toVec3(c.TriangleNormals[i.IndexNormal0]));
      appendVertex(out, toVec3(c.TriangleVertices[i.IndexVertex1]), map(t.U1, t.V1, t.Page),
                   toVec3(c.TriangleNormals[i.IndexNormal1]));
      appendVertex(out, toVec3(c.TriangleVertices[i.IndexVertex2]), map(t.U2, t.V2, t.Page),
                   toVec3(c.TriangleNormals[i.IndexNormal2]));
    }
    for (size_t k = 0; k < c.QuadIndices.size(); ++k) {
      const auto& i = c.QuadIndices[k];
      const auto& t = c.QuadTextures[k];
      const std::array<glm::vec3, 4> positions{
          toVec3(c.QuadVertices[i.IndexVertex0]), toVec3(c.QuadVertices[i.IndexVertex1]),
          toVec3(c.QuadVertices[i.IndexVertex2]), toVec3(c.QuadVertices[i.IndexVertex3])};
      const std::array<glm::vec2, 4> uvs{map(t.U0, t.V0, t.Page), map(t.U1, t.V1, t.Page), map(t.U2, t.V2, t.Page),
                                         map(t.U3, t.V3, t.Page)};
      const std::array<glm::vec3, 4> normals{
          toVec3(c.QuadNormals[i.IndexNormal0]), toVec3(c.QuadNormals[i.IndexNormal1]),
          toVec3(c.QuadNormals[i.IndexNormal2]), toVec3(c.QuadNormals[i.IndexNormal3])};
      // Entry n of all three arrays must belong to the same corner, because the quad is split into
      // triangles by corner number.
      const geometry::Quad quad = geometry::NewQuadMD1(positions, uvs, normals);
      out.insert(out.end(), quad.VertexBuffer.begin(), quad.VertexBuffer.end());
    }
  }
  return out;
}

void SetItemEntity(RenderDef& renderDef, const fileio::ScriptInstrObjModelSet& item) {
  // This must come before the range check, where 255 would fail against the 32 slots and end the
  // program.
  if (item.ObjectIndex == 255) return;
  ItemGroupEntity& group = *renderDef.ItemGroupEntity;
  const size_t i = item.ObjectIndex;
  // The script comes from the same room file as the models, but nothing ties its index to their
  // number: check rather than read past the lists or the 32 slots.
  if (i >= static_cast<size_t>(kItemSlotCount) || i >= group.ItemModelData.size() ||
      i >= group.ItemTextureData.size() || !group.ItemModelData[i] || !group.ItemTextureData[i]) {
    base::Fatalf("Room script places item model {}, but the room has {} item models and {} item textures", i,
                 group.ItemModelData.size(), group.ItemTextureData.size());
  }
  SceneMD1Entity& slot = *group.ModelObjectData[i];
  // The slot's previous texture (an earlier placement, maybe in another room) is freed here.
  slot.TextureId = NewTextureTIM(*group.ItemTextureData[i]);
  // The texture coordinates depend on this texture's size and palette count, so mesh and texture
  // must come from the same index.
  slot.VertexBuffer = NewMD1Geometry(*group.ItemModelData[i], *group.ItemTextureData[i]);
  slot.ModelPosition = glm::vec3{static_cast<float>(item.Position[0]), static_cast<float>(item.Position[1]),
                                 static_cast<float>(item.Position[2])};
  // A full turn is 4096 units, so a Direction[1] of 1024 gives 90 degrees.
  slot.RotationAngle = static_cast<float>(item.Direction[1]) * (1.0f / 4096.0f) * 360.0f;
}

void ItemSlotHooks::SetItemEntity(const fileio::ScriptInstrObjModelSet& item) {
  // Without the qualifier the name would find this one-argument method instead of the free
  // function.
  render::SetItemEntity(renderDef_, item);
}

void ItemSlotHooks::AddSprite(const fileio::ScriptInstrSceEsprOn& sprite) { renderDef_.AddSprite(sprite); }

int64_t ItemSlotHooks::ItemModelCount() const {
  const ItemGroupEntity& group = *renderDef_.ItemGroupEntity;
  // The smallest of the three sizes keeps an index below it valid in both lists and the slot
  // table: 5 meshes and 4 textures give 4.
  return static_cast<int64_t>(
      std::min({group.ItemModelData.size(), group.ItemTextureData.size(), static_cast<size_t>(kItemSlotCount)}));
}

void ItemSlotHooks::SetItemRotationAngle(int64_t index, float degrees) {
  // Unlike a placement, an index out of range is ignored here. The negative test has to precede
  // the cast to size_t, which would turn -1 into a huge index.
  if (index < 0 || index >= ItemModelCount()) return;
  renderDef_.ItemGroupEntity->ModelObjectData[static_cast<size_t>(index)]->RotationAngle = degrees;
}

}  // namespace dh::render

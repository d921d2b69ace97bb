#pragma once
// The room's static 3D objects: a fixed table of item slots that the room script fills.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "render/globject.hpp"

namespace dh::fileio {
struct TIMOutput;
struct MD1Output;
}  // namespace dh::fileio

namespace dh::render {

inline constexpr int kItemSlotCount = 32;

// One item slot.
struct SceneMD1Entity {
  GlTexture TextureId;  // replaced (and the old one freed) each time the slot is filled
  std::vector<float> VertexBuffer;  // model layout, 8 floats per vertex; empty until placed
  glm::vec3 ModelPosition{0.0f};
  float RotationAngle = 0.0f;  // degrees about Y
  // Taken by the player: not drawn, whatever the room script places in the slot, until the next
  // room load.
  bool Hidden = false;
  GlVertexArray VertexArrayObject;
  GlBuffer VertexBufferObject;
};

struct ItemGroupEntity {
  // The current room's item textures and meshes; entry i of both belongs to item model i.
  std::vector<std::shared_ptr<fileio::TIMOutput>> ItemTextureData;
  std::vector<std::shared_ptr<fileio::MD1Output>> ItemModelData;
  // The slots live for the whole run; a room load does not clear them.
  std::array<std::unique_ptr<SceneMD1Entity>, kItemSlotCount> ModelObjectData;
};

// Empty room lists and 32 empty slots, each with its own vertex array and buffer.
std::unique_ptr<ItemGroupEntity> NewItemGroupEntity();

}  // namespace dh::render

#include "render/item.hpp"

#include <epoxy/gl.h>

namespace dh::render {

std::unique_ptr<ItemGroupEntity> NewItemGroupEntity() {
  auto group = std::make_unique<ItemGroupEntity>();
  for (auto& slot : group->ModelObjectData) {
    slot = std::make_unique<SceneMD1Entity>();
    glGenVertexArrays(1, &slot->VertexArrayObject);
    glGenBuffers(1, &slot->VertexBufferObject);
  }
  return group;
}

}  // namespace dh::render

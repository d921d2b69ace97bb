/*
 * Builds the item slot table; a context must be current, since each slot gets its GL objects here.
 */
#include "render/item.hpp"

namespace dh::render {

std::unique_ptr<ItemGroupEntity> NewItemGroupEntity() {
  auto group = std::make_unique<ItemGroupEntity>();
  for (auto& slot : group->ModelObjectData) {
    slot = std::make_unique<SceneMD1Entity>();
    slot->VertexArrayObject = NewGlVertexArray();
    slot->VertexBufferObject = NewGlBuffer();
  }
  return group;
}

}  // namespace dh::render

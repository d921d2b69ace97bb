#pragma once
// Room item models as drawable vertex lists, and the room scripts' access to the item slots.
#include <cstdint>
#include <vector>

#include "fileio/md1.hpp"
#include "fileio/tim.hpp"
#include "render/item.hpp"
#include "script/renderhooks.hpp"

namespace dh::render {

struct RenderDef;

// The mesh's faces as the model vertex layout (position, texture coordinate, normal; three
// vertices per triangle): per component its triangles, then its quads as two triangles each
// (corners 0, 1, 3 and 0, 2, 3). Texture coordinates address the face's palette strip of the
// texture (Page AND 3), the texture being NumPalettes strips side by side.
std::vector<float> NewMD1Geometry(const fileio::MD1Output& mesh, const fileio::TIMOutput& texture);

// Fills item slot ObjectIndex from the room's item model and texture of that index: a new texture,
// the vertex list, the position and the facing (Direction[1] in 1/4096 turns). Index 255 means
// "no object" and changes nothing. An index the room has no model for ends the program.
void SetItemEntity(RenderDef& renderDef, const fileio::ScriptInstrObjModelSet& item);

// The room scripts' view of the renderer: the item slots and the room's sprite effects.
class ItemSlotHooks final : public script::RenderHooks {
 public:
  explicit ItemSlotHooks(RenderDef& renderDef) : renderDef_(renderDef) {}
  void SetItemEntity(const fileio::ScriptInstrObjModelSet& item) override;
  void AddSprite(const fileio::ScriptInstrSceEsprOn& sprite) override;
  // The room's item models that have both a mesh and a texture, at most the 32 slots.
  int64_t ItemModelCount() const override;
  void SetItemRotationAngle(int64_t index, float degrees) override;

 private:
  RenderDef& renderDef_;
};

}  // namespace dh::render

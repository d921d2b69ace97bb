#pragma once
// What the script interpreter needs from the renderer. The interpreter is pure C++ and never sees
// OpenGL; the renderer implements this and is handed to RunScript.
#include <cstdint>

#include "fileio/scd_instructions.hpp"

namespace dh::script {

class RenderHooks {
 public:
  virtual ~RenderHooks() = default;

  // Shows (or, with ObjectIndex 255, hides) one of the room's item models as the record says.
  virtual void SetItemEntity(const fileio::ScriptInstrObjModelSet& item) = 0;
  // Places a sprite effect at the record's position.
  virtual void AddSprite(const fileio::ScriptInstrSceEsprOn& sprite) = 0;
  // Number of item model instances the room has (the valid indexes for SetItemRotationAngle).
  virtual int64_t ItemModelCount() const = 0;
  // Turns item model instance `index` (0 <= index < ItemModelCount()) to `degrees`.
  virtual void SetItemRotationAngle(int64_t index, float degrees) = 0;
};

}  // namespace dh::script

/*
 * Draws the room's characters from a list rebuilt out of the game's state, keeping GL objects and
 * animation progress between frames. BuildCharacterDraws pairs present characters with their
 * models. RenderCharacters then finds or creates the entity for each model, which characters
 * wearing the same model share, while each character Id has its own animation.
 */
#include "render/characterentity.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "fileio/pld.hpp"
#include "game/character.hpp"
#include "game/player.hpp"
#include "render/itemmesh.hpp"
#include "render/texture.hpp"

namespace dh::render {

std::unique_ptr<CharacterModelEntity> NewCharacterModelEntity(std::shared_ptr<const fileio::PLDOutput> model) {
  auto entity = std::make_unique<CharacterModelEntity>();
  entity->VertexArrayObject = NewGlVertexArray();
  entity->VertexBufferObject = NewGlBuffer();
  entity->TextureId = NewTextureTIM(model->TextureData);
  entity->VertexBuffer = NewMD1Geometry(model->MeshData, model->TextureData);
  entity->Components = calculateComponentOffsets(model->MeshData);
  // Moved last, because the lines above still read the model through this pointer.
  entity->Model = std::move(model);
  return entity;
}

double CharacterEntities::SecondsToNextStep() const {
  // Infinity is the neutral start for the minimum and the answer when no animation is held.
  double seconds = std::numeric_limits<double>::infinity();
  for (const auto& [id, playing] : Animations) seconds = std::min(seconds, playing.Animation.SecondsToNextStep());
  return seconds;
}

void RenderCharacters(uint32_t program, const std::vector<CharacterDraw>& characters, CharacterEntities& entities,
                      double elapsedSeconds) {
  std::set<int> drawn;
  for (const CharacterDraw& c : characters) {
    if (!c.Model) continue;
    auto& slot = entities.Models[c.Model.get()];
    // The entity holds the model, so no other model can come to live at the same address.
    if (!slot) slot = NewCharacterModelEntity(c.Model);
    CharacterEntities::Playing& playing = entities.Animations[c.Id];
    // A new entry has a null model, so this covers both a first appearance and a change of model.
    if (playing.Model != c.Model.get()) playing = {c.Model.get(), NewAnimation()};
    drawn.insert(c.Id);

    glm::mat4 modelMatrix(1.0f);
    modelMatrix[3] = glm::vec4(c.Position, 1.0f);
    // Rotation applies first, about the model's own origin, and then the translation; the other
    // order would swing the character around the world origin.
    modelMatrix = modelMatrix * game::FacingMatrix(c.RotationDegrees);
    RenderSkinnedModel(program, modelMatrix, *c.Model, playing.Animation, c.Animation, elapsedSeconds,
                       {slot->VertexArrayObject.Name(), slot->VertexBufferObject.Name(), slot->VertexBuffer,
                        slot->TextureId.Name(), slot->Components});
  }
  // A character missing for one frame loses its animation progress, but the model entities stay
  // for reuse.
  std::erase_if(entities.Animations, [&](const auto& entry) { return drawn.count(entry.first) == 0; });
}

std::vector<CharacterDraw> BuildCharacterDraws(const game::RoomCharacters& characters, game::CharacterModels& models) {
  std::vector<CharacterDraw> out;
  for (const game::Character& c : characters.List) {
    if (!c.Present()) continue;
    auto model = models.Get(c.ModelType);
    if (!model) continue;
    out.push_back({c.Id, std::move(model), c.Position, c.FacingDegrees(), c.Animation});
  }
  return out;
}

}  // namespace dh::render

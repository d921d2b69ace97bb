#pragma once
// The room's characters as drawn: each one's model skinned and animated as the player's is, with
// the player's program (lit by the camera's light, hidden by closer camera masks), each animation
// by number from the model's own animation set.
//
// The game fills RenderDef::Characters every frame (BuildCharacterDraws); the renderer keeps what
// must outlive a frame: the GL objects of every model shown and every character's animation.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "render/globject.hpp"
#include "render/playerentity.hpp"

namespace dh::game {
struct RoomCharacters;
class CharacterModels;
}  // namespace dh::game

namespace dh::render {

// One character to draw in the next frame.
struct CharacterDraw {
  int Id = 0;  // whose animation this is, from frame to frame
  std::shared_ptr<const fileio::PLDOutput> Model;
  glm::vec3 Position{0.0f};
  float RotationDegrees = 0.0f;  // the player's convention: 0 faces +X, 90 faces -Z
  int Animation = kNoPose;       // number in the model's animation set; none: the rest posture
};

// The texture, vertex list and GL objects of one character model, made the first time a
// character wearing it is drawn.
struct CharacterModelEntity {
  std::shared_ptr<const fileio::PLDOutput> Model;
  GlTexture TextureId;
  std::vector<float> VertexBuffer;
  std::vector<ComponentOffsets> Components;
  GlVertexArray VertexArrayObject;
  GlBuffer VertexBufferObject;
};

std::unique_ptr<CharacterModelEntity> NewCharacterModelEntity(std::shared_ptr<const fileio::PLDOutput> model);

// What the renderer keeps of the characters between frames.
struct CharacterEntities {
  std::map<const fileio::PLDOutput*, std::unique_ptr<CharacterModelEntity>> Models;
  struct Playing {
    const fileio::PLDOutput* Model = nullptr;
    render::Animation Animation;
  };
  // By character Id: the animation goes on from frame to frame while the character is drawn with
  // the same model, and starts afresh otherwise.
  std::map<int, Playing> Animations;

  // Seconds until some character's animation shows its next frame (infinity: none moves).
  double SecondsToNextStep() const;
};

// Draws the characters, each advancing its own animation, and forgets the animations of the
// characters not in the list.
void RenderCharacters(uint32_t program, const std::vector<CharacterDraw>& characters, CharacterEntities& entities,
                      double elapsedSeconds);

// The present characters of the room with the models they wear; a character whose model cannot
// be had is left out.
std::vector<CharacterDraw> BuildCharacterDraws(const game::RoomCharacters& characters, game::CharacterModels& models);

}  // namespace dh::render

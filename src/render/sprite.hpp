#pragma once
// Sprite effects of the current room (flames, sparks): one texture per animation frame of every
// effect, a world-space quad for every effect the room script switches on, and the step that
// draws them as camera-facing, animated sprites.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "fileio/esp.hpp"
#include "fileio/scd_instructions.hpp"
#include "render/globject.hpp"

namespace dh::render {

// Size of one sprite-sheet pixel in the world when a sprite is drawn.
inline constexpr float kSpriteWorldUnitsPerPixel = 12.0f;
// Unit of the frame records' display time.
inline constexpr double kSpriteTickSeconds = 1.0 / 30.0;
// Side, in world units, of the quad a sprite-on instruction appends to the group's vertex list.
inline constexpr float kSpriteQuadSide = 2048.0f;

// How one animation frame of an effect is drawn.
struct SpriteFrame {
  uint32_t TextureId = 0;  // 0: the frame shows nothing (a side of 0); owned by the group's pool
  int Side = 0;            // pixels
  glm::vec2 Offset{0.0f};  // top-left corner from the effect's origin, pixels, y down
  double Seconds = kSpriteTickSeconds;
};

// One switched-on effect.
struct SpriteInstance {
  int EffectId = 0;
  glm::vec3 Position{0.0f};
  double StartSeconds = 0;  // group clock at which its animation starts
};

struct SpriteGroupEntity {
  std::map<int, int> SpriteTextureIndexMap;           // effect id -> index into TextureIdPool
  std::vector<std::vector<GlTexture>> TextureIdPool;  // per effect, its frames' textures in order
  std::vector<float> VertexBuffer;                    // one textured quad per sprite-on instruction
  GlVertexArray VertexArrayObject;
  GlBuffer VertexBufferObject;

  // What the draw step needs beyond the textures: per effect (same index as TextureIdPool) every
  // frame record, the effects switched on so far, the time the group has been drawn, and the
  // room file named in warnings.
  std::vector<std::vector<SpriteFrame>> Frames;
  std::vector<SpriteInstance> Instances;
  double Clock = 0;
  std::string RoomFile;
  std::set<int> WarnedEffectIds;
};

// Textures of every effect of the room. A frame naming a sprite the effect does not have, or a
// piece outside the effect's sheet, ends the program naming `roomFile`.
std::shared_ptr<SpriteGroupEntity> NewSpriteGroupEntity(const std::vector<fileio::SpriteData>& sprites,
                                                        const std::string& roomFile);
// Textures of the effect's frames, in frame order; frames of side 0 get none.
std::vector<GlTexture> BuildSpriteTexture(const fileio::SpriteData& sprite, const std::string& roomFile);
// The effect's frames as drawn, every frame record included; same checks as BuildSpriteTexture.
// The frames name their textures, which are appended to `textures`: the frames stay valid as long
// as those owners live.
std::vector<SpriteFrame> buildSpriteFrames(const fileio::SpriteData& sprite, const std::string& roomFile,
                                           std::vector<GlTexture>& textures);

// The sheet piece of one frame, side x side pixels from (x, y): 0 stays 0 (see-through), any
// other value gets the opaque bit.
std::vector<uint16_t> cutSpritePiece(const fileio::TIMOutput& sheet, int x, int y, int side);

// The quad a sprite-on instruction appends: corners p, p + A s, p + A s + B s, p + B s with s the
// quad side and A, B the first two columns of the view matrix's rotation part.
std::vector<float> buildSpriteQuad(const glm::mat4& view, glm::vec3 position);

// Records a switched-on effect and appends its quad. An effect the room does not have is kept
// out of drawing with one warning per effect id.
void addSprite(SpriteGroupEntity& group, const glm::mat4& view, const fileio::ScriptInstrSceEsprOn& sprite);

// Advances the group's clock and draws every switched-on effect's current frame as a quad facing
// the camera, depth-tested, with texel 0 see-through.
void RenderSprites(uint32_t program, SpriteGroupEntity& group, const glm::mat4& view, double elapsedSeconds);
// Seconds of the group's clock until some switched-on effect shows another frame; infinity when
// none of them animates (no effect on, or only one frame each).
double SecondsToNextSpriteFrame(const SpriteGroupEntity& group);
// The quad of one frame of an instance: its top-left corner at the frame's pixel offset from the
// instance's position, measured along the camera's right and down directions.
std::vector<float> buildSpriteBillboard(const glm::mat4& view, glm::vec3 position, const SpriteFrame& frame);

}  // namespace dh::render

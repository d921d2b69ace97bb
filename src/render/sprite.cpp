/*
 * Turns a room's sprite effects into textures and draws the switched-on ones as animated quads
 * turned to the camera. NewSpriteGroupEntity fills the frame lists and texture pools under one
 * shared index, and addSprite then records instances against it. RenderSprites advances the
 * group's clock, picks each instance's frame from the time since its start and draws a billboard
 * for it; SecondsToNextSpriteFrame reads the same clock without moving it. Frames hold only
 * texture names, so the pools must live as long as the frames are drawn.
 */
#include "render/sprite.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <fmt/format.h>
#include <glm/vec2.hpp>

#include "base/log.hpp"
#include "geometry/quad.hpp"
#include "render/glapi.hpp"
#include "render/rendermain.hpp"
#include "render/sceneentity.hpp"
#include "render/texture.hpp"

namespace dh::render {

namespace {

constexpr uint16_t kOpaqueBit = 0x8000;
// Effects switched on together would flicker in step; each later one starts this much further
// into its cycle.
constexpr double kInstanceStagger = 0.37;

// Texture coordinates of the corners: 0 top-left of the piece, then clockwise on screen.
const std::array<glm::vec2, 4> kSpriteUVs{glm::vec2{0.0f, 0.0f}, glm::vec2{1.0f, 0.0f}, glm::vec2{1.0f, 1.0f},
                                          glm::vec2{0.0f, 1.0f}};

// The order of the tests matters: the sprite index is checked before FramePositions is read with
// it, and the sheet before it is dereferenced.
void checkPiece(const fileio::SpriteData& sprite, size_t frameIndex, const fileio::AnimFrame& frame,
                const std::string& roomFile) {
  if (frame.SpriteId >= sprite.FramePositions.size()) {
    base::Fatalf("{}: sprite effect {} frame {} shows sprite {}, but the effect has {} sprites", roomFile, sprite.Id,
                 frameIndex, frame.SpriteId, sprite.FramePositions.size());
  }
  if (!sprite.ImageData) {
    base::Fatalf("{}: sprite effect {} has frames to show but no sprite sheet", roomFile, sprite.Id);
  }
  const fileio::AnimSprite& at = sprite.FramePositions[frame.SpriteId];
  const fileio::TIMOutput& sheet = *sprite.ImageData;
  const size_t height = sheet.PixelData.size();
  const size_t width = height == 0 ? 0 : sheet.PixelData.front().size();
  // A piece may end exactly at the sheet's edge: side 16 at x 112 fits a width of 128, at x 113 it
  // does not.
  if (at.ImageX + static_cast<size_t>(frame.SquareSide) > width ||
      at.ImageY + static_cast<size_t>(frame.SquareSide) > height) {
    base::Fatalf("{}: sprite effect {} frame {} cuts a {} x {} piece at ({}, {}) out of a {} x {} sheet", roomFile,
                 sprite.Id, frameIndex, frame.SquareSide, frame.SquareSide, at.ImageX, at.ImageY, width, height);
  }
}

// glm indexes columns first, so a row is gathered across three columns. The fourth, the
// translation, is left out because only directions are wanted.
glm::vec3 viewRow(const glm::mat4& view, int row) { return glm::vec3(view[0][row], view[1][row], view[2][row]); }

}  // namespace

// Does no bounds check of its own: the piece must lie inside the sheet, which buildSpriteFrames
// ensures by calling checkPiece first.
std::vector<uint16_t> cutSpritePiece(const fileio::TIMOutput& sheet, int x, int y, int side) {
  std::vector<uint16_t> pixels;
  pixels.reserve(static_cast<size_t>(side) * static_cast<size_t>(side));
  for (int row = y; row < y + side; ++row) {
    const auto& line = sheet.PixelData[static_cast<size_t>(row)];
    for (int col = x; col < x + side; ++col) {
      const uint16_t v = line[static_cast<size_t>(col)];
      // 0x1234 becomes 0x9234, for example.
      pixels.push_back(v == 0 ? 0 : static_cast<uint16_t>(v | kOpaqueBit));
    }
  }
  return pixels;
}

std::vector<SpriteFrame> buildSpriteFrames(const fileio::SpriteData& sprite, const std::string& roomFile,
                                           std::vector<GlTexture>& textures) {
  std::vector<SpriteFrame> frames;
  frames.reserve(sprite.FrameData.size());
  for (size_t k = 0; k < sprite.FrameData.size(); ++k) {
    const fileio::AnimFrame& f = sprite.FrameData[k];
    SpriteFrame out;
    // A time of 0 counts as one tick, so every frame takes up part of the cycle; a time of 3 gives
    // 0.1 s.
    out.Seconds = std::max<int>(f.Time, 1) * kSpriteTickSeconds;
    // A frame of side 0 skips the checks and keeps texture 0, yet is still pushed below, so it
    // holds its time in the cycle as a blank gap.
    if (f.SquareSide != 0) {
      checkPiece(sprite, k, f, roomFile);
      const fileio::AnimSprite& at = sprite.FramePositions[f.SpriteId];
      out.Side = f.SquareSide;
      out.Offset = glm::vec2(static_cast<float>(at.OffsetX + f.X), static_cast<float>(at.OffsetY + f.Y));
      textures.push_back(BuildTexture(cutSpritePiece(*sprite.ImageData, at.ImageX, at.ImageY, f.SquareSide),
                                      f.SquareSide, f.SquareSide));
      out.TextureId = textures.back().Name();
    }
    frames.push_back(out);
  }
  return frames;
}

std::vector<GlTexture> BuildSpriteTexture(const fileio::SpriteData& sprite, const std::string& roomFile) {
  std::vector<GlTexture> textures;
  buildSpriteFrames(sprite, roomFile, textures);
  return textures;
}

std::shared_ptr<SpriteGroupEntity> NewSpriteGroupEntity(const std::vector<fileio::SpriteData>& sprites,
                                                        const std::string& roomFile) {
  auto group = std::make_shared<SpriteGroupEntity>();
  group->RoomFile = roomFile;
  for (const fileio::SpriteData& s : sprites) {
    std::vector<GlTexture> textures;
    // Both lists grow by one entry per effect, even one without frames, which keeps their indexes
    // equal to the effect's position in `sprites`.
    group->Frames.push_back(buildSpriteFrames(s, roomFile, textures));
    group->TextureIdPool.push_back(std::move(textures));
  }
  // A later effect with the same id takes the id over.
  for (size_t i = 0; i < sprites.size(); ++i) group->SpriteTextureIndexMap[sprites[i].Id] = static_cast<int>(i);
  group->VertexArrayObject = NewGlVertexArray();
  group->VertexBufferObject = NewGlBuffer();
  return group;
}

std::vector<float> buildSpriteQuad(const glm::mat4& view, glm::vec3 position) {
  // Element (row r, column c) of the view matrix is view[c][r].
  const glm::vec3 a(view[0][0], view[0][1], view[0][2]);
  const glm::vec3 b(view[1][0], view[1][1], view[1][2]);
  auto at = [&](float u, float v) { return position + a * (u * kSpriteQuadSide) + b * (v * kSpriteQuadSide); };
  // With an identity view and position 0, the picture's top-left corner lands on (0, 2048, 0) and
  // its bottom-left corner on the position itself.
  return geometry::NewTexturedRectangle({at(0, 1), at(1, 1), at(1, 0), at(0, 0)}, kSpriteUVs);
}

void addSprite(SpriteGroupEntity& group, const glm::mat4& view, const fileio::ScriptInstrSceEsprOn& sprite) {
  const glm::vec3 position(static_cast<float>(sprite.X), static_cast<float>(sprite.Y), static_cast<float>(sprite.Z));
  // The quad is appended before the id is looked up, so an unknown effect adds a quad but no
  // instance, and indexes into the two lists can differ.
  const std::vector<float> quad = buildSpriteQuad(view, position);
  group.VertexBuffer.insert(group.VertexBuffer.end(), quad.begin(), quad.end());

  if (!group.SpriteTextureIndexMap.contains(sprite.Id)) {
    // The script and the effects come from one room file, but nothing ties the id to an effect:
    // show the rest of the room rather than end the game over a missing flame.
    if (group.WarnedEffectIds.insert(sprite.Id).second) {
      base::WarnStdoutf(base::Channel::Render, "sprite effect {} is not in {}; it is not drawn", sprite.Id,
                        group.RoomFile);
      std::fflush(stdout);
    }
    return;
  }
  // Setting the start back puts the instance ahead in its cycle: the third one recorded begins
  // 0.74 s in.
  const double start = group.Clock - kInstanceStagger * static_cast<double>(group.Instances.size());
  group.Instances.push_back({sprite.Id, position, start});
}

std::vector<float> buildSpriteBillboard(const glm::mat4& view, glm::vec3 position, const SpriteFrame& frame) {
  // The camera's right and up directions in the world are the first two rows of the view
  // rotation; picture rows run down the screen, against the camera's up.
  const glm::vec3 right = viewRow(view, 0) * kSpriteWorldUnitsPerPixel;
  const glm::vec3 down = -viewRow(view, 1) * kSpriteWorldUnitsPerPixel;
  // With an identity view, an offset of (-16, -32) moves the corner 192 units left and 384 up,
  // since `down` is then (0, -12, 0).
  const glm::vec3 topLeft = position + right * frame.Offset.x + down * frame.Offset.y;
  const float side = static_cast<float>(frame.Side);
  return geometry::NewTexturedRectangle(
      {topLeft, topLeft + right * side, topLeft + right * side + down * side, topLeft + down * side}, kSpriteUVs);
}

namespace {

// The frame of `frames` showing `t` seconds into a looping cycle (none for an empty or timeless
// cycle), and how many seconds of it are left.
struct CyclePlace {
  const SpriteFrame* Frame = nullptr;
  double SecondsLeft = 0;
};

// Wraps `t` into one cycle, then takes off frame lengths until the rest falls inside a frame. With
// frames of 0.1 s and 0.2 s, t = 0.75 wraps to 0.15 and shows the second frame with 0.15 s left; t
// = -0.05 wraps to 0.25 and leaves 0.05 s.
CyclePlace placeInCycle(const std::vector<SpriteFrame>& frames, double t) {
  double cycle = 0;
  for (const SpriteFrame& f : frames) cycle += f.Seconds;
  if (frames.empty() || cycle <= 0) return {};
  t = std::fmod(t, cycle);
  if (t < 0) t += cycle;
  for (const SpriteFrame& f : frames) {
    if (t < f.Seconds) return {&f, f.Seconds - t};
    t -= f.Seconds;
  }
  // Reached when rounding leaves `t` at or just past the end of the last frame.
  return {&frames.back(), 0};
}

const SpriteFrame* frameAt(const std::vector<SpriteFrame>& frames, double t) { return placeInCycle(frames, t).Frame; }

}  // namespace

double SecondsToNextSpriteFrame(const SpriteGroupEntity& group) {
  double soonest = std::numeric_limits<double>::infinity();
  for (const SpriteInstance& instance : group.Instances) {
    const auto index = group.SpriteTextureIndexMap.find(instance.EffectId);
    if (index == group.SpriteTextureIndexMap.end()) continue;
    const auto& frames = group.Frames[static_cast<size_t>(index->second)];
    if (frames.size() < 2) continue;
    const CyclePlace place = placeInCycle(frames, group.Clock - instance.StartSeconds);
    if (place.Frame != nullptr) soonest = std::min(soonest, place.SecondsLeft);
  }
  return soonest;
}

void RenderSprites(uint32_t program, SpriteGroupEntity& group, const glm::mat4& view, double elapsedSeconds) {
  group.Clock += elapsedSeconds;
  bool typeSet = false;
  for (const SpriteInstance& instance : group.Instances) {
    // `at` finds the id because addSprite records an instance only after finding it in the map.
    const auto& frames = group.Frames[static_cast<size_t>(group.SpriteTextureIndexMap.at(instance.EffectId))];
    const SpriteFrame* frame = frameAt(frames, group.Clock - instance.StartSeconds);
    if (frame == nullptr || frame->TextureId == 0) continue;
    // The uniform is written just before the first quad, so a call with nothing to show leaves it
    // untouched.
    if (!typeSet) {
      setUniformInt(program, "renderType", kRenderTypeSprite);
      typeSet = true;
    }
    const std::vector<float> quad = buildSpriteBillboard(view, instance.Position, *frame);
    drawTexturedQuads(program, group.VertexArrayObject.Name(), group.VertexBufferObject.Name(), frame->TextureId,
                      quad);
  }
}

}  // namespace dh::render

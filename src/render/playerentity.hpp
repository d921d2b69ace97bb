#pragma once
// The player character as drawn: a mesh of rigid components placed through the skeleton, posed
// by the current animation frame, advanced in real time.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "render/globject.hpp"

namespace dh::fileio {
struct PLDOutput;
struct EDDOutput;
struct EMROutput;
struct MD1Output;
}  // namespace dh::fileio

namespace dh::game {
struct Player;
}  // namespace dh::game

namespace dh::render {

// A pose number that shows no animation: the components sit at their skeleton offsets.
inline constexpr int kNoPose = -1;
// Shortest time an animation frame stays on screen, in milliseconds.
inline constexpr double kAnimationFrameMilliseconds = 30.0;

// Playback state of one animated model.
struct Animation {
  double TotalTime = 0;  // milliseconds accumulated since the last frame step
  int FrameIndex = 0;    // position within the current pose's frame list
  int FrameNumber = 0;   // skeleton frame shown
  int CurPose = kNoPose;

  // Advances by `elapsedSeconds` while showing `pose` of `index`: a changed pose starts at its
  // first entry (keeping the time already accumulated); at most one step per call, once at
  // least 30 ms have gathered, the excess dropped; the last entry loops to the first. A pose the
  // index does not have is shown as the rest posture.
  void UpdateAnimationFrame(int pose, const fileio::EDDOutput& index, double elapsedSeconds);
  // Seconds until the next step can come while the pose stays; infinity at rest (no pose).
  double SecondsToNextStep() const;
};

Animation NewAnimation();

// Where one component's floats lie in the model vertex list.
struct ComponentOffsets {
  int64_t StartIndex = 0;
  int64_t EndIndex = 0;
};

struct PlayerEntity {
  GlTexture TextureId;
  std::vector<float> VertexBuffer;  // model layout, all components, triangles then quads each
  std::shared_ptr<const fileio::PLDOutput> PLDOutput;
  const game::Player* Player = nullptr;  // none until the first game frame
  int AnimationPoseNumber = kNoPose;
  // Where the player's animation stands. It only moves while the player is drawn, so the
  // animation pauses while a menu is shown.
  Animation PlayerAnimation;
  GlVertexArray VertexArrayObject;
  GlBuffer VertexBufferObject;
  // The component ranges of VertexBuffer; they depend on the mesh only, so they are worked out
  // once instead of on every frame.
  std::vector<ComponentOffsets> Components;

  // Whom to draw in the next frame, in which pose.
  void UpdatePlayerEntity(const game::Player& player);
};

// Texture, vertex list and GL objects for the decoded player model; no player yet, no pose.
std::unique_ptr<PlayerEntity> NewPlayerEntity(std::shared_ptr<const fileio::PLDOutput> model);

// Draws the player with its model matrix, each component with its own skeleton transform, after
// advancing the entity's animation. Draws nothing while the entity has no player.
void RenderAnimatedEntity(uint32_t program, PlayerEntity& entity, double elapsedSeconds);

// What a skinned model is drawn from: its texture, its vertex list, its component ranges and the
// GL objects the list is uploaded through. The player's entity and every character model's have
// one.
struct SkinnedMesh {
  uint32_t VertexArrayObject = 0;
  uint32_t VertexBufferObject = 0;
  std::span<const float> Vertices;
  uint32_t TextureId = 0;
  std::span<const ComponentOffsets> Components;
};

// Draws a skinned model at the model matrix after advancing its animation in `pose` by the
// elapsed time: each component with its own skeleton transform, with the current render type's
// program (the player's: lit by the camera's light, behind closer camera masks).
void RenderSkinnedModel(uint32_t program, const glm::mat4& modelMatrix, const fileio::PLDOutput& model,
                        Animation& animation, int pose, double elapsedSeconds, const SkinnedMesh& mesh);

// Transform of every component for the animation's current frame: component 0 first, each child
// placed relative to its parent (offset, then the frame's rotations about X, Y and Z in that
// order). Components the skeleton does not reach from component 0 keep a zero matrix and so
// collapse to a point. `componentCount` is the number of mesh components.
std::vector<glm::mat4> buildComponentTransforms(const fileio::EMROutput& skeleton, size_t componentCount,
                                                const Animation& animation);

// The float range of every component: 24 floats per triangle, 48 per quad, in mesh order.
std::vector<ComponentOffsets> calculateComponentOffsets(const fileio::MD1Output& mesh);

}  // namespace dh::render

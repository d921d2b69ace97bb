/*
 * Plays a model's frame-based animation and draws its rigid components, each under its own matrix.
 * RenderSkinnedModel steps the Animation, turns the selected frame into component matrices,
 * uploads the vertex list and issues one draw call per component. An index means the same
 * component in the mesh ranges, the transforms and the skeleton, so their order must stay in step.
 * RenderAnimatedEntity feeds this from a PlayerEntity once UpdatePlayerEntity has given it a
 * player.
 */
#include "render/playerentity.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/log.hpp"
#include "fileio/pld.hpp"
#include "game/player.hpp"
#include "render/glapi.hpp"
#include "render/itemmesh.hpp"
#include "render/rendermain.hpp"
#include "render/texture.hpp"

namespace dh::render {

namespace {

// Floats a face adds to the model vertex list: three vertices of 8 floats per triangle, a quad
// drawn as two triangles.
constexpr int64_t kFloatsPerTriangle = 3 * kModelFloatsPerVertex;
constexpr int64_t kFloatsPerQuad = 6 * kModelFloatsPerVertex;

// An empty frame list counts as no pose, which lets callers read entry 0 without a further check.
bool hasPose(const fileio::EDDOutput& index, int pose) {
  return pose >= 0 && static_cast<size_t>(pose) < index.AnimationIndexFrames.size() &&
         !index.AnimationIndexFrames[static_cast<size_t>(pose)].empty();
}

}  // namespace

Animation NewAnimation() { return Animation{}; }

void Animation::UpdateAnimationFrame(int pose, const fileio::EDDOutput& index, double elapsedSeconds) {
  // The walking poses are numbered by the engine, not by the model file: a model with fewer
  // animations shows those poses at rest rather than reading past its list.
  if (!hasPose(index, pose)) pose = kNoPose;

  // CurPose is still the pose of the previous call here, so time spent at rest is not counted and
  // a pose entered from rest starts with an empty clock.
  if (CurPose == kNoPose) {
    TotalTime = 0;
  } else {
    TotalTime += elapsedSeconds * 1000.0;
  }
  // TotalTime is left alone, so a change can be followed by a step in the same call: 20 ms
  // gathered plus 16 ms elapsed makes 36, and the new pose moves straight on to its second entry.
  if (pose != CurPose) {
    FrameIndex = 0;
    if (pose != kNoPose) FrameNumber = index.AnimationIndexFrames[static_cast<size_t>(pose)][0].FrameId;
    CurPose = pose;
  }
  // With 16 ms between calls the clock reads 16, then 32, so a step comes on every second call.
  if (TotalTime >= kAnimationFrameMilliseconds && CurPose != kNoPose) {
    TotalTime = 0;
    const auto& frames = index.AnimationIndexFrames[static_cast<size_t>(CurPose)];
    ++FrameIndex;
    if (static_cast<size_t>(FrameIndex) >= frames.size()) FrameIndex = 0;
    FrameNumber = frames[static_cast<size_t>(FrameIndex)].FrameId;
  }
}

double Animation::SecondsToNextStep() const {
  if (CurPose == kNoPose) return std::numeric_limits<double>::infinity();
  // With 12 ms gathered this gives 0.018 seconds.
  return std::max(0.0, kAnimationFrameMilliseconds - TotalTime) / 1000.0;
}

void PlayerEntity::UpdatePlayerEntity(const game::Player& player) {
  // Kept as a plain pointer, so the player must still exist when the entity is drawn.
  Player = &player;
  AnimationPoseNumber = static_cast<int>(player.PoseNumber);
}

std::unique_ptr<PlayerEntity> NewPlayerEntity(std::shared_ptr<const fileio::PLDOutput> model) {
  auto entity = std::make_unique<PlayerEntity>();
  entity->VertexArrayObject = NewGlVertexArray();
  entity->VertexBufferObject = NewGlBuffer();
  entity->TextureId = NewTextureTIM(model->TextureData);
  entity->VertexBuffer = NewMD1Geometry(model->MeshData, model->TextureData);
  entity->Components = calculateComponentOffsets(model->MeshData);
  // Moved last, because the lines above still read through model.
  entity->PLDOutput = std::move(model);
  return entity;
}

std::vector<ComponentOffsets> calculateComponentOffsets(const fileio::MD1Output& mesh) {
  std::vector<ComponentOffsets> offsets;
  offsets.reserve(mesh.Components.size());
  // Running total in floats: a first component with 2 triangles and 1 quad covers 0 to 96, and the
  // next starts at 96. A component without faces gets an empty range, which keeps later indices
  // aligned.
  int64_t sum = 0;
  for (const fileio::MD1Object& c : mesh.Components) {
    const int64_t start = sum;
    sum += kFloatsPerTriangle * static_cast<int64_t>(c.TriangleIndices.size()) +
           kFloatsPerQuad * static_cast<int64_t>(c.QuadIndices.size());
    offsets.push_back({start, sum});
  }
  return offsets;
}

std::vector<glm::mat4> buildComponentTransforms(const fileio::EMROutput& skeleton, size_t componentCount,
                                                const Animation& animation) {
  std::vector<glm::mat4> transforms(componentCount, glm::mat4(0.0f));
  // Stays null at rest or when the frame number is outside the skeleton's data; the bones then get
  // their offsets without rotation.
  const fileio::AnimationFrame* frame = nullptr;
  if (animation.CurPose != kNoPose && animation.FrameNumber >= 0 &&
      static_cast<size_t>(animation.FrameNumber) < skeleton.FrameData.size()) {
    frame = &skeleton.FrameData[static_cast<size_t>(animation.FrameNumber)];
  }

  // Depth first from component 0, parents always before their children. The model reader has
  // made sure the hierarchy is a tree whose bones all have an offset, a component and angles.
  struct Visit {
    size_t component;
    glm::mat4 parent;
  };
  std::vector<Visit> pending;
  if (componentCount > 0 && !skeleton.RelativePositionData.empty()) pending.push_back({0, glm::mat4(1.0f)});
  while (!pending.empty()) {
    // Copied, not referenced, since the pop and the later pushes would invalidate a reference into
    // the vector.
    const Visit v = pending.back();
    pending.pop_back();
    const size_t c = v.component;
    // A bone with no mesh component or no offset is dropped together with everything below it.
    if (c >= componentCount || c >= skeleton.RelativePositionData.size()) continue;

    const fileio::EMRRelativePosition& offset = skeleton.RelativePositionData[c];
    glm::mat4 t = glm::translate(v.parent, glm::vec3(static_cast<float>(offset.X), static_cast<float>(offset.Y),
                                                     static_cast<float>(offset.Z)));
    if (frame != nullptr && c < frame->RotationAngles.size()) {
      const glm::vec3 a = frame->RotationAngles[c];
      // The leading identity quaternion changes nothing. As the product stands, a vertex is turned
      // about Z first, then Y, then X, with angles in radians.
      const glm::quat q = glm::quat(1.0f, 0.0f, 0.0f, 0.0f) * glm::angleAxis(a.x, glm::vec3(1.0f, 0.0f, 0.0f)) *
                          glm::angleAxis(a.y, glm::vec3(0.0f, 1.0f, 0.0f)) *
                          glm::angleAxis(a.z, glm::vec3(0.0f, 0.0f, 1.0f));
      // Multiplied on the right, so the component turns about its own joint, after the offset has
      // placed it. Children start from this matrix and inherit the turn.
      t = t * glm::mat4_cast(q);
    }
    transforms[c] = t;

    if (c < skeleton.ArmatureChildren.size()) {
      const auto& children = skeleton.ArmatureChildren[c];
      // Pushed in reverse so that the children are visited in their listed order.
      for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({*it, t});
    }
  }
  return transforms;
}

void RenderSkinnedModel(uint32_t program, const glm::mat4& modelMatrix, const fileio::PLDOutput& model,
                        Animation& animation, int pose, double elapsedSeconds, const SkinnedMesh& mesh) {
  // Uniform calls act on the program in use, so the caller must have bound this one already.
  setUniformInt(program, "renderType", kRenderTypePlayer);
  setUniformMat4(program, "model", modelMatrix);
  // Has to run before the transforms are built, because they read the frame it selects.
  animation.UpdateAnimationFrame(pose, model.AnimationData, elapsedSeconds);
  const std::vector<glm::mat4> transforms = buildComponentTransforms(model.SkeletonData, mesh.Components.size(), animation);

  prepareModelDraw(program, mesh.VertexArrayObject, mesh.VertexBufferObject, mesh.Vertices, mesh.TextureId);

  for (size_t i = 0; i < mesh.Components.size(); ++i) {
    const ComponentOffsets& range = mesh.Components[i];
    setUniformMat4(program, "boneOffset", transforms[i]);
    // Ranges count floats while GL counts vertices: floats 96 to 144, at 8 per vertex, become
    // first vertex 12 and a count of 6.
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(range.StartIndex / kModelFloatsPerVertex),
                 static_cast<GLsizei>((range.EndIndex - range.StartIndex) / kModelFloatsPerVertex));
  }
  disableModelVertexLayout();
}

void RenderAnimatedEntity(uint32_t program, PlayerEntity& entity, double elapsedSeconds) {
  if (entity.Player == nullptr || !entity.PLDOutput) return;
  // The mesh argument owns nothing: it carries GL names and spans into the entity's vectors, which
  // must not be resized during the call.
  RenderSkinnedModel(program, entity.Player->GetModelMatrix(), *entity.PLDOutput, entity.PlayerAnimation,
                     entity.AnimationPoseNumber, elapsedSeconds,
                     {entity.VertexArrayObject.Name(), entity.VertexBufferObject.Name(), entity.VertexBuffer,
                      entity.TextureId.Name(), entity.Components});
}

}  // namespace dh::render

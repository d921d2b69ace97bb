#include "render/rendermain.hpp"

#include <cstdio>
#include <utility>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "base/log.hpp"
#include "fileio/rdt.hpp"
#include "render/background.hpp"
#include "render/debugentity.hpp"
#include "render/glapi.hpp"
#include "render/playerentity.hpp"
#include "render/sprite.hpp"
#include "render/shader.hpp"

namespace dh::render {

namespace {

// Single-precision pi as the game's data tables were made with.
constexpr float kPi = 3.1415927f;

}  // namespace

void setUniformInt(uint32_t program, const char* name, int value) {
  glUniform1i(glGetUniformLocation(program, name), value);
}

void setUniformMat4(uint32_t program, const char* name, const glm::mat4& value) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(value));
}

void setUniformVec3(uint32_t program, const char* name, const glm::vec3& value) {
  glUniform3fv(glGetUniformLocation(program, name), 1, glm::value_ptr(value));
}

void prepareModelDraw(uint32_t program, uint32_t vertexArrayObject, uint32_t vertexBufferObject,
                      std::span<const float> vertices, uint32_t textureId) {
  glBindVertexArray(vertexArrayObject);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBufferObject);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  enableModelVertexLayout();
  setUniformInt(program, "diffuse", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textureId);
}

void enableModelVertexLayout() {
  constexpr GLsizei stride = kModelFloatsPerVertex * sizeof(float);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
  glEnableVertexAttribArray(2);
}

void disableModelVertexLayout() {
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  glDisableVertexAttribArray(2);
}

void setUniformVec4(uint32_t program, const char* name, const glm::vec4& value) {
  glUniform4fv(glGetUniformLocation(program, name), 1, glm::value_ptr(value));
}

RenderRoom NewRenderRoom(const fileio::RDTOutput& rdt) {
  RenderRoom room;
  room.CameraMaskData = rdt.RIDOutput.CameraMasks;
  room.LightData = rdt.LightData.Lights;
  room.ItemTextureData = rdt.ItemTextureData;
  room.ItemModelData = rdt.ItemModelData;
  room.SpriteData = rdt.SpriteOutput.SpriteData;
  return room;
}

glm::vec3 BuildEnvironmentLight(const fileio::LITCameraLight& light) {
  return {static_cast<float>(light.AmbientColor.R) / 255.0f, static_cast<float>(light.AmbientColor.G) / 255.0f,
          static_cast<float>(light.AmbientColor.B) / 255.0f};
}

std::unique_ptr<RenderDef> initRendererWithShaders(int windowWidth, int windowHeight, const std::string& vertexPath,
                                                   const std::string& fragmentPath) {
  // The GL's entry points are resolved from the current context on first use; without a context
  // there is nothing to resolve against and GL_VERSION comes back empty.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version == nullptr) base::Fatal("Could not load OpenGL: no current OpenGL context");
  fmt::print("OpenGL version {}\n", version);
  std::fflush(stdout);
  if (auto why = glapi::UnsupportedContext(version)) base::Fatal(*why);

  Shader shader = NewShader(vertexPath, fragmentPath);

  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glapi::EnablePlatformState();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  auto renderDef = std::make_unique<RenderDef>();
  renderDef->ProgramShader = std::move(shader.ProgramShader);
  renderDef->Camera = NewCamera(glm::vec3{0.0f}, glm::vec3{0.0f}, glm::vec3{0.0f, -1.0f, 0.0f});
  // Placeholders until the first camera load (view) and the first frame (projection).
  renderDef->ProjectionMatrix = glm::perspective(1.0471976f, 1.0f, kNearPlane, kFarPlane);
  renderDef->ViewMatrix = glm::mat4(1.0f);
  renderDef->EnvironmentLight = glm::vec3{0.0f};
  renderDef->WindowWidth = windowWidth;
  renderDef->WindowHeight = windowHeight;
  renderDef->VideoBuffer = NewSurface2D();
  renderDef->BackgroundImageEntity = std::make_unique<SceneEntity>(NewBackgroundImageEntity());
  renderDef->CameraMaskEntity = std::make_unique<SceneEntity>(NewSceneEntity());
  renderDef->ItemGroupEntity = NewItemGroupEntity();
  return renderDef;
}

std::unique_ptr<RenderDef> InitRenderer(int windowWidth, int windowHeight) {
  return initRendererWithShaders(windowWidth, windowHeight, "render/duskhaven.vert", "render/duskhaven.frag");
}

glm::mat4 RenderDef::GetPerspectiveMatrix(float fovDegrees) const {
  const float fovRadians = fovDegrees * kPi / 180.0f;
  // A zero height (never given by the program) would make the aspect infinite; keep it square.
  const double aspect =
      WindowHeight != 0 ? static_cast<double>(WindowWidth) / static_cast<double>(WindowHeight) : 1.0;
  return glm::perspective(fovRadians, static_cast<float>(aspect), kNearPlane, kFarPlane);
}

void RenderDef::RenderBackground() {
  RenderSceneEntity(BackgroundImageEntity.get(), kRenderTypeBackground);
  RenderSceneEntity(CameraMaskEntity.get(), kRenderTypeCameraMask);
}

void RenderDef::RenderStaticEntity(const SceneMD1Entity& slot, int renderType) {
  glm::mat4 model = glm::translate(glm::mat4(1.0f), slot.ModelPosition);
  model = glm::rotate(model, slot.RotationAngle * kPi / 180.0f, glm::vec3{0.0f, 1.0f, 0.0f});
  if (slot.VertexBuffer.empty()) return;

  const uint32_t program = ProgramShader.Name();
  setUniformInt(program, "renderType", renderType);
  setUniformMat4(program, "model", model);
  prepareModelDraw(program, slot.VertexArrayObject.Name(), slot.VertexBufferObject.Name(), slot.VertexBuffer,
                   slot.TextureId.Name());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(slot.VertexBuffer.size() / kModelFloatsPerVertex));
  disableModelVertexLayout();
}

void RenderDef::AddSprite(const fileio::ScriptInstrSceEsprOn& sprite) {
  // Scripts run only once a room is loaded, and the room load makes the group first.
  if (SpriteGroupEntity) addSprite(*SpriteGroupEntity, Camera.BuildViewMatrix(), sprite);
}

void RenderDef::RenderFrame(PlayerEntity* player, const std::shared_ptr<DebugEntity>& cameraSwitchDebugEntity,
                            const std::vector<std::shared_ptr<DebugEntity>>& debugEntities, double elapsedSeconds) {
  const uint32_t program = ProgramShader.Name();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(program);
  setUniformInt(program, "gameState", static_cast<int>(DrawMode::MainGame));

  ProjectionMatrix = GetPerspectiveMatrix(Camera.CameraFov);
  setUniformMat4(program, "view", ViewMatrix);
  setUniformMat4(program, "projection", ProjectionMatrix);

  RenderBackground();
  for (const auto& slot : ItemGroupEntity->ModelObjectData) {
    if (slot && !slot->Hidden) RenderStaticEntity(*slot, kRenderTypeItem);
  }
  // Set after the items on purpose: items are lit with the value of the previous frame, as the
  // game has always done (black in the very first frame).
  setUniformVec3(program, "envLight", EnvironmentLight);

  if (player != nullptr) RenderAnimatedEntity(program, *player, elapsedSeconds);
  if (cameraSwitchDebugEntity) RenderCameraSwitches(program, cameraSwitchDebugEntity);
  RenderDebugEntities(program, debugEntities);
  if (SpriteGroupEntity) RenderSprites(program, *SpriteGroupEntity, ViewMatrix, elapsedSeconds);
}

}  // namespace dh::render

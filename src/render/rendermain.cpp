#include "render/rendermain.hpp"

#include <cstdio>
#include <optional>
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
  base::Printf(base::Channel::Render, base::Level::Info, "OpenGL version {}", version);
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
  renderDef->Programs = ShaderPrograms(renderDef->ProgramShader.Name(), std::move(shader.VertexSource),
                                       std::move(shader.FragmentSource));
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

namespace {

// The kind of draw of a main-game render type; none for a value the shaders do not know.
std::optional<DrawKind> drawKindOf(int renderType) {
  switch (renderType) {
    case kRenderTypeBackground: return DrawKind::Background;
    case kRenderTypeCameraMask: return DrawKind::CameraMask;
    case kRenderTypePlayer: return DrawKind::Player;
    case kRenderTypeSprite: return DrawKind::Sprite;
    case kRenderTypeItem: return DrawKind::Item;
    case kRenderTypeDebug: return DrawKind::Debug;
    default: return std::nullopt;
  }
}

}  // namespace

uint32_t RenderDef::UseDrawKind(DrawKind kind) {
  const bool mainGame = UniformsOf(kind).GameState == static_cast<int>(DrawMode::MainGame);
  // A 2D picture is drawn over a cleared frame or as the last layer, so depth means nothing to it;
  // every texel the shaders put out is opaque but the debug shapes' colours, so only they blend.
  if (mainGame) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  if (kind == DrawKind::Debug) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
  return Programs.Use(kind, Uniforms);
}

uint32_t RenderDef::useRenderType(int renderType) {
  if (auto kind = drawKindOf(renderType)) return UseDrawKind(*kind);
  // An unknown type draws through the general program, as the shaders decide for it.
  const uint32_t program = ProgramShader.Name();
  glUseProgram(program);
  setUniformInt(program, "gameState", static_cast<int>(DrawMode::MainGame));
  setUniformInt(program, "renderType", renderType);
  setUniformMat4(program, "view", Uniforms.View);
  setUniformMat4(program, "projection", Uniforms.Projection);
  setUniformVec3(program, "envLight", Uniforms.EnvLight);
  return program;
}

void RenderDef::BeginFrame() {
  if (Scale == RenderScale::Native) Native->Begin();
}

void RenderDef::EndFrame() {
  // Presents only what Begin redirected, should the scale have changed in between.
  if (Native) Native->Present();
}

void RenderDef::SetRenderScale(RenderScale scale) {
  if (scale == RenderScale::Native && !Native) Native = NativeTarget::New();
  Scale = scale;
}

void RenderDef::SetViewProjection(const glm::mat4& view, const glm::mat4& projection) {
  Uniforms.View = view;
  Uniforms.Projection = projection;
  ++Uniforms.Version;
}

void RenderDef::SetEnvironmentLightUniform(const glm::vec3& light) {
  Uniforms.EnvLight = light;
  ++Uniforms.Version;
}

void RenderDef::RenderBackground() {
  RenderSceneEntity(BackgroundImageEntity.get(), kRenderTypeBackground);
  RenderSceneEntity(CameraMaskEntity.get(), kRenderTypeCameraMask);
}

void RenderDef::renderBackgroundOverItsDepth() {
  const SceneEntity* background = BackgroundImageEntity.get();
  if (background != nullptr && !background->VertexBuffer.empty()) {
    const uint32_t program = UseDrawKind(DrawKind::Background);
    glDepthFunc(GL_ALWAYS);
    drawTexturedQuads(program, background->VertexArrayObject.Name(), background->VertexBufferObject.Name(),
                      background->TextureId.Name(), background->VertexBuffer);
    glDepthFunc(GL_LESS);
  }
  RenderSceneEntity(CameraMaskEntity.get(), kRenderTypeCameraMask);
}

void RenderDef::RenderStaticEntity(const SceneMD1Entity& slot, int renderType) {
  glm::mat4 model = glm::translate(glm::mat4(1.0f), slot.ModelPosition);
  model = glm::rotate(model, slot.RotationAngle * kPi / 180.0f, glm::vec3{0.0f, 1.0f, 0.0f});
  if (slot.VertexBuffer.empty()) return;

  const uint32_t program = useRenderType(renderType);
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
  // The background quad covers the whole view at one depth: drawn first with the depth test
  // passing everywhere, it writes what clearing depth and then drawing it would have left, in
  // one pass instead of two, and where the view is the whole window it covers every colour too.
  // Otherwise depth and stencil are cleared together: the stencil is never used, and clearing
  // depth alone would make the driver keep the stencil bits of every pixel of a packed
  // depth-stencil buffer.
  static const std::vector<float> kFullScreenQuad = buildFullScreenQuad();
  const bool fullScreenBackground = BackgroundImageEntity && BackgroundImageEntity->VertexBuffer == kFullScreenQuad;
  GLbitfield clear = 0;
  // The native target is always the view's own size.
  if (!fullScreenBackground || (!ViewCoversFramebuffer && Scale != RenderScale::Native)) clear |= GL_COLOR_BUFFER_BIT;
  if (!fullScreenBackground) clear |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (clear != 0) glClear(clear);

  ProjectionMatrix = GetPerspectiveMatrix(Camera.CameraFov);
  SetViewProjection(ViewMatrix, ProjectionMatrix);

  if (fullScreenBackground) {
    renderBackgroundOverItsDepth();
  } else {
    RenderBackground();
  }
  for (const auto& slot : ItemGroupEntity->ModelObjectData) {
    if (slot && !slot->Hidden) RenderStaticEntity(*slot, kRenderTypeItem);
  }
  // Set after the items on purpose: items are lit with the value of the previous frame, as the
  // game has always done (black in the very first frame).
  SetEnvironmentLightUniform(EnvironmentLight);

  if (player != nullptr) RenderAnimatedEntity(UseDrawKind(DrawKind::Player), *player, elapsedSeconds);
  if (!Characters.empty() || !CharacterEntityCache.Animations.empty()) {
    RenderCharacters(UseDrawKind(DrawKind::Player), Characters, CharacterEntityCache, elapsedSeconds);
  }
  if (cameraSwitchDebugEntity || !debugEntities.empty()) {
    const uint32_t debug = UseDrawKind(DrawKind::Debug);
    if (cameraSwitchDebugEntity) RenderCameraSwitches(debug, cameraSwitchDebugEntity);
    RenderDebugEntities(debug, debugEntities);
  }
  if (SpriteGroupEntity) RenderSprites(UseDrawKind(DrawKind::Sprite), *SpriteGroupEntity, ViewMatrix, elapsedSeconds);
}

}  // namespace dh::render

#pragma once
// The renderer's root: OpenGL set-up, the one shader program, the renderer state every draw
// works on, and the main game's frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "fileio/esp.hpp"
#include "fileio/rdt_lit.hpp"
#include "fileio/rdt_pri.hpp"
#include "render/camera.hpp"
#include "render/characterentity.hpp"
#include "render/globject.hpp"
#include "render/item.hpp"
#include "render/nativescale.hpp"
#include "render/sceneentity.hpp"
#include "render/shader.hpp"
#include "render/surface2d.hpp"

namespace dh::fileio {
struct RDTOutput;
struct ScriptInstrSceEsprOn;
}  // namespace dh::fileio

namespace dh::render {

struct SpriteGroupEntity;
struct RGBAPicture;
struct PlayerEntity;
struct DebugEntity;

// What kind of picture the frame is: the value of the shader's `gameState` uniform.
enum class DrawMode : int {
  MainGame = 0,       // 3D frame of the main game
  Solid2D = 1,        // full-screen picture, every texel opaque
  Transparent2D = 2,  // full-screen picture, alpha-0 texels see-through
};

// Values of the shader's `renderType` uniform (main game only).
inline constexpr int kRenderTypeBackground = 1;
inline constexpr int kRenderTypeCameraMask = 2;
inline constexpr int kRenderTypePlayer = 3;
inline constexpr int kRenderTypeSprite = 4;  // room sprite effects: world-space quads, texel 0 see-through
inline constexpr int kRenderTypeItem = 5;
inline constexpr int kRenderTypeDebug = -1;

// Projection planes in world units. A camera mask's depth is placed between them.
inline constexpr float kNearPlane = 16.0f;
inline constexpr float kFarPlane = 45000.0f;

// Render data of the current room, replaced wholesale on each room load.
struct RenderRoom {
  std::vector<std::vector<fileio::MaskRectangle>> CameraMaskData;  // one list per camera
  std::vector<fileio::LITCameraLight> LightData;                    // one record per camera
  std::vector<std::shared_ptr<fileio::TIMOutput>> ItemTextureData;
  std::vector<std::shared_ptr<fileio::MD1Output>> ItemModelData;
  std::vector<fileio::SpriteData> SpriteData;
};

RenderRoom NewRenderRoom(const fileio::RDTOutput& rdt);

// Owns every GL object of the run that is not the player's or an overlay's (those belong to the
// main game's render bundle); destroy it while the context is still current (render/globject.hpp).
struct RenderDef {
  GlProgram ProgramShader;
  // The same two files built once per kind of draw; every draw of the renderer goes through them.
  ShaderPrograms Programs;
  // What the programs' view, projection and envLight uniforms hold: set where the frame sets
  // them, received by each program when it is next used.
  SharedUniforms Uniforms;
  render::Camera Camera;
  glm::mat4 ProjectionMatrix{1.0f};
  glm::mat4 ViewMatrix{1.0f};
  glm::vec3 EnvironmentLight{0.0f};  // ambient colour of the current camera, 0..1 per channel
  int WindowWidth = 0;
  int WindowHeight = 0;
  std::unique_ptr<Surface2D> VideoBuffer;
  // None until a room is loaded; each room load replaces it, freeing the previous room's textures.
  std::shared_ptr<render::SpriteGroupEntity> SpriteGroupEntity;
  std::unique_ptr<SceneEntity> BackgroundImageEntity;
  std::unique_ptr<SceneEntity> CameraMaskEntity;
  std::unique_ptr<render::ItemGroupEntity> ItemGroupEntity;
  RenderScale Scale = RenderScale::Window;
  // The native render scale's target, made when that scale is first chosen.
  std::optional<NativeTarget> Native;
  // False while the view is only part of the framebuffer (full screen's black bars): then every
  // frame clears the whole of it.
  bool ViewCoversFramebuffer = true;
  // The 2D layer over the game picture (the message box); made on its first use.
  std::unique_ptr<Surface2D> Overlay;
  // The room's characters for the next frame, drawn after the player: the game fills the list
  // every frame (BuildCharacterDraws); empty, the frame is drawn as it always was.
  std::vector<CharacterDraw> Characters;
  // Their models' GL objects and their animations, kept from frame to frame.
  CharacterEntities CharacterEntityCache;

  // One main-game frame: background and masks, item models, the player (advancing its animation),
  // the characters of Characters (advancing theirs), the camera-switch overlay, the room's debug
  // overlays, then the room's sprite effects. A missing player or overlay is left out. The window
  // handler presents the frame.
  void RenderFrame(PlayerEntity* player, const std::shared_ptr<DebugEntity>& cameraSwitchDebugEntity,
                   const std::vector<std::shared_ptr<DebugEntity>>& debugEntities, double elapsedSeconds);
  // The background quad (opaque), then the camera-mask quads (alpha-0 texels left out).
  void RenderBackground();
  // The same over a frame not yet cleared: the full-screen background quad writes every pixel's
  // colour and depth whatever was there.
  void renderBackgroundOverItsDepth();
  // Sets `renderType` and draws the entity's quads; a missing or empty entity draws nothing.
  void RenderSceneEntity(const SceneEntity* entity, int renderType);
  // Draws one item slot at its position, turned about Y; an empty slot sets nothing.
  void RenderStaticEntity(const SceneMD1Entity& slot, int renderType);
  // Shows a sprite effect at the record's position in the current room (see render/sprite.hpp).
  void AddSprite(const fileio::ScriptInstrSceEsprOn& sprite);

  // Around each frame's drawing: with the native render scale the frame is drawn into the
  // 320 x 240 target and then shown magnified in the window; otherwise both do nothing.
  void BeginFrame();
  void EndFrame();
  // Switches to the native render scale (making its target the first time) or back to the
  // window's.
  void SetRenderScale(RenderScale scale);

  // Binds the kind's program with the GL state it needs (depth test for the main game's draws,
  // blending only for the see-through debug shapes) and returns its name.
  uint32_t UseDrawKind(DrawKind kind);
  // What the next draws' view and projection, or camera light, are.
  void SetViewProjection(const glm::mat4& view, const glm::mat4& projection);
  void SetEnvironmentLightUniform(const glm::vec3& light);
  // The program for a main-game render type, bound and up to date.
  uint32_t useRenderType(int renderType);

  // Perspective for a vertical field of view in degrees. The aspect is the window size given at
  // start: a resized window stretches the picture rather than reshaping it.
  glm::mat4 GetPerspectiveMatrix(float fovDegrees) const;

  // Draws a 2D surface's full-screen quad with the current `gameState`; sets no `renderType`
  // and no matrix. A missing surface or one without vertices draws nothing.
  void RenderSurface2D(const Surface2D* surface);
  // Draws a 320 x 240 picture over the frame drawn so far, stretched over the window like the
  // menu pages; its transparent pixels (top bit clear) show the frame.
  void RenderOverlay(const RGBAPicture& picture);
  // Clear, then the video buffer with every texel opaque (the inventory).
  void RenderSolidVideoBuffer();
  // Clear, then the video buffer with alpha-0 texels left out (title, special and save pages).
  void RenderTransparentVideoBuffer();
};

// Sets up OpenGL for the current context, prints "OpenGL version <version>", builds the shader
// program from render/duskhaven.vert and render/duskhaven.frag (relative to the working
// directory) and creates the renderer state. A context below OpenGL 3.3 ends the program.
std::unique_ptr<RenderDef> InitRenderer(int windowWidth, int windowHeight);
// The same with the shader files named: tests run from elsewhere than the program's folder.
std::unique_ptr<RenderDef> initRendererWithShaders(int windowWidth, int windowHeight, const std::string& vertexPath,
                                                   const std::string& fragmentPath);

// Ambient colour of one camera, each byte over 255.
glm::vec3 BuildEnvironmentLight(const fileio::LITCameraLight& light);

// Model vertex layout: position (3), texture coordinate (2), normal (3).
inline constexpr int kModelFloatsPerVertex = 8;

// Describes and enables the model layout's three attributes for the bound buffer; the disable
// call undoes it after the draw.
void enableModelVertexLayout();
void disableModelVertexLayout();
// The common model draw up to the draw call: binds the entity's objects, uploads its vertex list,
// enables the model layout and binds its texture on unit 0.
void prepareModelDraw(uint32_t program, uint32_t vertexArrayObject, uint32_t vertexBufferObject,
                      std::span<const float> vertices, uint32_t textureId);

// Uniform setters by name (looked up at each use: the program is small and draws little).
void setUniformInt(uint32_t program, const char* name, int value);
void setUniformMat4(uint32_t program, const char* name, const glm::mat4& value);
void setUniformVec3(uint32_t program, const char* name, const glm::vec3& value);
void setUniformVec4(uint32_t program, const char* name, const glm::vec4& value);

}  // namespace dh::render

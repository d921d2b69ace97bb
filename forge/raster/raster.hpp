#pragma once
// Software rasteriser that pre-renders a camera's 320 x 240 room background.
//
// The background is only useful if the engine's 3D player lands exactly on the painted floor, so
// the view and projection here are built the way the engine builds them: a right-handed look-at
// with up (0, -1, 0), a vertical field of view of 2 atan(120 / (DistanceToScreen >> 7)), aspect
// 1024 / 768, near 16, far 45000. Besides colours the rasteriser keeps, per pixel, the distance
// along the view axis and the id of the object seen there: the mask builder works from those.
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

namespace dh::forge {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 240;

struct CameraSpec {
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f, 0.0f, 1.0f};
  uint16_t distanceToScreen = 26624;
};

// The engine's field of view for a DistanceToScreen value, in degrees (single precision, same
// rounding steps as the room reader).
float CameraFovDegrees(uint16_t distanceToScreen);
glm::mat4 CameraViewMatrix(const CameraSpec& cam);
glm::mat4 CameraProjectionMatrix(const CameraSpec& cam);

// Where a world point lands on the 320 x 240 picture (continuous pixel coordinates, (0, 0) the
// top-left corner of the top-left pixel) and its distance along the view axis. visible is false
// behind the near plane.
struct Projected {
  glm::vec2 pixel{0.0f};
  float viewDepth = 0.0f;
  bool visible = false;
};
Projected ProjectToScreen(const CameraSpec& cam, const glm::vec3& world);

// Procedural surface patterns, evaluated per pixel from the surface's own (u, v) in world units.
enum class Pattern : uint8_t {
  kPlain,
  kTiles,     // square floor tiles with dark grout
  kPlanks,    // wooden boards running along u
  kBricks,    // staggered stone blocks
  kStone,     // mottled rough stone
  kCarpet,    // woven carpet with a border-free diamond weave
  kMetal,     // brushed streaks along v
};

struct Material {
  glm::vec3 color{0.6f};
  glm::vec3 color2{0.3f};  // grout, plank seams, weave: the pattern's second colour
  Pattern pattern = Pattern::kPlain;
  float scale = 600.0f;    // pattern period in world units
  float emissive = 0.0f;   // 0..1: part of the colour that ignores lighting (flames, windows)
};

struct Vertex {
  glm::vec3 pos{0.0f};
  glm::vec3 normal{0.0f, -1.0f, 0.0f};
  glm::vec2 uv{0.0f};
};

struct Triangle {
  Vertex v[3];
  uint16_t material = 0;
  int32_t object = -1;  // scenery object the triangle belongs to; -1 for none
};

struct PointLight {
  glm::vec3 pos{0.0f};
  glm::vec3 color{1.0f};
  float range = 8000.0f;  // distance at which the light has faded out
};

struct Scene {
  std::vector<Material> materials;
  std::vector<Triangle> triangles;
  std::vector<PointLight> lights;
  glm::vec3 ambient{0.25f};
  glm::vec3 fogColor{0.0f};
  float fogStart = 14000.0f;
  float fogEnd = 40000.0f;
};

// The rendered picture plus the buffers the mask builder reads.
struct Frame {
  std::vector<glm::vec3> color;    // linear 0..1 colour per pixel, row-major 320 x 240
  std::vector<float> depth;        // distance along the view axis; +inf where nothing was drawn
  std::vector<int32_t> object;     // object id seen at the pixel, -1 for none
  int width = kScreenWidth;
  int height = kScreenHeight;

  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
};

Frame RenderScene(const Scene& scene, const CameraSpec& cam);

// The picture as the game's raw 16-bit pixels (5 bits each of red, green, blue from the low
// bits up), rows top to bottom. Raw 0 is transparent in masks, so black is written as 0x8000.
uint16_t PackColor16(const glm::vec3& rgb);
std::vector<std::vector<uint16_t>> FrameToPixels16(const Frame& frame);

}  // namespace dh::forge

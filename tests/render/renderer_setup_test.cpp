// Renderer pieces that need no OpenGL context: shader source reading, the projection, the
// ambient light, the view camera, pixel-row flattening and the full-screen quad.
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/log.hpp"
#include "fileio/rdt_lit.hpp"
#include "render/rendermain.hpp"
#include "render/shader.hpp"
#include "render/surface2d.hpp"
#include "render/nativescale.hpp"
#include "render/texture.hpp"

namespace dh {
namespace {

std::string WriteTempFile(const std::string& name, const std::string& bytes) {
  std::string path = std::string(DH_BINARY_DIR) + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

TEST(render_ShaderSource, EveryLineIsPrecededByALineFeedAndTheTextEndsInNul) {
  struct Case {
    const char* name;
    std::string file;
    std::string source;
  };
  const std::vector<Case> cases{
      {"version first line", "#version 330 core\nvoid main() {}\n",
       std::string("\n#version 330 core\nvoid main() {}") + '\0'},
      {"no final line break", "a\nb", std::string("\na\nb") + '\0'},
      {"CRLF line breaks", "a\r\nb\r\n", std::string("\na\nb") + '\0'},
      {"empty lines kept", "a\n\n\nb\n", std::string("\na\n\n\nb") + '\0'},
      {"empty file", "", std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    std::string path = WriteTempFile("renderer_setup_source.glsl", c.file);
    EXPECT_EQ(render::readShaderCode(path), c.source) << c.name;
    std::remove(path.c_str());
  }
}

TEST(render_ShaderSource, LineLengthLimit) {
  const std::string longest(render::kMaxShaderLineBytes, 'x');
  std::string path = WriteTempFile("renderer_setup_long.glsl", "a\n" + longest + "\r\n");
  EXPECT_EQ(render::readShaderCode(path), "\na\n" + longest + '\0');

  base::ScopedFatalThrow guard;
  path = WriteTempFile("renderer_setup_long.glsl", "a\n" + longest + "y\nb\n");
  try {
    render::readShaderCode(path);
    ADD_FAILURE() << "expected a fatal end";
  } catch (const base::FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "read " + path + ": line 2 is longer than 65536 bytes");
  }
  std::remove(path.c_str());
}

TEST(render_ShaderSource, MissingFileEndsWithTheSystemError) {
  base::ScopedFatalThrow guard;
  try {
    render::readShaderCode("no/such/dir/shader.vert");
    ADD_FAILURE() << "expected a fatal end";
  } catch (const base::FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "open no/such/dir/shader.vert: No such file or directory");
  }
}

TEST(render_ShaderSource, SpecialisedSourcesGetTheDefinesRightAfterTheVersionLine) {
  const std::string defines = "#define FIXED_GAME_STATE 0\n#define FIXED_RENDER_TYPE (-1)\n";
  struct Case {
    const char* name;
    std::string source;
    std::string specialised;
  };
  const std::vector<Case> cases{
      // As the files are read: a line feed before every line and a NUL at the end.
      {"read file", std::string("\n#version 330 core\nvoid main() {}") + '\0',
       "\n#version 330 core\n" + defines + "void main() {}" + '\0'},
      {"comment before the directive", "// x\n#version 300 es\nint a;\n", "// x\n#version 300 es\n" + defines + "int a;\n"},
      {"directive alone", std::string("\n#version 330 core") + '\0', "\n#version 330 core\n" + defines},
      {"no directive", "void main() {}", defines + "void main() {}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render::specialiseShaderSource(c.source, {0, -1}), c.specialised) << c.name;
  }
}

TEST(render_ShaderSource, EveryKindOfDrawStandsForItsTwoUniformValues) {
  using render::DrawKind;
  const std::vector<std::tuple<DrawKind, int, int>> kinds{
      {DrawKind::Solid2D, 1, 0},    {DrawKind::Transparent2D, 2, 0}, {DrawKind::Background, 0, 1},
      {DrawKind::CameraMask, 0, 2}, {DrawKind::Player, 0, 3},        {DrawKind::Sprite, 0, 4},
      {DrawKind::Item, 0, 5},       {DrawKind::Debug, 0, -1}};
  ASSERT_EQ(kinds.size(), render::kDrawKindCount);
  for (const auto& [kind, gameState, renderType] : kinds) {
    EXPECT_EQ(render::UniformsOf(kind).GameState, gameState) << static_cast<int>(kind);
    EXPECT_EQ(render::UniformsOf(kind).RenderType, renderType) << static_cast<int>(kind);
  }
}

TEST(render_Projection, AspectComesFromTheStartSizeAndDepthRunsFromNearToFar) {
  render::RenderDef def;
  def.WindowWidth = 1024;
  def.WindowHeight = 768;
  const glm::mat4 m = def.GetPerspectiveMatrix(60.0f);
  EXPECT_NEAR(m[1][1], 1.0f / std::tan(3.1415927f / 6.0f), 1e-5);
  EXPECT_NEAR(m[1][1] / m[0][0], 4.0 / 3.0, 1e-6);
  // A point on the view axis at the near plane lands on NDC depth -1, at the far plane on +1.
  for (auto [distance, ndc] : {std::pair{16.0f, -1.0f}, std::pair{45000.0f, 1.0f}}) {
    glm::vec4 c = m * glm::vec4(0, 0, -distance, 1);
    EXPECT_NEAR(c.z / c.w, ndc, 1e-4) << distance;
  }
  // A mask 10 x 32 units away sits at about 0.90068 whatever the field of view.
  for (float fov : {30.0f, 60.0f, 90.0f}) {
    glm::vec4 c = def.GetPerspectiveMatrix(fov) * glm::vec4(0, 0, -320, 1);
    EXPECT_NEAR(c.z / c.w, 0.90068f, 1e-5) << fov;
  }
}

TEST(render_EnvironmentLight, EachAmbientByteOver255) {
  fileio::LITCameraLight light;
  light.AmbientColor = {255, 0, 51};
  light.Colors[0] = {9, 9, 9};  // the other lights do not enter the ambient colour
  EXPECT_EQ(render::BuildEnvironmentLight(light), glm::vec3(1.0f, 0.0f, 0.2f));
}

TEST(render_Camera, LooksAlongItsDirectionWithYDown) {
  render::Camera camera = render::NewCamera(glm::vec3(0), glm::vec3(0), glm::vec3(0, -1, 0));
  EXPECT_EQ(camera.CameraFov, 60.0f);
  camera.Update(glm::vec3(100, -500, 200), glm::vec3(100, -500, 1200), 45.0f);
  EXPECT_EQ(camera.CameraFov, 45.0f);
  EXPECT_EQ(camera.CameraUp, glm::vec3(0, -1, 0));
  EXPECT_EQ(camera.GetDirection(), glm::vec3(0, 0, 1));

  const glm::mat4 view = camera.BuildViewMatrix();
  // The target lies straight ahead (-Z in view space); world Y down is screen up.
  glm::vec4 target = view * glm::vec4(100, -500, 1200, 1);
  EXPECT_NEAR(target.x, 0, 1e-3);
  EXPECT_NEAR(target.y, 0, 1e-3);
  EXPECT_NEAR(target.z, -1000, 1e-3);
  glm::vec4 above = view * glm::vec4(100, -600, 1200, 1);
  EXPECT_NEAR(above.y, 100, 1e-3);
}

TEST(render_Texture, PixelRowsAreJoinedTopRowFirst) {
  EXPECT_EQ(render::flattenPixelRows({{1, 2, 3}, {4, 5, 6}}, "test"), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(render::flattenPixelRows({}, "test").empty());
  // Extra pixels past the first row's length are not part of the picture.
  EXPECT_EQ(render::flattenPixelRows({{1, 2}, {3, 4, 9}}, "test"), (std::vector<uint16_t>{1, 2, 3, 4}));

  base::ScopedFatalThrow guard;
  try {
    render::flattenPixelRows({{1, 2, 3}, {4}}, "TIM");
    ADD_FAILURE() << "expected a fatal end";
  } catch (const base::FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "TIM picture row 1 holds 1 pixels, fewer than the first row's 3");
  }
}

TEST(render_Texture, SixteenBitPixelsExpandTo8BitRGBAAsOpenGLUnpacksThem) {
  // Every 5-bit value in each channel, alpha bit alternating.
  std::vector<uint16_t> pixels;
  for (uint16_t c = 0; c < 32; ++c) {
    pixels.push_back(static_cast<uint16_t>(c | ((31 - c) << 5) | (c << 10) | ((c & 1) << 15)));
  }
  std::vector<uint8_t> rgba{1, 2, 3};  // resized, not appended to
  render::expandPixelsToRGBA8(pixels, rgba);
  ASSERT_EQ(rgba.size(), pixels.size() * 4);
  for (int c = 0; c < 32; ++c) {
    // OpenGL's conversion: c / 31 as a float, then to the nearest of 0..255.
    const auto eight = [](int v) { return static_cast<uint8_t>(std::lround(v / 31.0 * 255.0)); };
    const size_t i = static_cast<size_t>(c) * 4;
    EXPECT_EQ(rgba[i], eight(c)) << c;
    EXPECT_EQ(rgba[i + 1], eight(31 - c)) << c;
    EXPECT_EQ(rgba[i + 2], eight(c)) << c;
    EXPECT_EQ(rgba[i + 3], (c & 1) ? 255 : 0) << c;
  }
}

TEST(render_NativeScale, ThePictureTakesTheLargestWholeMagnificationThatFitsCentred) {
  using render::PixelRect;
  const std::vector<std::pair<PixelRect, PixelRect>> cases{
      {{0, 0, 1024, 768}, {32, 24, 960, 720}},     // the game's window: 3 times
      {{0, 0, 1920, 1080}, {320, 60, 1280, 960}},  // wide: the height decides, 4 times
      {{0, 0, 640, 480}, {0, 0, 640, 480}},        // exactly twice
      {{0, 0, 700, 1000}, {30, 260, 640, 480}},    // tall
      {{128, 0, 768, 768}, {192, 144, 640, 480}},  // inside full screen's bars
      {{0, 0, 160, 240}, {0, 60, 160, 120}},       // smaller than the picture: shrunk to fit
      {{0, 0, 400, 100}, {133, 0, 133, 100}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& [view, shown] : cases) {
    EXPECT_EQ(render::NativeScaleRect(view), shown) << view.Width << " x " << view.Height;
  }
  EXPECT_EQ(render::ParseRenderScale("native"), render::RenderScale::Native);
  EXPECT_EQ(render::ParseRenderScale("window"), render::RenderScale::Window);
  EXPECT_EQ(render::ParseRenderScale("Native"), std::nullopt);
}

TEST(render_Surface2D, FullScreenQuadMapsPicturePixelZeroToTheTopLeft) {
  const std::vector<float> expected{
      -1, 1,  0.999f, 0, 0,  // corner 0: top-left, picture (0, 0)
      -1, -1, 0.999f, 0, 1,  // corner 1
      1,  -1, 0.999f, 1, 1,  // corner 2
      -1, 1,  0.999f, 0, 0,  // corner 0
      1,  1,  0.999f, 1, 0,  // corner 3
      1,  -1, 0.999f, 1, 1,  // corner 2
  };
  EXPECT_EQ(render::buildSurface2DVertexBuffer(), expected);
}

}  // namespace
}  // namespace dh

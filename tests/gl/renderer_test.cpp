// The renderer against a real OpenGL 3.3 core driver: set-up, the shader contract, texture
// uploads and the full-screen picture draws. Pixels are checked where the rules put them.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/log.hpp"
#include "geometry/quad.hpp"
#include "render/rgbapicture.hpp"
#include "render/rendermain.hpp"
#include "render/shader.hpp"
#include "render/texture.hpp"
#include "support/glcontext.hpp"

namespace dh {
namespace {

using Pixel = std::vector<uint8_t>;
const Pixel kBlack{0, 0, 0, 255};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};

// Raw game pixels: 5 bits red, green, blue, then the alpha bit.
constexpr uint16_t kRawRed = 0x001F;
constexpr uint16_t kRawGreen = 0x03E0;
constexpr uint16_t kRawBlue = 0x7C00;
constexpr uint16_t kRawWhite = 0x7FFF;
constexpr uint16_t kAlphaBit = 0x8000;

const std::string kVertexShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.vert";
const std::string kFragmentShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.frag";

class RendererTest : public test::GLContextTest {
 protected:
  void SetUp() override {
    GLContextTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testing::internal::CaptureStdout();
    renderDef = render::initRendererWithShaders(kWidth, kHeight, kVertexShader, kFragmentShader);
    startupOutput = testing::internal::GetCapturedStdout();
  }

  // The renderer's GL objects are deleted while the context is still current.
  void TearDown() override {
    renderDef.reset();
    GLContextTest::TearDown();
  }

  // A 2 x 2 picture stretched over the window puts each texel on one quarter of it; these are
  // the quarters' centres (x from the left, y from the bottom).
  static constexpr std::array<std::pair<int, int>, 4> kQuarterCentres{
      std::pair{256, 576}, std::pair{768, 576}, std::pair{256, 192}, std::pair{768, 192}};

  std::vector<Pixel> QuarterPixels() const {
    auto rgba = ReadFramebufferRGBA();
    std::vector<Pixel> out;
    for (auto [x, y] : kQuarterCentres) out.push_back(PixelAt(rgba, x, y));
    return out;
  }

  static float DepthAt(int x, int y) {
    float depth = -1.0f;
    glFinish();
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
  }

  // Starts a main-game frame the way the frame does, with identity matrices.
  void BeginGameFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(renderDef->ProgramShader.Name());
    render::setUniformInt(renderDef->ProgramShader.Name(), "gameState", static_cast<int>(render::DrawMode::MainGame));
  }

  // A picture where the left half holds `left` and the right half `right`.
  static std::vector<uint16_t> HalvesPicture(uint16_t left, uint16_t right) {
    std::vector<uint16_t> pixels(320 * 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) pixels[static_cast<size_t>(y * 320 + x)] = x < 160 ? left : right;
    return pixels;
  }

  // Full-screen quad at a given normalised depth.
  static std::vector<float> ScreenQuadAt(float z) {
    return geometry::NewTexturedRectangle({glm::vec3{-1, 1, z}, glm::vec3{-1, -1, z}, glm::vec3{1, -1, z},
                                           glm::vec3{1, 1, z}},
                                          {glm::vec2{0, 0}, glm::vec2{0, 1}, glm::vec2{1, 1}, glm::vec2{1, 0}});
  }

  std::unique_ptr<render::RenderDef> renderDef;
  std::string startupOutput;
};

using gl_Renderer = RendererTest;

TEST_F(gl_Renderer, InitSetsUpTheContextAndTheRendererState) {
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_EQ(startupOutput, "OpenGL version " + version + "\n");
  ASSERT_NE(renderDef->ProgramShader.Name(), 0u);
  GLint linked = GL_FALSE;
  glGetProgramiv(renderDef->ProgramShader.Name(), GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);

  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  GLint src = 0, dst = 0, depthFunc = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(depthFunc, GL_LESS);
  std::array<float, 4> clear{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
  EXPECT_EQ(clear, (std::array<float, 4>{0, 0, 0, 1}));

  EXPECT_EQ(renderDef->WindowWidth, 1024);
  EXPECT_EQ(renderDef->WindowHeight, 768);
  EXPECT_EQ(renderDef->Camera.CameraUp, glm::vec3(0, -1, 0));
  EXPECT_EQ(renderDef->Camera.CameraFov, 60.0f);
  EXPECT_EQ(renderDef->EnvironmentLight, glm::vec3(0));
  EXPECT_EQ(renderDef->ViewMatrix, glm::mat4(1.0f));
  EXPECT_EQ(renderDef->SpriteGroupEntity, nullptr);
  ASSERT_NE(renderDef->VideoBuffer, nullptr);
  EXPECT_EQ(renderDef->VideoBuffer->VertexBuffer.size(), 30u);
  ASSERT_NE(renderDef->BackgroundImageEntity, nullptr);
  EXPECT_EQ(renderDef->BackgroundImageEntity->VertexBuffer.size(), 30u);
  ASSERT_NE(renderDef->CameraMaskEntity, nullptr);
  EXPECT_TRUE(renderDef->CameraMaskEntity->VertexBuffer.empty());
  ASSERT_NE(renderDef->ItemGroupEntity, nullptr);
  for (const auto& slot : renderDef->ItemGroupEntity->ModelObjectData) {
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(slot->VertexArrayObject.Name(), 0u);
    EXPECT_TRUE(slot->VertexBuffer.empty());
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(gl_Renderer, InitReadsTheShadersRelativeToTheWorkingDirectory) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(DH_SOURCE_DIR "/src"), 0);
  testing::internal::CaptureStdout();
  auto fromProgramFolder = render::InitRenderer(kWidth, kHeight);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_NE(fromProgramFolder->ProgramShader.Name(), 0u);

  // From a folder without render/ the missing file ends the program with the system's words.
  base::ScopedFatalThrow guard;
  testing::internal::CaptureStdout();
  try {
    render::InitRenderer(kWidth, kHeight);
    ADD_FAILURE() << "expected a fatal end";
  } catch (const base::FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "open render/duskhaven.vert: No such file or directory");
  }
  testing::internal::GetCapturedStdout();
}

TEST_F(gl_Renderer, CompileFailureCarriesTheSourceAndTheLog) {
  auto compiled = render::compileShader(render::readShaderCode(kVertexShader), GL_VERTEX_SHADER);
  ASSERT_TRUE(compiled.ok());
  EXPECT_NE(compiled->Name(), 0u);

  const std::string broken = "\n#version 330 core\nvoid main() { undefinedThing(); }";
  auto failed = render::compileShader(broken + '\0', GL_FRAGMENT_SHADER);
  ASSERT_FALSE(failed.ok());
  const std::string& message = failed.error().message;
  EXPECT_EQ(message.rfind("Failed to compile " + broken + ": ", 0), 0u) << message;
  EXPECT_GT(message.size(), ("Failed to compile " + broken + ": ").size()) << "info log missing";

  // An empty file gives a source of a lone terminator, which no compiler accepts.
  const std::string empty = std::string(DH_BINARY_DIR) + "/renderer_test_empty.frag";
  { std::FILE* f = std::fopen(empty.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  base::ScopedFatalThrow guard;
  try {
    render::NewShader(kVertexShader, empty);
    ADD_FAILURE() << "expected a fatal end";
  } catch (const base::FatalError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Failed to compile : ", 0), 0u) << e.what();
  }
  std::remove(empty.c_str());
}

TEST_F(gl_Renderer, EveryKindOfDrawHasAProgramOfItsOwnWithTheTwoUniformsFixed) {
  std::vector<uint32_t> seen;
  for (size_t k = 0; k < render::kDrawKindCount; ++k) {
    const uint32_t program = renderDef->Programs.ProgramOf(static_cast<render::DrawKind>(k));
    ASSERT_NE(program, 0u) << k;
    EXPECT_NE(program, renderDef->ProgramShader.Name()) << k;
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << k;
    EXPECT_EQ(glGetUniformLocation(program, "gameState"), -1) << k;
    EXPECT_EQ(glGetUniformLocation(program, "renderType"), -1) << k;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), program), 0) << k;
    seen.push_back(program);
  }
  // The general program still takes both.
  EXPECT_NE(glGetUniformLocation(renderDef->ProgramShader.Name(), "gameState"), -1);
}

TEST_F(gl_Renderer, ShadersThatCannotBeSpecialisedDrawEverythingThroughTheGeneralProgram) {
  // A fragment stage that refuses the defines: the kinds fall back and still draw right.
  std::string source = render::readShaderCode(kFragmentShader);
  source.pop_back();  // the terminator
  const size_t afterVersion = source.find('\n', source.find("#version")) + 1;
  source.insert(afterVersion, "#ifdef FIXED_GAME_STATE\n#error not for this file\n#endif\n");
  const std::string path = std::string(DH_BINARY_DIR) + "/renderer_test_unspecialised.frag";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(source.data(), 1, source.size(), f);
    std::fclose(f);
  }
  renderDef.reset();
  testing::internal::CaptureStdout();
  renderDef = render::initRendererWithShaders(kWidth, kHeight, kVertexShader, path);
  testing::internal::GetCapturedStdout();
  std::remove(path.c_str());

  testing::internal::CaptureStderr();
  render::UpdateTexture(renderDef->VideoBuffer->TextureId,
                        std::vector<uint16_t>{kRawRed, kRawGreen | kAlphaBit, kRawBlue | kAlphaBit, kRawWhite}, 2,
                        2);
  renderDef->RenderSolidVideoBuffer();
  EXPECT_EQ(QuarterPixels(), (std::vector<Pixel>{kRed, kGreen, kBlue, kWhite}));
  renderDef->RenderTransparentVideoBuffer();
  EXPECT_EQ(QuarterPixels(), (std::vector<Pixel>{kBlack, kGreen, kBlue, kBlack}));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("The shaders cannot be specialised per kind of draw"), std::string::npos) << said;
  for (size_t k = 0; k < render::kDrawKindCount; ++k) {
    EXPECT_EQ(renderDef->Programs.ProgramOf(static_cast<render::DrawKind>(k)), renderDef->ProgramShader.Name()) << k;
  }
}

TEST_F(gl_Renderer, TextureUploadKeepsTheTopBitAsAlphaAndOddRowsInPlace) {
  // 3 x 2: an odd width, so each row is 6 bytes and must not be read with 4-byte row padding.
  const std::vector<uint16_t> pixels{kRawRed | kAlphaBit, kRawGreen, kRawBlue | kAlphaBit,
                                     kRawWhite,           0x0000,    kRawWhite | kAlphaBit};
  render::GlTexture texture = render::BuildTexture(pixels, 3, 2);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), texture.Name()) << "the new texture stays bound";
  GLint magFilter = 0, minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(magFilter, GL_NEAREST);
  EXPECT_EQ(minFilter, GL_NEAREST);

  auto readBack = [](int count) {
    std::vector<uint8_t> rgba(static_cast<size_t>(count) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<Pixel> out;
    for (int i = 0; i < count; ++i) out.push_back(Pixel(rgba.begin() + i * 4, rgba.begin() + i * 4 + 4));
    return out;
  };
  EXPECT_EQ(readBack(6), (std::vector<Pixel>{{255, 0, 0, 255},
                                             {0, 255, 0, 0},
                                             {0, 0, 255, 255},
                                             {255, 255, 255, 0},
                                             {0, 0, 0, 0},
                                             {255, 255, 255, 255}}));

  // Re-specifying takes the new size.
  render::UpdateTexture(texture, std::vector<uint16_t>{kRawBlue}, 1, 1);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(readBack(1), (std::vector<Pixel>{{0, 0, 255, 0}}));

  base::ScopedFatalThrow guard;
  EXPECT_THROW(render::UpdateTexture(texture, pixels, 4, 2), base::FatalError) << "8 pixels wanted, 6 given";
}

TEST_F(gl_Renderer, VideoBufferIsTransparentBlackUntilFirstUpdate) {
  for (bool solid : {true, false}) {
    if (solid)
      renderDef->RenderSolidVideoBuffer();
    else
      renderDef->RenderTransparentVideoBuffer();
    for (const Pixel& p : QuarterPixels()) EXPECT_EQ(p, kBlack) << "solid " << solid;
  }
}

TEST_F(gl_Renderer, SolidDrawShowsEveryTexelTransparentDrawDropsAlphaZero) {
  // Top row: red without alpha bit, green with it; bottom row: blue with it, white without.
  render::UpdateTexture(renderDef->VideoBuffer->TextureId,
                        std::vector<uint16_t>{kRawRed, kRawGreen | kAlphaBit, kRawBlue | kAlphaBit, kRawWhite}, 2,
                        2);
  // The 2D draws set no renderType; whatever the last game frame left must not change them.
  glUseProgram(renderDef->ProgramShader.Name());
  render::setUniformInt(renderDef->ProgramShader.Name(), "renderType", render::kRenderTypeCameraMask);

  renderDef->RenderSolidVideoBuffer();
  EXPECT_EQ(QuarterPixels(), (std::vector<Pixel>{kRed, kGreen, kBlue, kWhite}));

  render::setUniformInt(renderDef->ProgramShader.Name(), "renderType", render::kRenderTypeDebug);
  renderDef->RenderTransparentVideoBuffer();
  EXPECT_EQ(QuarterPixels(), (std::vector<Pixel>{kBlack, kGreen, kBlue, kBlack}));
}

TEST_F(gl_Renderer, ScreenImageCornersLandOnTheWindowCorners) {
  render::RGBAPicture picture = render::NewRGBAPicture(0, 0, 320, 240);
  picture.FillPixels(0, 0, render::Rect{0, 0, 1, 1}, render::RGBA{255, 0, 0, 255});
  picture.FillPixels(319, 0, render::Rect{0, 0, 1, 1}, render::RGBA{0, 255, 0, 255});
  picture.FillPixels(0, 239, render::Rect{0, 0, 1, 1}, render::RGBA{0, 0, 255, 255});
  picture.FillPixels(319, 239, render::Rect{0, 0, 1, 1}, render::RGBA{255, 255, 255, 255});
  renderDef->VideoBuffer->UpdateSurface(picture);
  renderDef->RenderSolidVideoBuffer();

  auto rgba = ReadFramebufferRGBA();
  // One picture pixel covers 3.2 x 3.2 window pixels; the window's outermost pixels belong to
  // the picture's corner pixels, the ones 4 pixels in to their neighbours (black).
  EXPECT_EQ(PixelAt(rgba, 0, 767), kRed);
  EXPECT_EQ(PixelAt(rgba, 1023, 767), kGreen);
  EXPECT_EQ(PixelAt(rgba, 0, 0), kBlue);
  EXPECT_EQ(PixelAt(rgba, 1023, 0), kWhite);
  EXPECT_EQ(PixelAt(rgba, 2, 765), kRed);
  EXPECT_EQ(PixelAt(rgba, 4, 767), kBlack);
  EXPECT_EQ(PixelAt(rgba, 0, 763), kBlack);
  EXPECT_EQ(PixelAt(rgba, 1019, 0), kBlack);
}

TEST_F(gl_Renderer, MaskTexelWithAlphaZeroWritesNeitherColourNorDepth) {
  // Left half: red without the alpha bit; right half: green with it.
  const auto picture = HalvesPicture(kRawRed, kRawGreen | kAlphaBit);
  renderDef->CameraMaskEntity->SetTexture(picture);
  renderDef->CameraMaskEntity->SetMesh(ScreenQuadAt(0.5f));

  BeginGameFrame();
  renderDef->RenderSceneEntity(renderDef->CameraMaskEntity.get(), render::kRenderTypeCameraMask);
  auto rgba = ReadFramebufferRGBA();
  EXPECT_EQ(PixelAt(rgba, 256, 384), kBlack);
  EXPECT_FLOAT_EQ(DepthAt(256, 384), 1.0f) << "cleared depth stays";
  EXPECT_EQ(PixelAt(rgba, 768, 384), kGreen);
  // NDC z 0.5 is window depth 0.75: the mask's z passes through untouched.
  EXPECT_NEAR(DepthAt(768, 384), 0.75f, 1e-5);

  // The background shows the same raw pixels opaque, alpha bit or not.
  renderDef->BackgroundImageEntity->SetTexture(picture);
  BeginGameFrame();
  renderDef->RenderSceneEntity(renderDef->BackgroundImageEntity.get(), render::kRenderTypeBackground);
  rgba = ReadFramebufferRGBA();
  EXPECT_EQ(PixelAt(rgba, 256, 384), kRed);
  EXPECT_EQ(PixelAt(rgba, 768, 384), kGreen);
  EXPECT_NEAR(DepthAt(256, 384), (0.999f + 1.0f) / 2.0f, 1e-5);
}

TEST_F(gl_Renderer, GameFrameOverWhateverWasThereShowsTheBackgroundAtItsDepth) {
  renderDef->BackgroundImageEntity->SetTexture(HalvesPicture(kRawRed, kRawGreen));
  const float backgroundDepth = (0.999f + 1.0f) / 2.0f;
  // Left-over colour and a depth nearer than everything: the frame must not depend on them.
  glClearColor(0, 0, 1, 1);
  glClearDepth(0.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  glClearColor(0, 0, 0, 1);
  renderDef->RenderFrame(nullptr, nullptr, {}, 0.0);
  auto rgba = ReadFramebufferRGBA();
  EXPECT_EQ(PixelAt(rgba, 0, 0), kRed);
  EXPECT_EQ(PixelAt(rgba, 256, 384), kRed);
  EXPECT_EQ(PixelAt(rgba, 1023, 767), kGreen);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{512, 384}, std::pair{1023, 767}}) {
    EXPECT_NEAR(DepthAt(x, y), backgroundDepth, 1e-6) << x << "," << y;
  }

  // Only part of the framebuffer shows the view (full screen's bars): the rest is cleared black.
  renderDef->ViewCoversFramebuffer = false;
  glViewport(128, 0, 768, 768);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 1);
  renderDef->RenderFrame(nullptr, nullptr, {}, 0.0);
  rgba = ReadFramebufferRGBA();
  EXPECT_EQ(PixelAt(rgba, 64, 384), kBlack);
  EXPECT_EQ(PixelAt(rgba, 960, 384), kBlack);
  EXPECT_EQ(PixelAt(rgba, 256, 384), kRed);
  EXPECT_EQ(PixelAt(rgba, 768, 384), kGreen);
  glViewport(0, 0, kWidth, kHeight);
}

TEST_F(gl_Renderer, NativeScaleShowsEveryPicturePixelAsAThreeByThreeBlockCentred) {
  render::RGBAPicture picture = render::NewRGBAPicture(0, 0, 320, 240);
  picture.FillPixels(0, 0, render::Rect{0, 0, 1, 1}, render::RGBA{255, 0, 0, 255});
  picture.FillPixels(319, 239, render::Rect{0, 0, 1, 1}, render::RGBA{255, 255, 255, 255});
  picture.FillPixels(1, 0, render::Rect{0, 0, 1, 1}, render::RGBA{0, 255, 0, 255});
  renderDef->VideoBuffer->UpdateSurface(picture);
  renderDef->SetRenderScale(render::RenderScale::Native);
  glClearColor(0, 0, 1, 1);  // what the window held before: the bars must not keep it
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 1);
  renderDef->BeginFrame();
  renderDef->RenderSolidVideoBuffer();
  renderDef->EndFrame();

  GLint view[4] = {};
  glGetIntegerv(GL_VIEWPORT, view);
  EXPECT_EQ((std::array<GLint, 4>{view[0], view[1], view[2], view[3]}), (std::array<GLint, 4>{0, 0, kWidth, kHeight}))
      << "the window's viewport is back";
  auto rgba = ReadFramebufferRGBA();
  // 960 x 720 from (32, 24); rows counted from the bottom: picture row 0 is window rows 743-741.
  for (int dx = 0; dx < 3; ++dx) {
    for (int dy = 0; dy < 3; ++dy) {
      EXPECT_EQ(PixelAt(rgba, 32 + dx, 743 - dy), kRed) << dx << "," << dy;
      EXPECT_EQ(PixelAt(rgba, 35 + dx, 743 - dy), kGreen) << dx << "," << dy;
      EXPECT_EQ(PixelAt(rgba, 989 + dx, 24 + dy), kWhite) << dx << "," << dy;
    }
  }
  EXPECT_EQ(PixelAt(rgba, 38, 743), kBlack);
  for (auto [x, y] : {std::pair{31, 743}, std::pair{32, 744}, std::pair{992, 24}, std::pair{991, 23},
                      std::pair{0, 0}, std::pair{1023, 767}}) {
    EXPECT_EQ(PixelAt(rgba, x, y), kBlack) << "bar at " << x << "," << y;
  }

  // Back to the window's scale: the picture fills the window again.
  renderDef->SetRenderScale(render::RenderScale::Window);
  renderDef->BeginFrame();
  renderDef->RenderSolidVideoBuffer();
  renderDef->EndFrame();
  EXPECT_EQ(PixelAt(ReadFramebufferRGBA(), 0, 767), kRed);
}

TEST_F(gl_Renderer, OpaqueMaskHidesAnItemBehindItAndOnlyThere) {
  // Camera at the origin looking down -Z; an item quad 1000 units away fills the view.
  renderDef->Camera.Update(glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), 60.0f);
  renderDef->ViewMatrix = renderDef->Camera.BuildViewMatrix();
  renderDef->ProjectionMatrix = renderDef->GetPerspectiveMatrix(60.0f);

  auto& slot = *renderDef->ItemGroupEntity->ModelObjectData[0];
  slot.TextureId = render::BuildTexture(std::vector<uint16_t>{kRawBlue}, 1, 1);
  slot.ModelPosition = glm::vec3(0, 0, -1000);
  const float s = 5000.0f;
  // Two triangles, model layout (position, uv, normal facing the camera).
  slot.VertexBuffer = {-s, -s, 0, 0, 0, 0, 0, 1,  s, -s, 0, 0, 0, 0, 0, 1,  s, s, 0, 0, 0, 0, 0, 1,
                       -s, -s, 0, 0, 0, 0, 0, 1,  s, s, 0, 0, 0, 0, 0, 1,  -s, s, 0, 0, 0, 0, 0, 1};

  // Mask: opaque green on the left half, alpha 0 on the right, in front of the item (NDC depth of
  // a point 500 units away is below that of one 1000 away).
  const glm::vec4 clip = renderDef->ProjectionMatrix * glm::vec4(0, 0, -500, 1);
  renderDef->CameraMaskEntity->SetTexture(HalvesPicture(kRawGreen | kAlphaBit, kRawRed));
  renderDef->CameraMaskEntity->SetMesh(ScreenQuadAt(clip.z / clip.w));
  renderDef->BackgroundImageEntity->SetTexture(HalvesPicture(kRawWhite, kRawWhite));

  BeginGameFrame();
  renderDef->SetViewProjection(renderDef->ViewMatrix, renderDef->ProjectionMatrix);
  renderDef->SetEnvironmentLightUniform(glm::vec3(1.0f));
  renderDef->RenderBackground();
  renderDef->RenderStaticEntity(slot, render::kRenderTypeItem);

  auto rgba = ReadFramebufferRGBA();
  EXPECT_EQ(PixelAt(rgba, 256, 384), kGreen) << "masked scenery stays in front of the item";
  EXPECT_EQ(PixelAt(rgba, 768, 384), kBlue) << "where the mask is see-through the item shows";
}

}  // namespace
}  // namespace dh

// The room's characters on a real driver: drawn after the player where their position and facing
// put them, each in the animation its number picks from its own model, lit as the player is, and
// hidden by the camera masks in front of them; their overlay outlines.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "fileio/pld.hpp"
#include "game/character.hpp"
#include "game/player.hpp"
#include "geometry/quad.hpp"
#include "render/cameramask.hpp"
#include "render/characterentity.hpp"
#include "render/debugentity.hpp"
#include "render/playerentity.hpp"
#include "render/rendermain.hpp"
#include "support/glcontext.hpp"

namespace dh {
namespace {

// Each drawing test fills the renderer's character list, renders a frame and samples the pixels
// read back at points given in world coordinates. The sampling helpers project those points
// through the same view matrix and 60 degree perspective as the scene, so the expectations need no
// hard-coded pixel positions. Red is the background and means nothing was drawn there, blue is a
// camera mask, and green or white is a character. The overlay test draws nothing and checks the
// vertex list that is built from the room's characters.
const std::string kVertexShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.vert";
const std::string kFragmentShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.frag";

// Red sits in the low five bits, then green, then blue. The top bit marks the texel opaque, and
// without it a mask texel would write neither colour nor depth.
constexpr uint16_t kRed = 0x801F;
constexpr uint16_t kGreen = 0x83E0;
constexpr uint16_t kBlue = 0xFC00;
constexpr uint16_t kWhite = 0xFFFF;

const std::vector<uint8_t> kRedPixel{255, 0, 0, 255};
const std::vector<uint8_t> kGreenPixel{0, 255, 0, 255};
const std::vector<uint8_t> kBluePixel{0, 0, 255, 255};

// A one-part model: a 200 x 200 square facing +Z, centred on its bone, in one solid colour, with
// two animations: 0 leaves the square as it is, 1 turns it a quarter about Y, edge-on to a camera
// looking along -Z.
std::shared_ptr<fileio::PLDOutput> TwoPoseSquare(uint16_t colour) {
  auto m = std::make_shared<fileio::PLDOutput>();
  fileio::MD1Object part;
  // The corners run row by row, not around the rim, and the texture corners below follow the same
  // order.
  part.QuadVertices = {{-100, -100, 0, 0}, {100, -100, 0, 0}, {-100, 100, 0, 0}, {100, 100, 0, 0}};
  part.QuadNormals = {{0, 0, 4096, 0}};
  // Pairs of normal index and vertex index: all four corners share normal 0 and take vertices 0 to
  // 3.
  part.QuadIndices = {{0, 0, 0, 1, 0, 2, 0, 3}};
  fileio::MD1QuadTexture tex{};
  tex.U1 = 3;
  tex.V2 = 3;
  tex.U3 = 3;
  tex.V3 = 3;
  part.QuadTextures = {tex};
  m->MeshData.Components = {part};
  m->TextureData.ImageWidth = 4;
  m->TextureData.ImageHeight = 4;
  m->TextureData.NumPalettes = 1;
  m->TextureData.PixelData.assign(4, std::vector<uint16_t>(4, colour));
  m->SkeletonData.RelativePositionData = {{0, 0, 0}};
  m->SkeletonData.ArmatureChildren = {{}};
  // One rotation for the single bone in each frame, in radians: 1.5707964 is a quarter turn.
  m->SkeletonData.FrameData = {fileio::AnimationFrame{{}, {glm::vec3(0.0f)}},
                               fileio::AnimationFrame{{}, {glm::vec3(0.0f, 1.5707964f, 0.0f)}}};
  // Animation 0 holds only frame 0 and animation 1 only frame 1, so the time step passed to the
  // renderer cannot change the posture a test expects.
  m->AnimationData.AnimationIndexFrames = {{{0, 0}}, {{1, 0}}};
  return m;
}

class gl_MainGameCharacters : public test::GLContextTest {
 protected:
  void SetUp() override {
    GLContextTest::SetUp();
    // A skip or fatal failure in the base set-up only returns from that function, so it has to be
    // tested here before anything needs the GL context.
    if (IsSkipped() || HasFatalFailure()) return;
    // Start-up prints the OpenGL version line; capturing it keeps it out of the test output.
    testing::internal::CaptureStdout();
    renderDef = render::initRendererWithShaders(kWidth, kHeight, kVertexShader, kFragmentShader);
    testing::internal::GetCapturedStdout();
    // The camera's up vector is -Y, so world +X lies to the left on screen. Tests name world
    // points and leave that flip to the projection.
    renderDef->Camera.Update({0, 0, 0}, {0, 0, -1000}, 60.0f);
    renderDef->ViewMatrix = renderDef->Camera.BuildViewMatrix();
    renderDef->BackgroundImageEntity->SetTexture(std::vector<uint16_t>(320 * 240, kRed));
    // Full ambient light leaves texels at their own colour, which the exact pixel comparisons rely
    // on.
    renderDef->EnvironmentLight = glm::vec3(1.0f);
  }
  void TearDown() override {
    // The renderer's GL objects must be deleted while the context is still current, hence before
    // the base tear-down.
    renderDef.reset();
    GLContextTest::TearDown();
  }

  glm::ivec2 Screen(glm::vec3 world) const {
    // The angle must match the one given to the camera in SetUp, or samples land beside the drawn
    // model. The result counts y from the bottom, as the framebuffer read does.
    const glm::vec3 w = glm::project(world, renderDef->ViewMatrix, renderDef->GetPerspectiveMatrix(60.0f),
                                     glm::vec4(0, 0, kWidth, kHeight));
    return {static_cast<int>(w.x), static_cast<int>(w.y)};
  }
  std::vector<uint8_t> Colour(const std::vector<uint8_t>& rgba, glm::vec3 world) const {
    const glm::ivec2 p = Screen(world);
    return PixelAt(rgba, p.x, p.y);
  }
  std::vector<uint8_t> Frame() {
    renderDef->RenderFrame(nullptr, nullptr, {}, 1.0 / 60.0);
    return ReadFramebufferRGBA();
  }

  void FullScreenMask(float depth) {
    // The depth is in steps of 32 world units, so 100 means 3200. The result goes straight into
    // the mask's vertices as their normalised z.
    const float z = render::normalizeMaskDepth(*renderDef, depth);
    renderDef->CameraMaskEntity->SetTexture(std::vector<uint16_t>(320 * 240, kBlue));
    renderDef->CameraMaskEntity->SetMesh(geometry::NewTexturedRectangle(
        {glm::vec3{-1, 1, z}, glm::vec3{1, 1, z}, glm::vec3{1, -1, z}, glm::vec3{-1, -1, z}},
        {glm::vec2{0, 0}, glm::vec2{1, 0}, glm::vec2{1, 1}, glm::vec2{0, 1}}));
  }

  std::unique_ptr<render::RenderDef> renderDef;
};

TEST_F(gl_MainGameCharacters, CharactersAppearWhereTheyStandUnderCloserMasks) {
  const auto green = TwoPoseSquare(kGreen);
  const auto white = TwoPoseSquare(kWhite);
  renderDef->Characters = {{0, green, {300, 0, -2000}, 0.0f, 0}, {1, white, {-300, 0, -2000}, 0.0f, render::kNoPose}};
  auto rgba = Frame();
  EXPECT_EQ(Colour(rgba, {300, 0, -2000}), kGreenPixel);
  // Near a corner but still inside: this square spans x 200 to 400 and y -100 to 100. The miss at
  // x 520 lies past its edge.
  EXPECT_EQ(Colour(rgba, {380, 80, -2000}), kGreenPixel);
  EXPECT_EQ(Colour(rgba, {-300, 0, -2000}), (std::vector<uint8_t>{255, 255, 255, 255})) << "the rest posture";
  EXPECT_EQ(Colour(rgba, {0, 0, -2000}), kRedPixel) << "nothing between them";
  EXPECT_EQ(Colour(rgba, {520, 0, -2000}), kRedPixel);
  EXPECT_EQ(renderDef->CharacterEntityCache.Models.size(), 2u);

  // A mask behind them (3200 units away) leaves them in view, one in front (992) hides them.
  FullScreenMask(100);
  rgba = Frame();
  EXPECT_EQ(Colour(rgba, {300, 0, -2000}), kGreenPixel);
  EXPECT_EQ(Colour(rgba, {0, 0, -2000}), kBluePixel);
  FullScreenMask(31);
  rgba = Frame();
  EXPECT_EQ(Colour(rgba, {300, 0, -2000}), kBluePixel);
  EXPECT_EQ(Colour(rgba, {-300, 0, -2000}), kBluePixel);
}

TEST_F(gl_MainGameCharacters, EachAnimationByNumberAndFacing) {
  const auto green = TwoPoseSquare(kGreen);
  // Animation 1 turns the square edge-on; so does facing 90 degrees with animation 0.
  const struct {
    int animation;
    float degrees;
    // Two quarter turns add up to a half turn, which shows the square's back; it still counts as
    // seen because faces are not culled. Number 7 has no animation in this model and leaves the
    // square facing the camera.
    bool seen;
  } rows[] = {{0, 0.0f, true}, {1, 0.0f, false}, {0, 90.0f, false}, {1, 90.0f, true}, {7, 0.0f, true}};
  for (const auto& r : rows) {
    // The id stays 4 in every row, so a posture kept from the previous row would show up as a
    // wrong pixel.
    renderDef->Characters = {{4, green, {0, 0, -2000}, r.degrees, r.animation}};
    EXPECT_EQ(Colour(Frame(), {0, 50, -2000}), r.seen ? kGreenPixel : kRedPixel) << r.animation << " " << r.degrees;
  }
  // Out of the list, out of the picture, its animation forgotten.
  renderDef->Characters.clear();
  EXPECT_EQ(Colour(Frame(), {0, 50, -2000}), kRedPixel);
  // Checked only after a frame has been rendered with the empty list.
  EXPECT_TRUE(renderDef->CharacterEntityCache.Animations.empty());
}

TEST_F(gl_MainGameCharacters, LitByTheCamerasLightAsThePlayerIs) {
  // Unequal channels on a white model make the light's tint visible: red must come out above blue.
  renderDef->EnvironmentLight = glm::vec3(0.2f, 0.1f, 0.0f);
  const auto model = TwoPoseSquare(kWhite);
  auto player = render::NewPlayerEntity(model);
  game::Player who = game::NewPlayer({0, 0, -2000});
  // Matches the character's facing of 0 below, so both squares meet the light at the same angle.
  who.RotationAngle = 0;
  player->UpdatePlayerEntity(who);
  renderDef->RenderFrame(player.get(), nullptr, {}, 1.0 / 60.0);
  const auto asPlayer = Colour(ReadFramebufferRGBA(), {0, 0, -2000});
  // The list was empty during the player's frame, and Frame() passes no player, so each is drawn
  // alone at the same spot.
  renderDef->Characters = {{0, model, {0, 0, -2000}, 0.0f, render::kNoPose}};
  const auto asCharacter = Colour(Frame(), {0, 0, -2000});
  EXPECT_EQ(asCharacter, asPlayer);
  EXPECT_LT(asCharacter[0], 255) << "darker than full light";
  EXPECT_GT(asCharacter[0], asCharacter[2]) << "in the light's colour";
}

TEST_F(gl_MainGameCharacters, OverlayOutlinesEachPresentCharacterAndItsFacing) {
  game::RoomCharacters room;
  fileio::ScriptInstrSceEmSet p;
  p.Id = 1;
  p.X = 1000;
  p.Y = -1800;
  p.Z = 2000;
  p.DirY = 1024;  // facing -Z
  room.Place(game::NewCharacter(p));
  p.Id = 2;
  // Everything else is carried over from the first character, so only the status can keep this one
  // out of the outline.
  p.Status = game::kCharacterRemoved;
  room.Place(game::NewCharacter(p));
  auto overlay = render::NewCharacterDebugEntity();
  EXPECT_EQ(overlay->Color, render::kCharacterColor);
  render::UpdateCharacterDebugEntity(*overlay, room);
  const std::vector<float>& v = overlay->VertexBuffer;
  // Eight fan triangles of three corners with three floats each make 72, and the arrow is one more
  // triangle of 9. Outlining the removed character too would give 162.
  ASSERT_EQ(v.size(), 72u + 9u) << "a circle fan and an arrow for the one present character";
  EXPECT_FLOAT_EQ(v[0], 1000);
  EXPECT_FLOAT_EQ(v[1], -1800) << "at its feet";
  EXPECT_FLOAT_EQ(v[3], 1700) << "the rim 700 from the centre";
  // The arrow's tip, 980 ahead along -Z.
  EXPECT_NEAR(v[72 + 3], 1000, 0.01);
  // The arrow starts at float 72 and its tip is the second corner, so x is at 75 and z at 77, here
  // 1020. The tolerance allows for rounding in the facing's direction.
  EXPECT_NEAR(v[72 + 5], 2000 - 980, 0.01);
  // Changes the character held by the room itself; editing p would not reach it.
  room.Find(1)->Status = game::kCharacterRemoved;
  render::UpdateCharacterDebugEntity(*overlay, room);
  // An update replaces the previous outline instead of adding to it, so with nobody present the
  // list ends up empty.
  EXPECT_TRUE(overlay->VertexBuffer.empty());
}

}  // namespace
}  // namespace dh

// The main-game frame's 3D layers on a real driver: the animated player where its model matrix
// puts it and under the camera masks' depth, the room's characters, the debug overlays' geometry
// and blending, and the sprite effects (see-through texels, bad sheets refused).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/log.hpp"
#include "fileio/pld.hpp"
#include "game/character.hpp"
#include "game/player.hpp"
#include "geometry/quad.hpp"
#include "render/cameramask.hpp"
#include "render/characterentity.hpp"
#include "render/debugentity.hpp"
#include "render/playerentity.hpp"
#include "render/rendermain.hpp"
#include "render/sprite.hpp"
#include "support/glcontext.hpp"
#include "world/gameworld.hpp"

namespace dh {
namespace {

const std::string kVertexShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.vert";
const std::string kFragmentShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.frag";

// Raw 16-bit game colours (5 bits each of red, green, blue; top bit set = opaque).
constexpr uint16_t kRed = 0x801F;
constexpr uint16_t kGreen = 0x83E0;
constexpr uint16_t kBlue = 0xFC00;
constexpr uint16_t kWhite = 0xFFFF;

fileio::TIMOutput SolidTexture(int width, int height, uint16_t colour) {
  fileio::TIMOutput t;
  t.ImageWidth = width;
  t.ImageHeight = height;
  t.NumPalettes = 1;
  t.PixelData.assign(static_cast<size_t>(height), std::vector<uint16_t>(static_cast<size_t>(width), colour));
  return t;
}

// A one-part model: a 200 x 200 square facing +Z, centred on its bone, in one solid colour.
std::shared_ptr<fileio::PLDOutput> SquareModel(uint16_t colour) {
  auto m = std::make_shared<fileio::PLDOutput>();
  fileio::MD1Object part;
  part.QuadVertices = {{-100, -100, 0, 0}, {100, -100, 0, 0}, {-100, 100, 0, 0}, {100, 100, 0, 0}};
  part.QuadNormals = {{0, 0, 4096, 0}};
  part.QuadIndices = {{0, 0, 0, 1, 0, 2, 0, 3}};
  fileio::MD1QuadTexture tex{};
  tex.U1 = 3;
  tex.V2 = 3;
  tex.U3 = 3;
  tex.V3 = 3;
  part.QuadTextures = {tex};
  m->MeshData.Components = {part};
  m->TextureData = SolidTexture(4, 4, colour);
  m->SkeletonData.RelativePositionData = {{0, 0, 0}};
  m->SkeletonData.ArmatureChildren = {{}};
  m->SkeletonData.FrameData = {fileio::AnimationFrame{{}, {glm::vec3(0.0f)}}};
  m->AnimationData.AnimationIndexFrames = {{{0, 0}}};
  return m;
}

class gl_MainGameEntities : public test::GLContextTest {
 protected:
  void SetUp() override {
    GLContextTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testing::internal::CaptureStdout();
    renderDef = render::initRendererWithShaders(kWidth, kHeight, kVertexShader, kFragmentShader);
    testing::internal::GetCapturedStdout();
    renderDef->Camera.Update({0, 0, 0}, {0, 0, -1000}, 60.0f);
    renderDef->ViewMatrix = renderDef->Camera.BuildViewMatrix();
    renderDef->BackgroundImageEntity->SetTexture(std::vector<uint16_t>(320 * 240, kRed));
    // Full ambient light: model texels show at their own colour.
    renderDef->EnvironmentLight = glm::vec3(1.0f);
  }
  void TearDown() override {
    renderDef.reset();
    GLContextTest::TearDown();
  }

  // Where a world point lands in the window, y from the bottom as glReadPixels counts.
  glm::ivec2 Screen(glm::vec3 world) const {
    const glm::vec3 w = glm::project(world, renderDef->ViewMatrix, renderDef->GetPerspectiveMatrix(60.0f),
                                     glm::vec4(0, 0, kWidth, kHeight));
    return {static_cast<int>(w.x), static_cast<int>(w.y)};
  }
  std::vector<uint8_t> Colour(const std::vector<uint8_t>& rgba, glm::ivec2 p) const { return PixelAt(rgba, p.x, p.y); }

  // A full-screen camera mask, opaque blue, `depth` x 32 units in front of the camera.
  void FullScreenMask(float depth) {
    const float z = render::normalizeMaskDepth(*renderDef, depth);
    renderDef->CameraMaskEntity->SetTexture(std::vector<uint16_t>(320 * 240, kBlue));
    renderDef->CameraMaskEntity->SetMesh(geometry::NewTexturedRectangle(
        {glm::vec3{-1, 1, z}, glm::vec3{1, 1, z}, glm::vec3{1, -1, z}, glm::vec3{-1, -1, z}},
        {glm::vec2{0, 0}, glm::vec2{1, 0}, glm::vec2{1, 1}, glm::vec2{0, 1}}));
  }

  std::unique_ptr<render::RenderDef> renderDef;
};

const std::vector<uint8_t> kRedPixel{255, 0, 0, 255};
const std::vector<uint8_t> kGreenPixel{0, 255, 0, 255};
const std::vector<uint8_t> kBluePixel{0, 0, 255, 255};

TEST_F(gl_MainGameEntities, PlayerIsDrawnWhereItsModelMatrixPutsItAndUnderCloserMasks) {
  auto player = render::NewPlayerEntity(SquareModel(kGreen));
  game::Player who = game::NewPlayer({300, 0, -2000});
  who.RotationAngle = 0;
  player->UpdatePlayerEntity(who);
  EXPECT_EQ(player->AnimationPoseNumber, render::kNoPose);

  renderDef->RenderFrame(player.get(), nullptr, {}, 1.0 / 60.0);
  auto rgba = ReadFramebufferRGBA();
  // The square spans x 200..400, y -100..100 at depth 2000; the model sits 300 units along +X.
  EXPECT_EQ(Colour(rgba, Screen({300, 0, -2000})), kGreenPixel);
  EXPECT_EQ(Colour(rgba, Screen({380, 80, -2000})), kGreenPixel);
  EXPECT_EQ(Colour(rgba, Screen({0, 0, -2000})), kRedPixel) << "nothing drawn where the model is not";
  EXPECT_EQ(Colour(rgba, Screen({520, 0, -2000})), kRedPixel);

  // A mask behind the player (3200 units away) leaves it in view, one in front (992) hides it.
  FullScreenMask(100);
  renderDef->RenderFrame(player.get(), nullptr, {}, 1.0 / 60.0);
  rgba = ReadFramebufferRGBA();
  EXPECT_EQ(Colour(rgba, Screen({300, 0, -2000})), kGreenPixel);
  EXPECT_EQ(Colour(rgba, Screen({0, 0, -2000})), kBluePixel);
  FullScreenMask(31);
  renderDef->RenderFrame(player.get(), nullptr, {}, 1.0 / 60.0);
  rgba = ReadFramebufferRGBA();
  EXPECT_EQ(Colour(rgba, Screen({300, 0, -2000})), kBluePixel);
}

TEST_F(gl_MainGameEntities, EntityWithoutAPlayerDrawsNothing) {
  auto player = render::NewPlayerEntity(SquareModel(kGreen));
  renderDef->RenderFrame(player.get(), nullptr, {}, 1.0 / 60.0);
  EXPECT_EQ(Colour(ReadFramebufferRGBA(), {kWidth / 2, kHeight / 2}), kRedPixel);
}

TEST_F(gl_MainGameEntities, OverlaysBlendAtThirtyPercentOverTheScene) {
  // A blue zone on a plane 3000 units away, and a green camera-switch zone beside it.
  auto zone = render::NewDoorTriggerDebugEntity({});
  zone->VertexBuffer = geometry::NewQuad({glm::vec3{-500, -500, -3000}, glm::vec3{-500, 500, -3000},
                                          glm::vec3{0, 500, -3000}, glm::vec3{0, -500, -3000}})
                           .VertexBuffer;
  auto switches = render::NewDoorTriggerDebugEntity({});
  switches->Color = render::kCameraSwitchColor;
  switches->VertexBuffer = geometry::NewQuad({glm::vec3{100, -500, -3000}, glm::vec3{100, 500, -3000},
                                              glm::vec3{600, 500, -3000}, glm::vec3{600, -500, -3000}})
                               .VertexBuffer;
  renderDef->RenderFrame(nullptr, switches, {zone}, 1.0 / 60.0);
  const auto rgba = ReadFramebufferRGBA();
  const auto blended = Colour(rgba, Screen({-250, 0, -3000}));
  EXPECT_NEAR(blended[0], 0.7 * 255, 2);
  EXPECT_NEAR(blended[1], 0, 2);
  EXPECT_NEAR(blended[2], 0.3 * 255, 2);
  const auto green = Colour(rgba, Screen({350, 0, -3000}));
  EXPECT_NEAR(green[0], 0.7 * 255, 2);
  EXPECT_NEAR(green[1], 0.3 * 255, 2);
  EXPECT_EQ(Colour(rgba, Screen({50, 0, -3000})), kRedPixel) << "between the zones";
}

TEST_F(gl_MainGameEntities, DebugBuildersOutlineEachShapeKind) {
  auto shape = [](int kind, int x, int z, int w, int d) {
    fileio::CollisionEntity e;
    e.Shape = kind;
    e.X = x;
    e.Z = z;
    e.Width = w;
    e.Density = d;
    e.SlopeType = 0;
    e.SlopeHeight = -1800;
    return e;
  };
  // The corner triangle of kind 1: corners B, C, E.
  EXPECT_EQ(render::NewCollisionDebugEntity({shape(1, 100, 200, 50, 30)})->VertexBuffer,
            (std::vector<float>{100, 0, 230, 150, 0, 230, 150, 0, 200}));
  EXPECT_EQ(render::NewCollisionDebugEntity({shape(2, 100, 200, 50, 30)})->VertexBuffer,
            (std::vector<float>{100, 0, 200, 100, 0, 230, 150, 0, 230}));
  EXPECT_EQ(render::NewCollisionDebugEntity({shape(3, 100, 200, 50, 30)})->VertexBuffer,
            (std::vector<float>{100, 0, 200, 150, 0, 230, 150, 0, 200}));
  EXPECT_EQ(render::NewCollisionDebugEntity({shape(0, 100, 200, 50, 30)})->VertexBuffer,
            geometry::NewRectangle(100, 200, 50, 30).VertexBuffer);
  // A circle of diameter 40 centred at (120, 220): 8 fan triangles.
  const auto circle = render::NewCollisionDebugEntity({shape(6, 100, 200, 40, 40)})->VertexBuffer;
  ASSERT_EQ(circle.size(), 72u);
  EXPECT_FLOAT_EQ(circle[0], 120);
  EXPECT_FLOAT_EQ(circle[2], 220);
  EXPECT_FLOAT_EQ(circle[3], 140) << "first rim point one radius along +X";
  // Kinds 7 and 8 outline the same ellipse.
  EXPECT_EQ(render::NewCollisionDebugEntity({shape(7, 0, 0, 400, 100)})->VertexBuffer,
            render::NewCollisionDebugEntity({shape(8, 0, 0, 400, 100)})->VertexBuffer);
  EXPECT_FLOAT_EQ(render::NewCollisionDebugEntity({shape(7, 0, 0, 400, 100)})->VertexBuffer[3], 400);
  // Other kinds draw nothing there; ramps only in their own overlay, with their heights.
  for (int kind : {4, 5, 9, 10, 11, 12, 13, 15}) {
    EXPECT_TRUE(render::NewCollisionDebugEntity({shape(kind, 0, 0, 10, 10)})->VertexBuffer.empty()) << kind;
  }
  const auto ramps = render::NewSlopedSurfacesDebugEntity(
      {shape(11, 0, 0, 100, 200), shape(0, 0, 0, 10, 10), shape(12, 500, 0, 100, 200)});
  ASSERT_EQ(ramps->VertexBuffer.size(), 36u);
  EXPECT_FLOAT_EQ(ramps->VertexBuffer[7], -1800) << "the far corners carry the slope's height";
  EXPECT_EQ(ramps->Color, render::kSlopedSurfaceColor);

  // Camera switch zones: those the camera's transition list names, in its order.
  fileio::RVDHeader a{.X1 = 0, .Z1 = 0, .X2 = 0, .Z2 = 10, .X3 = 10, .Z3 = 10, .X4 = 10, .Z4 = 0};
  fileio::RVDHeader b = a;
  b.X1 = 77;
  const std::map<int64_t, std::vector<int64_t>> transitions{{1, {1, 0}}, {2, {}}};
  const auto two = render::NewCameraSwitchDebugEntity(1, {a, b}, transitions);
  ASSERT_EQ(two->VertexBuffer.size(), 36u);
  EXPECT_FLOAT_EQ(two->VertexBuffer[0], 77) << "zone 1 first";
  EXPECT_TRUE(render::NewCameraSwitchDebugEntity(2, {a, b}, transitions)->VertexBuffer.empty());
  EXPECT_TRUE(render::NewCameraSwitchDebugEntity(5, {a, b}, transitions)->VertexBuffer.empty());

  // Before any room: five empty entities, in their fixed order and colours.
  const world::GameWorld nothing = *world::NewGameWorld();
  const auto all = render::BuildAllDebugEntities(nothing);
  ASSERT_EQ(all.size(), 5u);
  const glm::vec4 colours[] = {render::kDoorTriggerColor, render::kCollisionColor, render::kSlopedSurfaceColor,
                               render::kItemTriggerColor, render::kAotTriggerColor};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(all[i]->Color, colours[i]) << i;
    EXPECT_TRUE(all[i]->VertexBuffer.empty());
  }
}

fileio::SpriteData HalfClearEffect(int id) {
  // A 16 x 16 sheet: left half texel 0 (see-through), right half white.
  fileio::SpriteData s;
  s.Id = id;
  fileio::TIMOutput sheet = SolidTexture(16, 16, kWhite);
  for (auto& row : sheet.PixelData) std::fill(row.begin(), row.begin() + 8, uint16_t{0});
  s.ImageData = sheet;
  s.FramePositions = {{0, 0, 0, 0}};
  s.FrameData = {{0, 1, 4, 16, 0, 0}, {0, 1, 4, 0, 0, 0}};
  return s;
}

TEST_F(gl_MainGameEntities, SpritesShowOnlyTheirDrawnTexels) {
  renderDef->SpriteGroupEntity = render::NewSpriteGroupEntity({HalfClearEffect(7)}, "ROOM1000.RDT");
  ASSERT_EQ(renderDef->SpriteGroupEntity->TextureIdPool.size(), 1u);
  EXPECT_EQ(renderDef->SpriteGroupEntity->TextureIdPool[0].size(), 1u) << "the side-0 frame has no texture";
  fileio::ScriptInstrSceEsprOn on;
  on.Id = 7;
  on.X = 300;
  on.Y = -100;
  on.Z = -2000;
  renderDef->AddSprite(on);

  renderDef->RenderFrame(nullptr, nullptr, {}, 0.0);
  const auto rgba = ReadFramebufferRGBA();
  // Screen right is world -X here: texel column 4 lies 48 units from the origin, column 12 144.
  const float s = render::kSpriteWorldUnitsPerPixel;
  EXPECT_EQ(Colour(rgba, Screen({300 - 4 * s, -100 + 8 * s, -2000})), kRedPixel) << "see-through half";
  EXPECT_EQ(Colour(rgba, Screen({300 - 12 * s, -100 + 8 * s, -2000})), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST_F(gl_MainGameEntities, SpriteSheetFaultsEndTheProgramNamingTheRoom) {
  base::ScopedFatalThrow fatal;
  fileio::SpriteData badSprite = HalfClearEffect(7);
  badSprite.FrameData[0].SpriteId = 1;
  fileio::SpriteData badPiece = HalfClearEffect(7);
  badPiece.FramePositions[0].ImageX = 4;
  for (const auto& effect : {badSprite, badPiece}) {
    try {
      render::NewSpriteGroupEntity({effect}, "data/Pl0/RDP/ROOM1000.RDT");
      ADD_FAILURE() << "expected a fatal";
    } catch (const base::FatalError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("data/Pl0/RDP/ROOM1000.RDT: sprite effect 7 frame 0", 0), 0u) << e.what();
    }
  }
}

// The room's characters: drawn after the player where their position and facing put them, each in
// the animation its number picks from its own model, lit as the player is, hidden by the camera
// masks in front of them; their overlay outlines.

// The square of SquareModel with a second animation: 1 turns it a quarter about Y, edge-on to a
// camera looking along -Z (animation 0 leaves it as it is).
std::shared_ptr<fileio::PLDOutput> TwoPoseSquare(uint16_t colour) {
  auto m = SquareModel(colour);
  m->SkeletonData.FrameData.push_back(fileio::AnimationFrame{{}, {glm::vec3(0.0f, 1.5707964f, 0.0f)}});
  m->AnimationData.AnimationIndexFrames.push_back({{1, 0}});
  return m;
}

class gl_MainGameCharacters : public gl_MainGameEntities {
 protected:
  using gl_MainGameEntities::Colour;
  std::vector<uint8_t> Colour(const std::vector<uint8_t>& rgba, glm::vec3 world) const {
    return Colour(rgba, Screen(world));
  }
  std::vector<uint8_t> Frame() {
    renderDef->RenderFrame(nullptr, nullptr, {}, 1.0 / 60.0);
    return ReadFramebufferRGBA();
  }
};

TEST_F(gl_MainGameCharacters, CharactersAppearWhereTheyStandUnderCloserMasks) {
  const auto green = TwoPoseSquare(kGreen);
  const auto white = TwoPoseSquare(kWhite);
  renderDef->Characters = {{0, green, {300, 0, -2000}, 0.0f, 0}, {1, white, {-300, 0, -2000}, 0.0f, render::kNoPose}};
  auto rgba = Frame();
  EXPECT_EQ(Colour(rgba, {300, 0, -2000}), kGreenPixel);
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
    bool seen;
  } rows[] = {{0, 0.0f, true}, {1, 0.0f, false}, {0, 90.0f, false}, {1, 90.0f, true}, {7, 0.0f, true}};
  for (const auto& r : rows) {
    renderDef->Characters = {{4, green, {0, 0, -2000}, r.degrees, r.animation}};
    EXPECT_EQ(Colour(Frame(), {0, 50, -2000}), r.seen ? kGreenPixel : kRedPixel) << r.animation << " " << r.degrees;
  }
  // Out of the list, out of the picture, its animation forgotten.
  renderDef->Characters.clear();
  EXPECT_EQ(Colour(Frame(), {0, 50, -2000}), kRedPixel);
  EXPECT_TRUE(renderDef->CharacterEntityCache.Animations.empty());
}

TEST_F(gl_MainGameCharacters, LitByTheCamerasLightAsThePlayerIs) {
  renderDef->EnvironmentLight = glm::vec3(0.2f, 0.1f, 0.0f);
  const auto model = TwoPoseSquare(kWhite);
  auto player = render::NewPlayerEntity(model);
  game::Player who = game::NewPlayer({0, 0, -2000});
  who.RotationAngle = 0;
  player->UpdatePlayerEntity(who);
  renderDef->RenderFrame(player.get(), nullptr, {}, 1.0 / 60.0);
  const auto asPlayer = Colour(ReadFramebufferRGBA(), {0, 0, -2000});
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
  p.Status = game::kCharacterRemoved;
  room.Place(game::NewCharacter(p));
  auto overlay = render::NewCharacterDebugEntity();
  EXPECT_EQ(overlay->Color, render::kCharacterColor);
  render::UpdateCharacterDebugEntity(*overlay, room);
  const std::vector<float>& v = overlay->VertexBuffer;
  ASSERT_EQ(v.size(), 72u + 9u) << "a circle fan and an arrow for the one present character";
  EXPECT_FLOAT_EQ(v[0], 1000);
  EXPECT_FLOAT_EQ(v[1], -1800) << "at its feet";
  EXPECT_FLOAT_EQ(v[3], 1700) << "the rim 700 from the centre";
  // The arrow's tip, 980 ahead along -Z.
  EXPECT_NEAR(v[72 + 3], 1000, 0.01);
  EXPECT_NEAR(v[72 + 5], 2000 - 980, 0.01);
  room.Find(1)->Status = game::kCharacterRemoved;
  render::UpdateCharacterDebugEntity(*overlay, room);
  EXPECT_TRUE(overlay->VertexBuffer.empty());
}

}  // namespace
}  // namespace dh

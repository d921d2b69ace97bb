// GL object owners on a real driver: moving hands an object over, replacing or destroying its
// owner deletes it; and loading the demo's rooms and cameras over and over leaves neither more
// live objects nor more resident memory behind.
#include <malloc.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "e2e/demodata.hpp"
#include "fileio/datatree.hpp"
#include "game/gamemain.hpp"
#include "game/player.hpp"
#include "program/gamesession.hpp"
#include "program/maingame.hpp"
#include "program/roomload.hpp"
#include "render/globject.hpp"
#include "render/rgbapicture.hpp"
#include "render/rendermain.hpp"
#include "support/fakeinput.hpp"
#include "support/glcontext.hpp"
#include "world/aot.hpp"
#include "world/gameworld.hpp"

namespace dh {
namespace {

using render::GlKind;

// Per owner type: how to make one, and what makes the driver treat its name as a live object
// (textures, buffers and vertex arrays only exist once bound).
struct TextureKind {
  using Owner = render::GlTexture;
  static constexpr GlKind kKind = GlKind::Texture;
  static Owner Make() { return render::NewGlTexture(); }
  static void Use(uint32_t name) { glBindTexture(GL_TEXTURE_2D, name); }
  static bool Exists(uint32_t name) { return glIsTexture(name) == GL_TRUE; }
};
struct BufferKind {
  using Owner = render::GlBuffer;
  static constexpr GlKind kKind = GlKind::Buffer;
  static Owner Make() { return render::NewGlBuffer(); }
  static void Use(uint32_t name) { glBindBuffer(GL_ARRAY_BUFFER, name); }
  static bool Exists(uint32_t name) { return glIsBuffer(name) == GL_TRUE; }
};
struct VertexArrayKind {
  using Owner = render::GlVertexArray;
  static constexpr GlKind kKind = GlKind::VertexArray;
  static Owner Make() { return render::NewGlVertexArray(); }
  static void Use(uint32_t name) { glBindVertexArray(name); }
  static bool Exists(uint32_t name) { return glIsVertexArray(name) == GL_TRUE; }
};
struct ShaderKind {
  using Owner = render::GlShader;
  static constexpr GlKind kKind = GlKind::Shader;
  static Owner Make() { return render::NewGlShader(GL_FRAGMENT_SHADER); }
  static void Use(uint32_t) {}
  static bool Exists(uint32_t name) { return glIsShader(name) == GL_TRUE; }
};
struct ProgramKind {
  using Owner = render::GlProgram;
  static constexpr GlKind kKind = GlKind::Program;
  static Owner Make() { return render::NewGlProgram(); }
  static void Use(uint32_t) {}
  static bool Exists(uint32_t name) { return glIsProgram(name) == GL_TRUE; }
};

struct FramebufferKind {
  using Owner = render::GlFramebuffer;
  static constexpr GlKind kKind = GlKind::Framebuffer;
  static Owner Make() { return render::NewGlFramebuffer(); }
  static void Use(uint32_t name) {
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  static bool Exists(uint32_t name) { return glIsFramebuffer(name) == GL_TRUE; }
};

template <class Kind>
class gl_GlOwners : public test::GLContextTest {
 protected:
  typename Kind::Owner MakeUsed() {
    auto owner = Kind::Make();
    Kind::Use(owner.Name());
    return owner;
  }
  static int64_t Live() { return render::LiveGlObjects(Kind::kKind); }
};

using AllKinds = ::testing::Types<TextureKind, BufferKind, VertexArrayKind, ShaderKind, ProgramKind, FramebufferKind>;
TYPED_TEST_SUITE(gl_GlOwners, AllKinds);

TYPED_TEST(gl_GlOwners, OneOwnerAtATimeAndTheObjectGoesWithTheLast) {
  using Owner = typename TypeParam::Owner;
  const int64_t before = this->Live();
  uint32_t second = 0;
  {
    Owner a = this->MakeUsed();
    const uint32_t first = a.Name();
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(TypeParam::Exists(first));
    EXPECT_EQ(this->Live(), before + 1);

    // A move hands the object over without deleting or copying it.
    Owner b = std::move(a);
    EXPECT_EQ(a.Name(), 0u);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Name(), first);
    EXPECT_TRUE(TypeParam::Exists(first));
    EXPECT_EQ(this->Live(), before + 1);

    // Replacing what an owner holds deletes the old object: what a room or camera load does.
    b = this->MakeUsed();
    second = b.Name();
    EXPECT_NE(second, first);
    EXPECT_FALSE(TypeParam::Exists(first));
    EXPECT_TRUE(TypeParam::Exists(second));
    EXPECT_EQ(this->Live(), before + 1);

    // An emptied owner going out of scope deletes nothing more.
    a = Owner{};
    EXPECT_TRUE(TypeParam::Exists(second));
  }
  EXPECT_FALSE(TypeParam::Exists(second));
  EXPECT_EQ(this->Live(), before);

  Owner c = this->MakeUsed();
  const uint32_t third = c.Name();
  c.Reset();
  EXPECT_EQ(c.Name(), 0u);
  EXPECT_FALSE(TypeParam::Exists(third));
  EXPECT_EQ(this->Live(), before);
  c.Reset();
  EXPECT_EQ(this->Live(), before) << "resetting an empty owner deletes nothing";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

const std::string kVertexShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.vert";
const std::string kFragmentShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.frag";
constexpr double kFrame = 1.0 / 30.0;
constexpr std::array<GlKind, render::kGlKindCount> kKinds{GlKind::Texture, GlKind::Buffer,  GlKind::VertexArray,
                                                         GlKind::Shader,  GlKind::Program, GlKind::Framebuffer};
// The demo's three rooms, all in stage 1.
constexpr std::array<int64_t, 3> kDemoRooms{0, 1, 2};

using LiveCounts = std::array<int64_t, render::kGlKindCount>;

LiveCounts CountLive() {
  LiveCounts counts{};
  for (size_t i = 0; i < kKinds.size(); ++i) counts[i] = render::LiveGlObjects(kKinds[i]);
  return counts;
}

std::string Describe(const LiveCounts& c) {
  return "textures " + std::to_string(c[0]) + ", buffers " + std::to_string(c[1]) + ", vertex arrays " +
         std::to_string(c[2]) + ", shaders " + std::to_string(c[3]) + ", programs " + std::to_string(c[4]) +
         ", framebuffers " + std::to_string(c[5]);
}

// Resident memory of this process in bytes (VmRSS), -1 when it cannot be read. Memory the
// allocator keeps for reuse is handed back first: the driver's threads free and allocate frame
// data in their own arenas, which otherwise makes the figure swing by a couple of megabytes
// between two readings with nothing leaked.
int64_t ResidentBytes() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      int64_t kilobytes = -1;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

class gl_RoomLoadSoak : public test::GLContextTest {
 protected:
  void SetUp() override {
    GLContextTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge is not built in " << DH_BINARY_DIR;
    dir = std::make_unique<test::TempDir>("globject_soak");
    ASSERT_TRUE(test::ForgeDemo(dir->path())) << "forging the demo tree failed";
    data = fileio::DataTree{dir->path()};
    atStart = CountLive();

    testing::internal::CaptureStdout();
    renderDef = render::initRendererWithShaders(kWidth, kHeight, kVertexShader, kFragmentShader);
    session = program::NewGameSession();
    text = program::LoadGameText(data, {});
    mainGame = program::NewMainGameStateInput(*renderDef, session, data, text);
    testing::internal::GetCapturedStdout();
    // Every draw call of a frame is made, into a small corner: filling the whole window on a
    // software driver would make the frames, not the loads, the bulk of the test's time.
    glViewport(0, 0, kWidth / 16, kHeight / 16);
    glScissor(0, 0, kWidth / 16, kHeight / 16);
    glEnable(GL_SCISSOR_TEST);
  }

  void TearDown() override {
    mainGame = program::MainGameStateInput{};
    renderDef.reset();
    dir.reset();
    GLContextTest::TearDown();
  }

  // Every room of the demo and every camera of each, as doors and switch zones load them, with a
  // frame drawn at each camera; then a new menu page shown. Returns what the loads printed.
  std::string Round(int round) {
    testing::internal::CaptureStdout();
    program::MainGameRender& render = *mainGame.MainGameRender;
    for (int64_t room : kDemoRooms) {
      // As a door does: the old room's zones go before the next room is loaded.
      if (gameDef.GameWorld) gameDef.GameWorld->AotManager = std::make_shared<world::AotManager>(world::NewAotManager());
      gameDef.StageId = 1;
      gameDef.RoomId = room;
      gameDef.CameraId = 0;
      program::loadRoomState(mainGame);
      const size_t cameras = gameDef.GameWorld->GameRoom->CameraPositionData.size();
      for (size_t camera = 0; camera < cameras; ++camera) {
        gameDef.CameraId = static_cast<int64_t>(camera);
        program::loadCameraState(mainGame);
        render.PlayerEntity->UpdatePlayerEntity(*gameDef.Player);
        renderDef->RenderFrame(render.PlayerEntity.get(), render.CameraSwitchDebugEntity, render.DebugEntities,
                               kFrame);
      }
    }
    render::RGBAPicture page = render::NewRGBAPicture(0, 0, render::kScreenImageWidth, render::kScreenImageHeight);
    const auto shade = static_cast<uint8_t>(round % 256);
    page.FillPixels(0, 0, render::Rect{0, 0, 320, 240}, render::RGBA{shade, 0, 0, 255});
    renderDef->VideoBuffer->UpdateSurface(page);
    renderDef->RenderSolidVideoBuffer();
    glFinish();
    return testing::internal::GetCapturedStdout();
  }

  std::unique_ptr<test::TempDir> dir;
  fileio::DataTree data;
  std::unique_ptr<render::RenderDef> renderDef;
  program::GameSession session;
  game::GameDef& gameDef = session.Game;
  program::GameText text;
  program::MainGameStateInput mainGame;
  LiveCounts atStart{};
};

TEST_F(gl_RoomLoadSoak, RepeatedRoomAndCameraLoadsKeepLiveObjectsAndMemoryFlat) {
  constexpr int kRounds = 200;
  constexpr int64_t kAllowedGrowth = 2 * 1024 * 1024;

  const std::string firstOut = Round(0);
  for (int64_t room : kDemoRooms) {
    EXPECT_NE(firstOut.find("Loaded " + fileio::datatree::RoomFile(1, room) + "\n"), std::string::npos) << firstOut;
  }
  ASSERT_FALSE(HasFailure());
  const LiveCounts afterFirst = CountLive();
  // The rooms place items and light flames: the first round has made objects of every kind the
  // loads replace, so a leak in any of them would show below.
  ASSERT_GT(afterFirst[0], 0);
  ASSERT_GT(afterFirst[1], 0);
  ASSERT_GT(afterFirst[2], 0);
  const int64_t residentAfterFirst = ResidentBytes();
  ASSERT_GT(residentAfterFirst, 0);

  for (int round = 1; round < kRounds; ++round) {
    const std::string out = Round(round);
    size_t loads = 0;
    for (size_t at = out.find("Loaded "); at != std::string::npos; at = out.find("Loaded ", at + 1)) ++loads;
    ASSERT_EQ(loads, kDemoRooms.size()) << "round " << round << ": " << out;
    const LiveCounts now = CountLive();
    ASSERT_EQ(now, afterFirst) << "round " << round << ": " << Describe(now) << " live, after the first round "
                               << Describe(afterFirst);
  }
  // AddressSanitizer keeps freed memory in its quarantine (256 MB by default) instead of giving it
  // back, so resident memory says nothing about leaks there; its leak checker covers that build.
  if (!kAddressSanitizer) {
    const int64_t residentAfterLast = ResidentBytes();
    EXPECT_LE(residentAfterLast - residentAfterFirst, kAllowedGrowth)
        << "resident memory after round 1: " << residentAfterFirst << " bytes, after round " << kRounds << ": "
        << residentAfterLast << " bytes";
  }

  // At the end of a run every object the game made goes with its owner.
  mainGame = program::MainGameStateInput{};
  renderDef.reset();
  EXPECT_EQ(CountLive(), atStart) << Describe(CountLive()) << " still live, " << Describe(atStart) << " before";
}

}  // namespace
}  // namespace dh

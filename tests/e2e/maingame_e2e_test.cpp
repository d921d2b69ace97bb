// The main game in the real program over the forged demo, driven with held keys and watched through
// screenshots: the player standing on the painted floor and walking with swinging legs, F3 hiding
// and showing the overlays, the flickering candle flames, and the debug dump's file (the program
// here is the build with the dump switched on).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "demodata.hpp"
#include "display.hpp"
#include "fileio/bin.hpp"
#include "fileio/rdt.hpp"
#include "fileio/scd_instructions.hpp"
#include "program.hpp"
#include "render/camera.hpp"
#include "render/rendermain.hpp"
#include "screenshot.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Shot;
constexpr int kW = test::kShotWidth;
constexpr int kH = test::kShotHeight;
const glm::vec3 kStart{18800, 0, -3160};

// A screen rectangle, y from the top.
struct Box {
  int x0, y0, x1, y1;
  int Area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
};

class e2e_MainGame : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data to run on";
    if (!fs::exists(DH_BINARY_DIR "/duskhaven-debugdump")) GTEST_SKIP() << "no debug-dump build of the program";
    if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
    dir = std::make_unique<test::TempDir>("e2e_maingame");
    ASSERT_TRUE(test::PrepareGameFolder(dir->path())) << test::ReadFileText(dir->path() / "forge.log");

    // Camera 0 of the first room as the engine sets it up, and its picture.
    const fs::path data = dir->path() / "data";
    auto rdt = fileio::LoadRDTFile((data / "Pl0/RDP/ROOM1000.RDT").string());
    ASSERT_TRUE(rdt.ok());
    const fileio::CameraInfo& cam = rdt->RIDOutput.CameraPositions.at(0);
    render::Camera camera = render::NewCamera({}, {}, {0, -1, 0});
    camera.Update({cam.CameraFrom[0], cam.CameraFrom[1], cam.CameraFrom[2]},
                  {cam.CameraTo[0], cam.CameraTo[1], cam.CameraTo[2]}, cam.CameraFov);
    view = camera.BuildViewMatrix();
    render::RenderDef shape;
    shape.WindowWidth = kW;
    shape.WindowHeight = kH;
    projection = shape.GetPerspectiveMatrix(cam.CameraFov);
    const std::string archive = (data / "Common/bin/roomcut.bin").string();
    const auto index = fileio::LoadBINFile(archive);
    ASSERT_TRUE(index.ok()) << index.error().message;
    const auto extracted = fileio::ExtractRoomBackground(archive, *index, 0);
    ASSERT_TRUE(extracted.ok()) << extracted.error().message;
    const auto& picture = *extracted;
    ASSERT_TRUE(picture.has_value());
    background = picture->BackgroundImage.PixelData;
    // The flames the room's start-up script lights.
    rdt->InitScriptData.ScriptData.Instructions.ForEach([&](int64_t, std::span<const uint8_t> bytes) {
      if (!bytes.empty() && bytes[0] == fileio::OP_SCE_ESPR_ON) {
        const auto on = fileio::DecodeScriptInstruction<fileio::ScriptInstrSceEsprOn>(bytes);
        flames.emplace_back(on.X, on.Y, on.Z);
      }
      if (!bytes.empty() && bytes[0] == fileio::OP_OBJ_MODEL_SET) {
        const auto item = fileio::DecodeScriptInstruction<fileio::ScriptInstrObjModelSet>(bytes);
        items.emplace_back(item.Position[0], item.Position[1], item.Position[2]);
      }
    });
    // Only flames well away from the item models, which turn on their own.
    std::erase_if(flames, [&](glm::vec3 f) {
      return std::any_of(items.begin(), items.end(), [&](glm::vec3 i) { return glm::distance(f, i) < 1500; });
    });
    ASSERT_FALSE(flames.empty());
  }

  // Where a world point shows on screen, y from the top.
  glm::vec2 Screen(glm::vec3 p) const {
    const glm::vec3 w = glm::project(p, view, projection, glm::vec4(0, 0, kW, kH));
    return {w.x, static_cast<float>(kH) - w.y};
  }
  // Where the player standing at `feet` shows: from its feet to a head 1800 units up.
  Box PlayerBox(glm::vec3 feet) const {
    const glm::vec2 f = Screen(feet), h = Screen(feet + glm::vec3(0, -1800, 0));
    const int half = static_cast<int>((f.y - h.y) * 0.35f);
    return {static_cast<int>(f.x) - half, static_cast<int>(h.y), static_cast<int>(f.x) + half,
            static_cast<int>(f.y) + 6};
  }
  // Whether the screen pixel differs from camera 0's picture (stretched 3.2 times).
  bool OffPicture(const Shot& s, int x, int y) const {
    // The texel the window's pixel centre samples.
    const auto tx = static_cast<size_t>((x + 0.5) * 320 / kW), ty = static_cast<size_t>((y + 0.5) * 240 / kH);
    const uint16_t raw = background[ty][tx];
    const int want[3] = {(raw & 31) * 255 / 31, ((raw >> 5) & 31) * 255 / 31, ((raw >> 10) & 31) * 255 / 31};
    const uint8_t* got = s.At(x, y);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(got[c] - want[c]) > 12) return true;
    }
    return false;
  }
  int OffPictureIn(const Shot& s, Box b) const {
    int n = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, kH); ++y)
      for (int x = std::max(b.x0, 0); x < std::min(b.x1, kW); ++x) n += OffPicture(s, x, y);
    return n;
  }
  static int Changed(const Shot& a, const Shot& b, Box box) {
    int n = 0;
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, kH); ++y)
      for (int x = std::max(box.x0, 0); x < std::min(box.x1, kW); ++x)
        n += !std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y));
    return n;
  }
  // A screenshot, tried again should the display be briefly out of reach.
  // The figure among the pixels of `box` that are not the picture: its horizontal centre and the
  // width of its lower third over its height.
  struct Figure {
    bool seen = false;
    float centre = 0;
    float legSpread = 0;
  };
  Figure FigureIn(const Shot& s, Box box) const {
    int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x)
        if (OffPicture(s, x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    if (x1 < 0) return {};
    int lx0 = kW, lx1 = -1;
    for (int y = y1 - (y1 - y0) / 3; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (OffPicture(s, x, y)) lx0 = std::min(lx0, x), lx1 = std::max(lx1, x);
    return {true, 0.5f * float(x0 + x1), float(lx1 - lx0) / float(y1 - y0 + 1)};
  }

  Shot TakeShot() const {
    Shot s = test::TakeShot();
    for (int attempt = 0; attempt < 5 && !s.ok(); ++attempt) s = test::TakeShot();
    EXPECT_TRUE(s.ok()) << "no screenshot";
    if (!s.ok()) s.rgb.assign(size_t(kW) * kH * 3, 0);
    return s;
  }
  template <class Seen>
  bool WaitFor(Seen seen, double seconds, Shot* last = nullptr) const {
    return test::WaitForShot(seen, seconds, last);
  }
  template <class Seen>
  bool PressUntil(const std::string& key, Seen seen) const {
    return test::PressUntilShot(key, seen, 2.0);
  }

  std::unique_ptr<test::TempDir> dir;
  glm::mat4 view{1.0f}, projection{1.0f};
  std::vector<std::vector<uint16_t>> background;
  std::vector<glm::vec3> flames;
  std::vector<glm::vec3> items;
};

TEST_F(e2e_MainGame, PlayerOverlaysFlamesAndTheDebugDump) {
  test::Program program(dir->path(), {}, DH_BINARY_DIR "/duskhaven-debugdump");
  ASSERT_FALSE(test::FindProgramWindow().empty()) << "no window; stderr: " << program.Stderr();

  // New Game: Down to the second title option, Enter. A missed key ends on another page, from
  // which the same two keys come back round.
  for (int attempt = 0; attempt < 6 && program.Stdout().find("Loaded data/Pl0/RDP/ROOM1000.RDT") == std::string::npos;
       ++attempt) {
    std::this_thread::sleep_for(500ms);
    test::HoldKey("Down");
    std::this_thread::sleep_for(300ms);
    test::HoldKey("Return");
    std::this_thread::sleep_for(1000ms);
  }
  ASSERT_NE(program.Stdout().find("Loaded data/Pl0/RDP/ROOM1000.RDT"), std::string::npos) << program.Stderr();
  const Box whole{0, 0, kW, kH};
  const Box player = PlayerBox(kStart);

  // The overlays start shown; F3 hides them (the picture is then the background but for the
  // player, the items and the flames) and shows them again.
  Shot shown;
  ASSERT_TRUE(WaitFor([&](const Shot& s) { return OffPictureIn(s, whole) > kW * kH / 8; }, 5, &shown))
      << OffPictureIn(shown, whole) << " pixels differ from the picture";
  const int withOverlays = OffPictureIn(shown, whole);
  auto hidden = [&](const Shot& s) { return OffPictureIn(s, whole) < withOverlays / 4; };
  ASSERT_TRUE(PressUntil("F3", hidden)) << "F3 did not hide the overlays";
  EXPECT_TRUE(PressUntil("F3", [&](const Shot& s) { return !hidden(s); })) << "F3 did not show them again";
  ASSERT_TRUE(PressUntil("F3", hidden));

  // The player stands at the start: most of its box is not the picture, and its lowest pixels sit
  // where its feet project onto the painted floor.
  const Shot standing = TakeShot();
  ASSERT_TRUE(standing.ok());
  EXPECT_GT(OffPictureIn(standing, player), player.Area() / 5) << "no player in its box";
  const glm::vec2 feet = Screen(kStart);
  int lowest = -1;
  for (int y = player.y0; y < std::min(player.y1 + 40, kH); ++y)
    for (int x = std::max(static_cast<int>(feet.x) - 30, 0); x < std::min(static_cast<int>(feet.x) + 30, kW); ++x)
      if (OffPicture(standing, x, y)) lowest = y;
  // The boots reach a little nearer the camera than the point between them, so a little lower.
  EXPECT_NEAR(lowest, feet.y, 20) << "the feet should rest on the floor at y " << feet.y;

  // The flames flicker: their pixels change between screenshots while nothing else moves there.
  int flicker = 0;
  Shot previous = standing;
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(70ms);
    Shot next = TakeShot();
    for (const glm::vec3& f : flames) {
      const glm::vec2 p = Screen(f);
      if (!(p.x >= 0 && p.x < kW && p.y >= 0 && p.y < kH)) continue;
      flicker += Changed(previous, next, {int(p.x) - 20, int(p.y) - 30, int(p.x) + 20, int(p.y) + 10});
    }
    previous = std::move(next);
  }
  EXPECT_GT(flicker, 0) << "no flame changed in 8 screenshots";

  // Walking west (staying in this camera's area, which ends 3800 units on): the figure moves along
  // the carpet and its legs swing apart: the lower third of its silhouette grows wider for its
  // height than it is standing (a rigid figure walking away stays as narrow or gets narrower).
  // The key is held for a fixed time by one xdotool process while the screenshots are taken.
  std::thread walker([] { test::Shell("xdotool mousemove 512 384 keydown w sleep 0.8 keyup w"); });
  std::vector<Shot> walk;
  const auto walkStart = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - walkStart < 900ms) {
    walk.push_back(TakeShot());
    std::this_thread::sleep_for(20ms);
  }
  walker.join();
  const Box near = PlayerBox(kStart), far = PlayerBox(kStart - glm::vec3(3400, 0, 0));
  const Box path{std::max(std::min(near.x0, far.x0), 0), std::max(std::min(near.y0, far.y0), 0),
                 std::min(std::max(near.x1, far.x1), kW), std::min(std::max(near.y1, far.y1), kH)};
  const Figure still = FigureIn(standing, path);
  ASSERT_TRUE(still.seen);
  int moved = 0;
  float widest = 0;
  for (const Shot& s : walk) {
    const Figure f = FigureIn(s, path);
    if (!f.seen || std::abs(f.centre - still.centre) < 5) continue;
    ++moved;
    widest = std::max(widest, f.legSpread);
  }
  EXPECT_GE(moved, 2) << "the figure did not walk";
  EXPECT_GT(widest, still.legSpread + 0.08f) << "the legs do not swing: standing " << still.legSpread;

  // Backslash writes today's dump, naming the room and where the player now stands.
  const auto dumped = [&] { return program.Stdout().find("Dumped debug data to debugdump-") != std::string::npos; };
  for (int attempt = 0; attempt < 5 && !dumped(); ++attempt) {
    test::HoldKey("backslash");
    std::this_thread::sleep_for(500ms);
  }
  ASSERT_TRUE(dumped()) << program.Stdout();
  fs::path file;
  for (const auto& e : fs::directory_iterator(dir->path()))
    if (e.path().filename().string().rfind("debugdump-", 0) == 0) file = e.path();
  ASSERT_FALSE(file.empty());
  const auto j = nlohmann::json::parse(test::ReadFileText(file));
  EXPECT_EQ(j["StageId"], 1);
  EXPECT_EQ(j["RoomId"], 0);
  EXPECT_FALSE(j["GameRoom"]["CameraPositionData"].empty());
  EXPECT_LT(j["Player"]["Position"][0].get<double>(), kStart.x - 1000) << "the player walked west";
  EXPECT_NEAR(j["Player"]["Position"][2].get<double>(), kStart.z, 1.0);

  test::HoldKey("Escape");
  EXPECT_EQ(program.Wait(5s), 0) << program.Stderr();
}

}  // namespace
}  // namespace dh

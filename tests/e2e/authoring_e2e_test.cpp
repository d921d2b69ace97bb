// An author's loop with the real programs: a new room made by the forge, checked, built and
// entered in the engine (started in it, and through its door); and a camera whose background was
// rendered elsewhere hiding the player behind the rendered box but not in front of it.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <fmt/format.h>

#include "authoring.hpp"
#include "demodata.hpp"
#include "display.hpp"
#include "content/room.hpp"
#include "formats/png_io.hpp"
#include "program.hpp"
#include "raster/raster.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::forge;
using test::kDemoContent;
using test::play;
using test::Program;
using test::ReadFileText;
using test::writeReplay;
using test::writeText;

class e2e_Authoring : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built";
    if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
    dir = std::make_unique<test::TempDir>(testing::UnitTest::GetInstance()->current_test_info()->name());
    content = dir->path() / "content";
    game = dir->path() / "game";
    fs::create_directories(content);
    for (const char* sub : {"rooms", "scripts", "icons", "models"}) fs::copy(kDemoContent / sub, content / sub, fs::copy_options::recursive);
    fs::copy_file(kDemoContent / "items.json", content / "items.json");
  }

  std::unique_ptr<test::TempDir> dir;
  fs::path content, game;
};

TEST_F(e2e_Authoring, NewRoomIsCheckedBuiltAndEnteredByItsDoor) {
  std::string out;
  ASSERT_EQ(forge(dir->path(), "new-room content 1 3 --name 'Lumber room' --door-from 1:0", &out), 0) << out;
  ASSERT_EQ(forge(dir->path(), "check content", &out), 0) << out;
  EXPECT_EQ(out, "");
  ASSERT_EQ(forge(dir->path(), "build content game", &out), 0) << out;
  ASSERT_TRUE(fs::exists(game / "data/Pl0/RDP/ROOM1030.RDT")) << out;

  // Started in the room: where the engine starts a room it has no start position for.
  writeReplay(game / "idle.replay", 40, 0, 0);
  EXPECT_EQ(play(game, {"--start-room", "1:3", "--replay", "idle.replay", "--screenshot-at", "30:room.png"}),
            "Replay finished frame 41 state 1 room data/Pl0/RDP/ROOM1030.RDT camera 0 position 0 0 0 angle 180 "
            "items 2:18,1:1,47:1");
  auto shot = forge::LoadPNG((game / "room.png").string());
  ASSERT_TRUE(shot.ok()) << shot.error().message;
  size_t lit = 0;
  for (size_t i = 0; i < shot->Pixels.size(); i += 4) lit += shot->Pixels[i] + shot->Pixels[i + 1] + shot->Pixels[i + 2] > 60;
  EXPECT_GT(lit, shot->Pixels.size() / 4 / 2) << "the new room's background is not drawn";

  // Through the door: from where the new room's door puts the player back in the hall, facing
  // the hall's door zone, a short walk leads into the new room.
  const test::HallDoor door = test::FindHallDoor(content, 3);
  ASSERT_TRUE(door.found);
  const std::string end = test::WalkThroughHallDoor(game, door);
  EXPECT_NE(end.find("room data/Pl0/RDP/ROOM1030.RDT"), std::string::npos) << end;
}

// A game started with `init`: nothing for check to say, built, and played: the new game starts
// facing the room's door, walks into it and comes back into the room at its east side.
TEST(e2e_StartingGame, InitIsCheckedBuiltAndPlays) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built";
  if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  test::TempDir dir("init");
  std::string out;
  ASSERT_EQ(forge(dir.path(), "init my-game", &out), 0) << out;
  EXPECT_NE(forge(dir.path(), "init my-game", &out), 0) << "a second init into the same folder replaces nothing";
  ASSERT_EQ(forge(dir.path(), "check my-game", &out), 0) << out;
  EXPECT_EQ(out, "");
  ASSERT_EQ(forge(dir.path(), "build my-game game", &out), 0) << out;
  // The door's zone starts 3300 units west of the start (18800, -3160): 0.83 s at 4000 units a
  // second; a second of walking reaches it, the rest of the replay stands in the room.
  writeReplay(dir.path() / "game" / "walk.replay", 10, 60, 60);
  Program p(dir.path() / "game", {"--start-room", "1:0", "--replay", "walk.replay", "--exit-after-replay", "--max-fps", "0", "--mute", "--no-autosave",
                                  "--save-dir", (dir.path() / "saves").string()});
  ASSERT_EQ(p.Wait(60s), 0) << p.Stderr();
  const std::string all = p.Stdout();
  const std::string loaded = "Loaded data/Pl0/RDP/ROOM1000.RDT";
  size_t count = 0;
  for (size_t at = all.find(loaded); at != std::string::npos; at = all.find(loaded, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << "the door leads back into the room: " << all;
  // Arrived at x 18800 + 2400 and walked on west for the rest of the second.
  std::smatch end;
  ASSERT_TRUE(std::regex_search(all, end, std::regex(R"(Replay finished .* room data/Pl0/RDP/ROOM1000.RDT camera 0 position (\S+) 0 -3160 )")))
      << all;
  EXPECT_GT(std::stof(end[1]), 18800.0f);
  EXPECT_LT(std::stof(end[1]), 21200.0f);
}

// `watch` builds, then builds again when a script is saved, and stops at its timeout.
TEST(e2e_StartingGame, WatchRebuildsOnEverySave) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built";
  test::TempDir dir("watch");
  std::string out;
  ASSERT_EQ(forge(dir.path(), "init my-game", &out), 0) << out;
  writeText(dir.path() / "edit.sh",
            std::string("'") + test::kForgeProgram + "' watch my-game game --timeout 6 --interval 0.2 >watch.txt 2>&1 &\n"
            "sleep 2\n"
            "sed -i 's/wait 1$/wait 2/' my-game/scripts/room1000.dhs\n"
            "wait\n");
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && bash edit.sh").c_str()), 0);
  const std::string log = ReadFileText(dir.path() / "watch.txt");
  EXPECT_NE(log.find("changed my-game/scripts/room1000.dhs"), std::string::npos) << log;
  // The first build forges everything; the second only the room whose script changed.
  EXPECT_NE(log.find("1 room forged, 11 files written"), std::string::npos) << log;
  EXPECT_NE(log.find("1 room forged, 1 file written"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(dir.path() / "game/data/Pl0/RDP/ROOM1000.RDT"));
}

// The hall's lantern, a glTF model of ours, stands in the game where the hall's script places it:
// the picture there holds its lit glass, and the same picture with the lantern placed out of
// sight does not.
TEST_F(e2e_Authoring, GltfLanternStandsInTheHall) {
  const fs::path script = content / "scripts/room1000.dhs";
  const std::string placed = "place lantern at 20300, 0, -6500";
  ASSERT_NE(ReadFileText(script).find(placed), std::string::npos);
  writeReplay(dir->path() / "still.replay", 12, 0, 0);
  auto shoot = [&](const std::string& name) {
    std::string out;
    EXPECT_EQ(forge(dir->path(), "build content game", &out), 0) << out;
    fs::copy_file(dir->path() / "still.replay", game / "still.replay", fs::copy_options::overwrite_existing);
    const std::string end = play(game, {"--start-room", "1:0", "--replay", "still.replay", "--overlays", "off", "--screenshot-at",
                                        "10:" + name});
    EXPECT_NE(end.find("ROOM1000.RDT"), std::string::npos) << end;
    auto png = forge::LoadPNG((game / name).string());
    EXPECT_TRUE(png.ok()) << (png.ok() ? "" : png.error().message);
    return png.ok() ? *png : forge::RGBAImage{};
  };
  const forge::RGBAImage with = shoot("with.png");
  std::string text = ReadFileText(script);
  text.replace(text.find(placed), placed.size(), "place lantern at 6300, -4000, 4550");
  writeText(script, text);
  const forge::RGBAImage without = shoot("without.png");
  ASSERT_EQ(with.Width, 1024);
  ASSERT_EQ(without.Width, 1024);

  // Where the hall's first camera ("east end") shows the lantern's glass, 220 units above the
  // floor: the picture's 320 x 240 pixels are 3.2 window pixels each.
  auto hall = forge::LoadRoomDesc((content / "rooms/room1000.json").string());
  ASSERT_TRUE(hall.ok()) << hall.error().message;
  const forge::Projected glass = forge::ProjectToScreen(hall->cameras[0].spec, {20300, -220, -6500});
  ASSERT_TRUE(glass.visible);
  const int cx = static_cast<int>(glass.pixel.x * 3.2f), cy = static_cast<int>(glass.pixel.y * 3.2f);
  ASSERT_TRUE(cx > 20 && cx < 1004 && cy > 20 && cy < 748) << cx << ", " << cy;
  // The glass is a warm yellow (250, 210, 110 in its picture, shaded by the room's light).
  auto yellow = [&](const forge::RGBAImage& img) {
    int n = 0;
    for (int y = cy - 20; y <= cy + 20; ++y)
      for (int x = cx - 20; x <= cx + 20; ++x) {
        const uint8_t* p = &img.Pixels[(static_cast<size_t>(y) * 1024 + x) * 4];
        n += p[0] > 120 && p[1] > 90 && p[0] > p[2] + 60 && p[1] > p[2] + 40;
      }
    return n;
  };
  EXPECT_GT(yellow(with), 20) << "no lantern glass at (" << cx << ", " << cy << ")";
  EXPECT_EQ(yellow(without), 0);
}

// The forge's command line: the messages and exit statuses its users and scripts rely on.
TEST(e2e_ForgeCommandLine, WrongArgumentsSayWhatIsWrong) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built";
  test::TempDir dir("forge_cli");
  struct Case {
    const char* args;
    int status;
    const char* output;  // the whole of standard output and standard error
  };
  const std::string usage =
      "usage: duskhaven-forge COMMAND ARGS... (COMMAND --help for details)\ncommands:\n  adt IN OUT.adt\n"
      "  tim IN.png OUT.tim [--bpp 4|8] [--palettes N]\n  asm IN.s OUT.scd\n  disasm IN.scd | disasm ROOM.RDT --lang [--content DIR]\n  check CONTENT\n"
      "  build CONTENT OUT\n"
      "  import-model FILE.gltf OUT --as player|character|item|door [--clips NAME=N,...] [--scale S]\n  init DIR\n  watch CONTENT OUT [--timeout SECONDS] [--interval SECONDS]\n"
      "  new-room CONTENT STAGE ROOM --name NAME [--door-from STAGE:ROOM]\n"
      "  demo OUTDIR [--preview] [--content DIR]\n  icon OUTDIR\n";
  const Case cases[] = {
      {"", 1, ""},
      {"frob", 1, "duskhaven-forge: unknown command 'frob'\n"},
      {"tim a.png", 1, "duskhaven-forge: tim: expected IN.png OUT.tim (see tim --help)\n"},
      {"tim a.png b.tim --bpp", 1, "duskhaven-forge: tim: --bpp needs a value\n"},
      {"tim a.png b.tim --bpp x", 1, "duskhaven-forge: tim: --bpp needs a number, got 'x'\n"},
      {"tim a.png b.tim --bpp=3", 1, "duskhaven-forge: tim: --bpp must be 4 or 8, not 3\n"},
      {"demo", 1, "duskhaven-forge: demo: expected OUTDIR (see demo --help)\n"},
      {"demo a b", 1, "duskhaven-forge: demo: unexpected argument 'b'\n"},
      {"demo out --bogus", 2,
       "duskhaven-forge: demo: The following argument was not expected: --bogus\n"
       "usage: duskhaven-forge demo OUTDIR [--preview] [--content DIR]\n"},
      {"check", 1, "duskhaven-forge: check: expected CONTENT (see check --help)\n"},
      {"new-room c 1 3 --name", 1, "duskhaven-forge: new-room: --name needs a value\n"},
      {"new-room c 1 3 --name N --door-from 1", 1, "duskhaven-forge: new-room: --door-from needs STAGE:ROOM, got '1'\n"},
      {"init", 1, "duskhaven-forge: init: expected DIR (see init --help)\n"},
      {"watch c", 1, "duskhaven-forge: watch: expected CONTENT OUT (see watch --help)\n"},
      {"watch c o --timeout x", 1, "duskhaven-forge: watch: --timeout needs a number of seconds, got 'x'\n"},
      {"import-model a.gltf out", 1, "duskhaven-forge: import-model: --as player|character|item|door is needed\n"},
      {"import-model a.gltf out --as tree", 1,
       "duskhaven-forge: import-model: --as takes player, character, item or door, not 'tree'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(forge(dir.path(), c.args, &out), c.status);
    // The usage follows the message when no command is known.
    const bool withUsage = std::string(c.args).empty() || std::string(c.args) == "frob";
    EXPECT_EQ(out, std::string(c.output) + (withUsage ? usage : ""));
  }
  std::string help;
  EXPECT_EQ(forge(dir.path(), "--help", &help), 0);
  EXPECT_EQ(help, usage);
  EXPECT_EQ(forge(dir.path(), "build --help", &help), 0);
  EXPECT_EQ(help.substr(0, 40), "usage: duskhaven-forge build CONTENT OUT");
}

// A room rendered "elsewhere": a box in front of the north wall, ray-cast here into a colour and
// a 16-bit depth picture, the way a 3D program would render them with the engine's camera.
struct RenderedFixture {
  forge::RGBAImage picture;
  forge::Gray16Image depth;
  std::vector<bool> box;  // the pixels that show the box
};

constexpr glm::vec3 kBoxLo(-600, -1500, -1400), kBoxHi(600, 0, -600);

// Distance along the ray to an axis-aligned box, or infinity.
float hitBox(glm::vec3 o, glm::vec3 d, glm::vec3 lo, glm::vec3 hi) {
  float t0 = 0, t1 = INFINITY;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(d[k]) < 1e-9f) {
      if (o[k] < lo[k] || o[k] > hi[k]) return INFINITY;
      continue;
    }
    float a = (lo[k] - o[k]) / d[k], b = (hi[k] - o[k]) / d[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t0 <= t1 ? t0 : INFINITY;
}

RenderedFixture renderFixture(const forge::CameraSpec& cam) {
  RenderedFixture f;
  f.picture = {forge::kScreenWidth, forge::kScreenHeight, {}};
  f.depth = {forge::kScreenWidth, forge::kScreenHeight, {}};
  const glm::mat4 inv = glm::inverse(forge::CameraProjectionMatrix(cam) * forge::CameraViewMatrix(cam));
  const glm::vec3 axis = glm::normalize(cam.to - cam.from);
  for (int y = 0; y < forge::kScreenHeight; ++y)
    for (int x = 0; x < forge::kScreenWidth; ++x) {
      const glm::vec2 ndc((x + 0.5f) / 160.0f - 1.0f, 1.0f - (y + 0.5f) / 120.0f);
      const glm::vec4 far = inv * glm::vec4(ndc, 1.0f, 1.0f);
      const glm::vec3 dir = glm::normalize(glm::vec3(far) / far.w - cam.from);
      // The room's shell: floor, ceiling and the four walls of the new room, then the box.
      float t = INFINITY;
      glm::u8vec3 colour(0);
      auto plane = [&](int k, float at, glm::u8vec3 c) {
        if (std::abs(dir[k]) < 1e-9f) return;
        const float s = (at - cam.from[k]) / dir[k];
        if (s > 0 && s < t) t = s, colour = c;
      };
      plane(1, 0, {150, 130, 100});
      plane(1, -3200, {60, 50, 40});
      for (float wx : {-4000.0f, 4000.0f}) plane(0, wx, {120, 120, 130});
      for (float wz : {-3000.0f, 3000.0f}) plane(2, wz, {120, 120, 130});
      const float tb = hitBox(cam.from, dir, kBoxLo, kBoxHi);
      const bool isBox = tb < t;
      if (isBox) t = tb, colour = {200, 40, 30};
      f.box.push_back(isBox);
      f.picture.Pixels.insert(f.picture.Pixels.end(), {colour.r, colour.g, colour.b, 255});
      f.depth.Pixels.push_back(static_cast<uint16_t>(std::min(65534.0f, std::round(t * glm::dot(dir, axis)))));
    }
  return f;
}

TEST_F(e2e_Authoring, RenderedBackgroundHidesThePlayerOnlyBehindTheBox) {
  std::string out;
  ASSERT_EQ(forge(dir->path(), "new-room content 1 3 --name 'Render room'", &out), 0) << out;
  // The camera new-room gives the room, named in the content as the renderer used it.
  forge::CameraSpec cam;
  cam.from = {3700, -2800, 2700};
  cam.to = {-1500, 0, -1000};
  cam.distanceToScreen = 16000;
  const std::string desc = ReadFileText(content / "rooms/room1030.json");
  ASSERT_NE(desc.find("\"from\": [3700, -2800, 2700], \"to\": [-1500, 0, -1000], \"distance\": 16000"), std::string::npos)
      << desc;
  const RenderedFixture fixture = renderFixture(cam);
  fs::create_directories(content / "art");
  ASSERT_TRUE(forge::WritePNG((content / "art/room.png").string(), fixture.picture).ok());
  ASSERT_TRUE(forge::WritePNG16((content / "art/room_depth.png").string(), fixture.depth).ok());
  // The box described where it was rendered: scenery that can stand in front of the player, and
  // a collision shape with no look of its own.
  std::string edited = std::regex_replace(
      desc, std::regex(R"("shapes": \[)"),
      R"("shapes": [
    {"name": "box", "shape": 0, "x": -600, "z": -1400, "w": 1200, "d": 800, "floors": [0], "look": "none"},)");
  edited = std::regex_replace(
      edited, std::regex(R"("scenery": \[)"),
      R"("scenery": [
    {"name": "rendered box", "kind": "box", "lo": [-600, -1500, -1400], "hi": [600, 0, -600], "material": "wall", "mask": true},)");
  edited = std::regex_replace(edited, std::regex(R"("name": "whole room",)"),
                              R"("name": "whole room", "background": {"picture": "art/room.png", "depth": "art/room_depth.png"},)");
  writeText(content / "rooms/room1030.json", edited);
  ASSERT_EQ(forge(dir->path(), "build content game", &out), 0) << out;

  // The same frame with the player elsewhere, behind the box and in front of it.
  writeReplay(game / "idle.replay", 30, 0, 0);
  auto shoot = [&](const std::string& at, const std::string& name) {
    const std::string end =
        play(game, {"--start-room", "1:3", "--at", at, "--replay", "idle.replay", "--screenshot-at", "25:" + name});
    EXPECT_NE(end.find("ROOM1030.RDT"), std::string::npos) << end;
    auto png = forge::LoadPNG((game / name).string());
    EXPECT_TRUE(png.ok()) << (png.ok() ? "" : png.error().message);
    return png.ok() ? *png : forge::RGBAImage{};
  };
  const forge::RGBAImage away = shoot("-3000,0,2000,90", "away.png");
  const forge::RGBAImage behind = shoot("-1000,0,-2000,90", "behind.png");
  const forge::RGBAImage front = shoot("1100,0,-250,135", "front.png");
  ASSERT_EQ(away.Width, 1024);
  ASSERT_EQ(behind.Width, 1024);
  ASSERT_EQ(front.Width, 1024);

  // Pixels of the box's picture area that the player changed.
  auto changedOnBox = [&](const forge::RGBAImage& img) {
    size_t changed = 0, boxPixels = 0;
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) {
        if (!fixture.box[static_cast<size_t>(y * 240 / 768) * 320 + x * 320 / 1024]) continue;
        ++boxPixels;
        const size_t i = (static_cast<size_t>(y) * 1024 + x) * 4;
        int diff = 0;
        for (int c = 0; c < 3; ++c) diff += std::abs(img.Pixels[i + c] - away.Pixels[i + c]);
        changed += diff > 60;
      }
    return std::pair{changed, boxPixels};
  };
  const auto [hidden, boxPixels] = changedOnBox(behind);
  const auto [shown, unused] = changedOnBox(front);
  ASSERT_GT(boxPixels, 1000u) << "the box is not in the picture";
  EXPECT_LT(hidden, boxPixels / 100) << "the box does not hide the player standing behind it";
  EXPECT_GT(shown, boxPixels / 20) << "the player in front of the box is hidden";
}

}  // namespace
}  // namespace dh

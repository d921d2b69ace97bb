// An author's loop in the real program: the game runs in the hall, the room's script is changed
// and built again, F5 reads the room from disk and the change is there, with the player where
// they stood.
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "authoring.hpp"
#include "display.hpp"
#include "screenshot.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::forge;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(e2e_Reload, F5ReadsTheChangedRoomFromDiskWithThePlayerWhereTheyStand) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built";
  if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  test::TempDir dir("e2e_reload");
  const fs::path content = dir.path() / "content", game = dir.path() / "game";
  fs::create_directories(content);
  for (const char* sub : {"rooms", "scripts", "icons", "models"}) fs::copy(test::kDemoContent / sub, content / sub, fs::copy_options::recursive);
  fs::copy_file(test::kDemoContent / "items.json", content / "items.json");
  std::string out;
  ASSERT_EQ(forge(dir.path(), "build content game", &out), 0) << out;

  const std::string room = "Loaded data/Pl0/RDP/ROOM1000.RDT";
  test::Program program(game, {"--start-room", "1:0", "--at", "18000,0,-3160,90", "--mute"});
  for (int i = 0; i < 200 && program.Stdout().find(room) == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_NE(program.Stdout().find(room), std::string::npos) << program.Stderr();

  // The portrait's zone moves 200 units east in the room's script; the room is built again.
  const fs::path init = content / "scripts/room1000.dhs";
  std::string script = test::ReadFileText(init);
  const std::string before = "examine portrait { area: 13100,";
  ASSERT_NE(script.find(before), std::string::npos);
  script.replace(script.find(before), before.size(), "examine portrait { area: 13300,");
  test::writeText(init, script);
  ASSERT_EQ(forge(dir.path(), "build content game", &out), 0) << out;

  for (int attempt = 0; attempt < 5 && Count(program.Stdout(), room) < 2; ++attempt) {
    test::HoldKey("F5");
    for (int i = 0; i < 40 && Count(program.Stdout(), room) < 2; ++i) std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(500ms);
  test::Shell("xdotool mousemove 512 384 keydown Escape sleep 0.3 keyup Escape");
  EXPECT_EQ(program.Wait(20s), 0) << program.Stderr();
  // The zones' lines (written out in blocks, so judged once the program has ended): the first
  // load has the zone where it was, the reload where the new script puts it.
  const std::string all = program.Stdout();
  ASSERT_EQ(Count(all, room), 2u) << "F5 did not reload the room once: " << all;
  const size_t second = all.rfind(room);
  const std::string first = all.substr(0, second), reloaded = all.substr(second);
  EXPECT_NE(first.find("AOT index 4 has origin (13100, -10000)"), std::string::npos) << first;
  EXPECT_NE(reloaded.find("AOT index 4 has origin (13300, -10000)"), std::string::npos) << reloaded;
  EXPECT_EQ(all.find("New player position"), std::string::npos) << "the player stays where they stand";
}

// The demo's content and its forged game in a folder of the test's own, the program started in the
// hall once the room has loaded.
struct AuthorsGame {
  explicit AuthorsGame(const char* name) : dir(name) {
    fs::create_directories(content);
    for (const char* sub : {"rooms", "scripts", "icons", "models"}) {
      fs::copy(test::kDemoContent / sub, content / sub, fs::copy_options::recursive);
    }
    fs::copy_file(test::kDemoContent / "items.json", content / "items.json");
  }
  bool Build(std::string* out) { return forge(dir.path(), "build content game", out) == 0; }
  // Presses F5 until stdout or stderr says `what` (the key is read once per press; the first
  // presses may come before the window has the keyboard).
  bool ReloadUntil(test::Program& program, const std::string& what, size_t count = 1) {
    auto seen = [&] { return Count(program.Stdout() + program.Stderr(), what) >= count; };
    for (int attempt = 0; attempt < 5 && !seen(); ++attempt) {
      test::HoldKey("F5");
      for (int i = 0; i < 40 && !seen(); ++i) std::this_thread::sleep_for(50ms);
    }
    return seen();
  }
  test::TempDir dir;
  const fs::path content = dir.path() / "content", game = dir.path() / "game";
};

const std::string kHallLoaded = "Loaded data/Pl0/RDP/ROOM1000.RDT";

bool WaitForLine(test::Program& program, const std::string& line) {
  for (int i = 0; i < 200 && program.Stdout().find(line) == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  return program.Stdout().find(line) != std::string::npos;
}

// A typo that leaves the room unloadable costs the author nothing: the room stays, the reason is
// shown, and once the file is mended F5 loads it.
TEST(e2e_Reload, F5OnARoomThatCannotLoadKeepsTheGameRunningAndSaysWhy) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built";
  if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  AuthorsGame a("e2e_reload_broken");
  std::string out;
  ASSERT_TRUE(a.Build(&out)) << out;
  const fs::path roomFile = a.game / "data/Pl0/RDP/ROOM1000.RDT";
  const std::string good = test::ReadFileText(roomFile);

  test::Program program(a.game, {"--start-room", "1:0", "--mute"});
  ASSERT_TRUE(WaitForLine(program, kHallLoaded)) << program.Stderr();
  test::writeText(roomFile, good.substr(0, 40));
  ASSERT_TRUE(a.ReloadUntil(program, "The room was not reloaded: ")) << program.Stderr();
  EXPECT_TRUE(program.Running()) << program.Stderr();
  const std::string err = program.Stderr();
  EXPECT_NE(err.find("The room was not reloaded: data/Pl0/RDP/ROOM1000.RDT: "), std::string::npos) << err;
  EXPECT_EQ(Count(program.Stdout(), kHallLoaded), 1u) << "the broken file was not loaded";
  // The reason is in the message box over the game: the box's dark panel covers the lower part.
  test::Shot shot;
  EXPECT_TRUE(test::WaitForShot([](const test::Shot& s) { return s.At(512, 700)[0] < 40; }, 3, &shot));

  // F5 acts while the box is open too: it reads the mended room.
  test::writeText(roomFile, good);
  ASSERT_TRUE(a.ReloadUntil(program, kHallLoaded, 2)) << program.Stderr();
  test::Shell("xdotool mousemove 512 384 keydown Escape sleep 0.3 keyup Escape");
  EXPECT_EQ(program.Wait(20s), 0) << program.Stderr();
}

// A build that repaints the room also rewrites the background archive and its index: F5 reads
// both again and shows the new picture instead of decoding the new archive with the old index.
TEST(e2e_Reload, F5AfterABuildThatRepaintsTheRoomShowsTheNewPicture) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built";
  if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  AuthorsGame a("e2e_reload_repaint");
  std::string out;
  ASSERT_TRUE(a.Build(&out)) << out;

  test::Program program(a.game, {"--start-room", "1:0", "--mute", "--overlays", "off"});
  ASSERT_TRUE(WaitForLine(program, kHallLoaded)) << program.Stderr();
  std::this_thread::sleep_for(500ms);
  const test::Shot before = test::TakeShot();
  ASSERT_TRUE(before.ok());

  // The hall's walls and floor become a vivid green.
  const fs::path room = a.content / "rooms/room1000.json";
  std::string json = test::ReadFileText(room);
  for (const char* material : {"\"marble\":  {\"color\": [0.62, 0.55, 0.45], \"color2\": [0.22, 0.18, 0.15]",
                               "\"plaster\": {\"color\": [0.60, 0.52, 0.42], \"color2\": [0.38, 0.31, 0.24]"}) {
    const std::string from = material;
    ASSERT_NE(json.find(from), std::string::npos) << from;
    const std::string name = from.substr(0, from.find(':') + 1);
    json.replace(json.find(from), from.size(), name + " {\"color\": [0.05, 0.9, 0.05], \"color2\": [0.02, 0.6, 0.02]");
  }
  test::writeText(room, json);
  ASSERT_TRUE(a.Build(&out)) << out;

  ASSERT_TRUE(a.ReloadUntil(program, kHallLoaded, 2)) << program.Stderr();
  // Greener than before across the picture.
  auto greenPixels = [](const test::Shot& s) {
    int n = 0;
    for (int y = 0; y < test::kShotHeight; y += 8)
      for (int x = 0; x < test::kShotWidth; x += 8) {
        const uint8_t* p = s.At(x, y);
        if (p[1] > p[0] + 40 && p[1] > p[2] + 40) ++n;
      }
    return n;
  };
  test::Shot after;
  EXPECT_TRUE(test::WaitForShot([&](const test::Shot& s) { return greenPixels(s) > greenPixels(before) + 1000; }, 5,
                                &after))
      << "green sample points before " << greenPixels(before) << ", after " << greenPixels(after);
  EXPECT_TRUE(program.Running()) << program.Stderr();
  test::Shell("xdotool mousemove 512 384 keydown Escape sleep 0.3 keyup Escape");
  EXPECT_EQ(program.Wait(20s), 0) << program.Stderr();
}

}  // namespace
}  // namespace dh

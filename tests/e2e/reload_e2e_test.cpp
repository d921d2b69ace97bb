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
  for (const char* sub : {"rooms", "scripts"}) fs::copy(test::kDemoContent / sub, content / sub, fs::copy_options::recursive);
  fs::copy_file(test::kDemoContent / "items.json", content / "items.json");
  std::string out;
  ASSERT_EQ(forge(dir.path(), "build content game", &out), 0) << out;

  const std::string room = "Loaded data/Pl0/RDP/ROOM1000.RDT";
  test::Program program(game, {"--start-room", "1:0", "--at", "18000,0,-3160,90", "--mute"});
  for (int i = 0; i < 200 && program.Stdout().find(room) == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_NE(program.Stdout().find(room), std::string::npos) << program.Stderr();

  // The portrait's zone moves 200 units east in the room's script; the room is built again.
  const fs::path init = content / "scripts/room1000_init.s";
  std::string script = test::ReadFileText(init);
  const std::string before = "AotSet Aot=4 Id=4 X=13100 ";
  ASSERT_NE(script.find(before), std::string::npos);
  script.replace(script.find(before), before.size(), "AotSet Aot=4 Id=4 X=13300 ");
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

}  // namespace
}  // namespace dh

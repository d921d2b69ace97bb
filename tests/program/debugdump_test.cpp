// The debug dump: its file name, the JSON layout of the world model and the file it writes.
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "program/debugdump.hpp"
#include "e2e/demodata.hpp"
#include "e2e/program.hpp"
#include "game/player.hpp"
#include "geometry/quad.hpp"
#include "world/aot.hpp"
#include "world/gameworld.hpp"

namespace dh::program {
namespace {

// Builds a small world whose values the tests below look up again in the JSON, so a number changed
// here must change there too. Building the room prints to stdout, which is why callers capture it
// first.
DebugDumpJson SmallDump() {
  auto aots = std::make_shared<world::AotManager>();
  world::AotObject trigger;
  trigger.Header = {3, 5, 0, 0, 0};
  // The arguments act as corner x and z, then width and depth: the corner opposite the first is
  // (10+30, 0, 20+40), which the JSON test expects as [40.0,0.0,60.0].
  trigger.Bounds = geometry::NewRectangle(10, 20, 30, 40);
  trigger.Data = {2, 0, 0, 7, 0, 0};
  aots->AotTriggers.push_back(trigger);

  fileio::CollisionEntity wall;
  wall.X = 100;
  wall.Width = 50;
  wall.RampBottom = 0.5f;
  wall.FloorCheck[1] = true;
  fileio::RVDHeader zone;
  zone.Cam1 = 2;
  // 0.3f has no exact binary form and would print as 0.30000001192092896 once widened to double,
  // so it shows whether floats are written in single precision; 0.5 could not.
  auto room = world::NewRoom(11, {fileio::CameraInfo{{1, 2, 3}, {4, 5, 6}, 0.3f}}, {zone}, {wall});
  // Ids 2 and 10 are picked because the two orders differ: by number 2 comes first, as text "10"
  // does.
  room->CameraSwitchHandler->CameraSwitchTransitions = {{2, {0}}, {10, {0, 0}}};

  DebugDumpJson dump;
  dump.StageId = 1;
  dump.RoomId = 2;
  dump.AotManager = aots;
  dump.GameRoom = room;
  auto player = std::make_shared<game::Player>(game::NewPlayer({18800, 0, -3160}));
  player->PoseNumber = 1;
  dump.Player = player;
  return dump;
}

TEST(program_DebugDump, FileNameIsMonthDayYear) {
  std::tm date{};
  // std::tm counts years from 1900 and months from 0, so month 11 must come out as 12.
  date.tm_year = 2026 - 1900;
  date.tm_mon = 11;
  date.tm_mday = 14;
  EXPECT_EQ(debugDumpFileName(date), "debugdump-12-14-2026.json");
  // Month 0 and a one-digit day check the shift by one and the zero padding together: "01-05".
  date.tm_mon = 0;
  date.tm_mday = 5;
  EXPECT_EQ(debugDumpFileName(date), "debugdump-01-05-2026.json");
}

TEST(program_DebugDump, JsonKeepsFieldOrderAndOneSpaceIndent) {
  testing::internal::CaptureStdout();  // the room builder reports its camera count
  const std::string text = encodeDebugDump(SmallDump());
  testing::internal::GetCapturedStdout();

  // Searching backward from position 0 can match only at the start, so this is a prefix test. It
  // reads the raw text because parsing would lose the indentation.
  EXPECT_EQ(text.rfind("{\n \"StageId\": 1,\n \"RoomId\": 2,\n \"AotManager\": {\n  \"Doors\": [],\n", 0), 0u) << text;
  // The ordered variant keeps keys as they stand in the text; plain nlohmann::json sorts them by
  // name, which would hide a wrong field order.
  const auto j = nlohmann::ordered_json::parse(text);
  std::string keys;
  for (const auto& [k, v] : j.items()) keys += k + " ";
  EXPECT_EQ(keys, "StageId RoomId AotManager GameRoom Player ");
  EXPECT_EQ(j["Player"].dump(), R"({"Position":[18800.0,0.0,-3160.0],"RotationAngle":180.0,"PoseNumber":1})");

  const auto& trigger = j["AotManager"]["AotTriggers"][0];
  EXPECT_EQ(trigger["Header"].dump(), R"({"Aot":3,"Id":5,"Type":0,"Floor":0,"Super":0})");
  EXPECT_EQ(trigger["Bounds"]["Vertices"][2].dump(), "[40.0,0.0,60.0]");
  EXPECT_EQ(trigger["Bounds"]["VertexBuffer"].size(), 18u);
  EXPECT_EQ(trigger["Data"].dump(), "[2,0,0,7,0,0]");

  const auto& room = j["GameRoom"];
  std::string roomKeys;
  for (const auto& [k, v] : room.items()) roomKeys += k + " ";
  EXPECT_EQ(roomKeys, "CameraPositionData CameraSwitchHandler CollisionEntities MaxCamerasInRoom ");
  // Single precision numbers are written as such.
  EXPECT_EQ(room["CameraPositionData"][0].dump(), R"({"CameraFrom":[1.0,2.0,3.0],"CameraTo":[4.0,5.0,6.0],"CameraFov":0.3})");
  // Camera ids as text, in text order.
  EXPECT_EQ(room["CameraSwitchHandler"]["CameraSwitchTransitions"].dump(), R"({"10":[0,0],"2":[0]})");
  const auto& wall = room["CollisionEntities"][0];
  EXPECT_EQ(wall["RampBottom"].dump(), "0.5");
  EXPECT_EQ(wall["FloorCheck"].size(), 32u);
  EXPECT_EQ(wall["FloorCheck"][1], true);
  EXPECT_EQ(wall["FloorCheck"][0], false);
  // This is the 11 handed to NewRoom, not the number of cameras, which is one here.
  EXPECT_EQ(room["MaxCamerasInRoom"], 11);

  // With no pointers set, each key is still written, with null as its value.
  DebugDumpJson empty;
  EXPECT_EQ(encodeDebugDump(empty),
            "{\n \"StageId\": 0,\n \"RoomId\": 0,\n \"AotManager\": null,\n \"GameRoom\": null,\n \"Player\": null\n}");
}

TEST(program_DebugDump, WritesTodaysFileReplacingTheLastOne) {
  test::TempDir dir("debugdump");
  // The dump goes to the working directory, so this keeps it inside the scratch folder. Declared
  // after dir, it is destroyed before it.
  test::ScopedWorkingDir cwd(dir.path());
  testing::internal::CaptureStdout();
  DebugDumpJson dump = SmallDump();
  writeDebugDump(dump);
  dump.RoomId = 7;
  writeDebugDump(dump);
  const std::string out = testing::internal::GetCapturedStdout();

  std::string name;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) name = e.path().filename().string();
  // If nothing was written, name is still empty and the test stops here, before trying to read a
  // file.
  ASSERT_EQ(name.rfind("debugdump-", 0), 0u);
  EXPECT_NE(out.find("Dumped debug data to " + name + "\n"), std::string::npos) << out;
  const auto j = nlohmann::json::parse(test::ReadFileText(dir.path() / name));
  EXPECT_EQ(j["RoomId"], 7) << "the second dump replaced the first";
  const auto perms = std::filesystem::status(dir.path() / name).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::owner_write);
}

TEST(program_DebugDump, UnwritableFileEndsTheProgramNamingIt) {
  test::TempDir dir("debugdump_fail");
  test::ScopedWorkingDir cwd(dir.path());
  // A folder where the file should go: the file cannot be opened for writing.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = debugDumpFileName(local);
  std::filesystem::create_directory(dir.path() / name);
  // While this is in scope a fatal error throws FatalError instead of ending the test program, so
  // it must exist before the dump is attempted.
  base::ScopedFatalThrow fatal;
  try {
    writeDebugDump(DebugDumpJson{});
    FAIL() << "expected a fatal";
  } catch (const base::FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "Error writing to " + name);
  }
}

}  // namespace
}  // namespace dh::program

/*
 * Steps a GameDef through a new game, camera zones, doors, room loading and room stepping, and
 * checks its fields after the calls. A switch loads nothing itself: it sets the stage, room or
 * camera numbers and moves StateStatus to LoadCamera or LoadRoom for a later step to act on. Tests
 * that need a running game again set RunGameLoop by hand. Several calls print, so stdout is
 * captured around them, either to compare the text or to keep it out of the test log.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/gamemain.hpp"

namespace dh::game {
namespace {

// A new game has a world with an empty zone manager but no room and no player yet, which is why
// gameInRoom supplies both.
TEST(game_GameDef, NewGameStartsAtStageOneRoomZero) {
  const GameDef g = NewGame();
  EXPECT_EQ(g.StageId, 1);
  EXPECT_EQ(g.RoomId, 0);
  EXPECT_EQ(g.CameraId, 0);
  EXPECT_EQ(g.StateStatus, RoomLoadStep::LoadRoom);
  ASSERT_NE(g.GameWorld, nullptr);
  ASSERT_NE(g.GameWorld->AotManager, nullptr);
  EXPECT_TRUE(g.GameWorld->AotManager->Doors.empty());
  EXPECT_EQ(g.GameWorld->GameRoom, nullptr);
  EXPECT_EQ(g.Player, nullptr);
}

// The file name holds the stage, then the room as two lower-case hex digits, then 0: room 26 is
// 1a, giving ROOM21a0. The image numbers follow ((stage - 1) * 32 + room) * 16 + camera, so stage
// 2, room 3, camera 4 is 35 * 16 + 4 = 564.
TEST(game_GameDef, RoomFileNamesAndBackgroundNumbers) {
  struct Case {
    int64_t stage, room, camera;
    const char* file;
    int64_t image;
  } cases[] = {
      {1, 0, 0, "data/Pl0/RDP/ROOM1000.RDT", 0},   {1, 0, 3, "data/Pl0/RDP/ROOM1000.RDT", 3},
      {1, 16, 0, "data/Pl0/RDP/ROOM1100.RDT", 256}, {2, 26, 0, "data/Pl0/RDP/ROOM21a0.RDT", 928},
      {2, 3, 4, "data/Pl0/RDP/ROOM2030.RDT", 564},  {3, 10, 0, "data/Pl0/RDP/ROOM30a0.RDT", 1184},
  };
  for (const Case& c : cases) {
    GameDef g = NewGame();
    g.StageId = c.stage;
    g.RoomId = c.room;
    g.CameraId = c.camera;
    EXPECT_EQ(g.GetRoomFilename(), c.file);
    EXPECT_EQ(g.GetBackgroundImageNumber(), c.image) << c.file;
  }
}

// A room without an entry gets the origin, as the last two cases show. The size check makes an
// added or dropped entry fail here even if no case names it.
TEST(game_StartPositions, TableAndMissingRooms) {
  struct Case {
    int64_t stage, room;
    glm::vec3 pos;
  } cases[] = {{1, 0, {18800, 0, -3160}},   {1, 1, {-15047, 0, -11799}}, {1, 2, {-25059, 0, 20944}},
               {1, 24, {-9212, 0, 2520}},   {1, 25, {-6168, 0, -15445}}, {1, 26, {-7250, 0, -550}},
               {1, 27, {-8353, 0, -20638}}, {1, 3, {0, 0, 0}},           {2, 0, {0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(GetStartPosition({c.stage, c.room}), c.pos) << c.stage << "/" << c.room;
  EXPECT_EQ(StartPositions().size(), 7u);
}

// The corners go around the square in order, starting at the low one: (x, z), (x, z + s), (x + s,
// z + s), (x + s, z). Cam0 is the camera the zone works from and Cam1 the one it switches to. The
// casts are needed because adding two int16 values gives an int.
fileio::RVDHeader square(uint8_t cam0, uint8_t cam1, int16_t x, int16_t z, int16_t s) {
  fileio::RVDHeader r;
  r.Floor = 255;
  r.Cam0 = cam0;
  r.Cam1 = cam1;
  r.X1 = x, r.Z1 = z, r.X2 = x, r.Z2 = static_cast<int16_t>(z + s);
  r.X3 = static_cast<int16_t>(x + s), r.Z3 = static_cast<int16_t>(z + s), r.X4 = static_cast<int16_t>(x + s), r.Z4 = z;
  return r;
}

// A game in a room with the given cameras and zones, the player attached, running.
GameDef gameInRoom(int cameras, std::vector<fileio::RVDHeader> zones) {
  GameDef g = NewGame();
  g.Player = std::make_shared<Player>(NewPlayer({0, 0, 0}));
  // Creating a room prints its camera count, which must not end up in the output a test compares.
  testing::internal::CaptureStdout();
  g.GameWorld->GameRoom = world::NewRoom(cameras, {}, zones, {});
  testing::internal::GetCapturedStdout();
  // NewGame leaves the status at LoadRoom, which would hide whether a door had asked for a load.
  g.StateStatus = RoomLoadStep::RunGameLoop;
  return g;
}

// The trigger area is fixed at 0..1000 on both axes. The stage is counted from 0 here but from 1
// in GameDef, so stage 0 leads to StageId 1.
fileio::ScriptInstrDoorAotSet doorTo(uint8_t stage, uint8_t room, uint8_t camera, int16_t x, int16_t y, int16_t z) {
  fileio::ScriptInstrDoorAotSet d;
  d.Aot = 1;
  d.Id = 1;
  d.X = 0;
  d.Z = 0;
  d.Width = 1000;
  d.Depth = 1000;
  d.NextX = x;
  d.NextY = y;
  d.NextZ = z;
  d.Stage = stage;
  d.Room = room;
  d.Camera = camera;
  return d;
}

TEST(game_GameDef, CameraZoneSwitchesToTheClampedCamera) {
  // Both zones belong to camera 0. The first asks for camera 9, past the last of four, and so ends
  // at camera 3.
  GameDef g = gameInRoom(4, {square(0, 9, 0, 0, 1000), square(0, 2, 2000, 0, 1000)});
  g.HandleCameraSwitch({5000, 0, 5000});  // no zone
  EXPECT_EQ(g.CameraId, 0);
  EXPECT_EQ(g.StateStatus, RoomLoadStep::RunGameLoop);

  g.HandleCameraSwitch({500, 0, 500});
  EXPECT_EQ(g.CameraId, 3);
  EXPECT_EQ(g.StateStatus, RoomLoadStep::LoadCamera);

  // Camera 3 has no zones of its own: standing in camera 0's zone does nothing now.
  g.StateStatus = RoomLoadStep::RunGameLoop;
  g.HandleCameraSwitch({2500, 0, 500});
  EXPECT_EQ(g.CameraId, 3);
  EXPECT_EQ(g.StateStatus, RoomLoadStep::RunGameLoop);
}

TEST(game_GameDef, ChangeCameraClampsToTheRoom) {
  GameDef g = gameInRoom(3, {});
  // Pairs of requested and resulting camera; with three cameras the valid range is 0 to 2.
  const int64_t cases[][2] = {{7, 2}, {1, 1}, {-1, 0}};
  for (const auto& c : cases) {
    g.StateStatus = RoomLoadStep::RunGameLoop;
    g.ChangeCamera(c[0]);
    EXPECT_EQ(g.CameraId, c[1]) << c[0];
    EXPECT_EQ(g.StateStatus, RoomLoadStep::LoadCamera);
  }
  // Without a room there is no camera count to clamp against, and the camera stays at 0.
  GameDef noRoom = NewGame();
  noRoom.ChangeCamera(5);
  EXPECT_EQ(noRoom.CameraId, 0);
}

TEST(game_GameDef, DoorTakesThePlayerToTheNextRoom) {
  GameDef g = gameInRoom(4, {});
  // Values that differ from NewPlayer's 180 and -1, so a door that rebuilt the player instead of
  // moving it would be noticed.
  g.Player->RotationAngle = 33;
  g.Player->PoseNumber = 0;
  testing::internal::CaptureStdout();
  g.GameWorld->AotManager->AddZone(fileio::ZoneOf(doorTo(0, 1, 2, -15047, 0, -11799)));
  testing::internal::GetCapturedStdout();
  // Shows that a door swaps in a new manager and leaves the old one's zones alone. Holding the old
  // one also keeps its address from being reused, which would spoil the comparison.
  const auto oldManager = g.GameWorld->AotManager;

  testing::internal::CaptureStdout();
  g.HandleRoomSwitch({1000, 0, 500});  // on the edge: no door
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(g.StateStatus, RoomLoadStep::RunGameLoop);

  testing::internal::CaptureStdout();
  g.HandleRoomSwitch({500, 0, 500});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "New player position =  [-15047 0 -11799]\n");
  EXPECT_EQ(g.StageId, 1);
  EXPECT_EQ(g.RoomId, 1);
  EXPECT_EQ(g.CameraId, 2);
  EXPECT_EQ(g.StateStatus, RoomLoadStep::LoadRoom);
  EXPECT_EQ(g.Player->Position, glm::vec3(-15047, 0, -11799));
  EXPECT_EQ(g.Player->RotationAngle, 33.0f);
  EXPECT_EQ(g.Player->PoseNumber, 0);
  ASSERT_NE(g.GameWorld->AotManager, oldManager);
  EXPECT_TRUE(g.GameWorld->AotManager->Doors.empty());
  EXPECT_EQ(oldManager->Doors.size(), 1u);
}

TEST(game_GameDef, DoorCameraIsNotClampedUntilTheRoomLoads) {
  GameDef g = gameInRoom(2, {});
  testing::internal::CaptureStdout();
  // Script stage 2 is StageId 3 and room 0x1a is 26, hence ROOM31a0. Camera 7 is kept as it is,
  // because the camera count of the destination is known only once LoadRoom has its data.
  g.GameWorld->AotManager->AddZone(fileio::ZoneOf(doorTo(2, 0x1a, 7, 1, -1800, 3)));
  g.HandleRoomSwitch({10, 0, 10});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Create new door aot 1 with aot type 1\nAOT index 1 has origin (0, 0), dimensions (1000, 1000)\n"
            "New player position =  [1 -1800 3]\n");
  EXPECT_EQ(g.StageId, 3);
  EXPECT_EQ(g.CameraId, 7);
  EXPECT_EQ(g.GetRoomFilename(), "data/Pl0/RDP/ROOM31a0.RDT");

  // The destination room has 3 cameras: loading it limits the camera so its lists can be indexed.
  fileio::RDTOutput rdt;
  rdt.Header.NumCameras = 3;
  testing::internal::CaptureStdout();
  g.LoadRoom(std::move(rdt));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Max cameras in room =  3\nWarning: camera 7 is not in room data/Pl0/RDP/ROOM31a0.RDT; using camera 2\n");
  EXPECT_EQ(g.CameraId, 2);
  EXPECT_EQ(g.GameWorld->GameRoom->MaxCamerasInRoom, 3);
}

TEST(game_GameDef, DoorAndCameraZoneInOneFrameTheDoorWins) {
  GameDef g = gameInRoom(2, {square(0, 1, 0, 0, 1000)});
  testing::internal::CaptureStdout();
  g.GameWorld->AotManager->AddZone(fileio::ZoneOf(doorTo(0, 5, 0, 100, 0, 100)));
  // The frame's order: camera zones first, then doors.
  g.HandleCameraSwitch({500, 0, 500});
  EXPECT_EQ(g.StateStatus, RoomLoadStep::LoadCamera);
  // The pending LoadCamera does not hold the door back: the door overwrites the status, and its
  // own camera 0 replaces the camera 1 just chosen.
  g.HandleRoomSwitch({500, 0, 500});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g.StateStatus, RoomLoadStep::LoadRoom);
  EXPECT_EQ(g.RoomId, 5);
  EXPECT_EQ(g.CameraId, 0);
}

TEST(game_GameDef, LoadRoomTakesTheScriptsAndKeepsAValidCamera) {
  GameDef g = gameInRoom(2, {});
  g.CameraId = 1;
  fileio::RDTOutput rdt;
  rdt.Header.NumCameras = 2;
  // The two scripts differ in length and in start counters, so mixing them up would fail the
  // checks below. Camera 1 is valid in a room of two, so it stays and no warning is printed.
  const uint8_t init[] = {0x01};
  const uint8_t main[] = {0x00, 0x01};
  rdt.InitScriptData.ScriptData.Instructions.Set(0, init);
  rdt.InitScriptData.ScriptData.StartProgramCounter = {0};
  rdt.RoomScriptData.ScriptData.Instructions.Set(0, main);
  rdt.RoomScriptData.ScriptData.StartProgramCounter = {0, 1};
  testing::internal::CaptureStdout();
  g.LoadRoom(std::move(rdt));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Max cameras in room =  2\n");
  EXPECT_EQ(g.CameraId, 1);
  EXPECT_EQ(g.RoomScript.InitScriptData.Instructions.Size(), 1u);
  EXPECT_EQ(g.RoomScript.RoomScriptData.StartProgramCounter, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(g.RoomScript.RoomScriptData.Instructions.Find(0).size(), 2u);
}

TEST(game_GameDef, NextAndPrevRoomWrapAndReload) {
  GameDef g = gameInRoom(2, {});
  g.CameraId = 1;
  testing::internal::CaptureStdout();
  g.GameWorld->AotManager->AddZone(fileio::ZoneOf(doorTo(0, 5, 0, 100, 0, 100)));
  testing::internal::GetCapturedStdout();
  // Stepping clears the zones and resets the camera as it goes, and places the player from the
  // start position table, not from a door.
  g.NextRoom();
  EXPECT_EQ(g.RoomId, 1);
  EXPECT_EQ(g.CameraId, 0);
  EXPECT_EQ(g.StateStatus, RoomLoadStep::LoadRoom);
  EXPECT_TRUE(g.GameWorld->AotManager->Doors.empty());
  EXPECT_EQ(g.Player->Position, glm::vec3(-15047, 0, -11799));
  // Two steps back from room 1 pass room 0 and wrap to 255; one step forward from there wraps to 0
  // again.
  g.PrevRoom();
  g.PrevRoom();
  EXPECT_EQ(g.RoomId, 255);
  EXPECT_EQ(g.GetRoomFilename(), "data/Pl0/RDP/ROOM1ff0.RDT");
  g.NextRoom();
  EXPECT_EQ(g.RoomId, 0);
  EXPECT_EQ(g.Player->Position, glm::vec3(18800, 0, -3160));
}

// Whole numbers get no decimal point, and other values just the digits needed to tell the float
// apart: 0.1f is "0.1", not 0.100000001. The door's position line shows numbers in the same form.
TEST(game_GameDef, ShortestFloatText) {
  EXPECT_EQ(FormatFloatShortest(-15047.0f), "-15047");
  EXPECT_EQ(FormatFloatShortest(0.0f), "0");
  EXPECT_EQ(FormatFloatShortest(0.1f), "0.1");
  EXPECT_EQ(FormatFloatShortest(-32768.0f), "-32768");
}

}  // namespace
}  // namespace dh::game

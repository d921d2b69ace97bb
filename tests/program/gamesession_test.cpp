/*
 * Checks the state a new game starts with and how StartInRoom sends it to another room.
 * StartInRoom works on an existing session: it sets stage, room, camera and the player's place,
 * asks for a room load and leaves the inventory alone. No room is loaded here, so the checks cover
 * only the values a later load would work from.
 */
#include <gtest/gtest.h>

#include "app/options.hpp"
#include "game/player.hpp"
#include "program/gamesession.hpp"

namespace dh::program {
namespace {

TEST(program_GameSession, NewGameStartsInTheFirstRoomWithTheStartingInventory) {
  const GameSession s = NewGameSession();
  EXPECT_EQ(s.Game.StageId, 1);
  EXPECT_EQ(s.Game.RoomId, 0);
  EXPECT_EQ(s.Game.CameraId, 0);
  EXPECT_EQ(s.Game.StateStatus, game::RoomLoadStep::LoadRoom);
  ASSERT_NE(s.Game.Player, nullptr);
  EXPECT_EQ(s.Game.Player->Position, glm::vec3(18800, 0, -3160));
  EXPECT_EQ(s.Inventory, game::NewInventory());
  EXPECT_EQ(s.ScriptValues, script::ScriptValues{});
  EXPECT_EQ(s.PlayTimeSeconds, 0.0);
}

}  // namespace
}  // namespace dh::program

namespace dh::program {
namespace {

TEST(program_GameSession, StartInRoomPutsThePlayerWhereAsked) {
  struct Case {
    const char* name;
    app::StartRoom start;
    glm::vec3 position;
    float angle;
  };
  app::StartRoom gallery{.Stage = 1, .Room = 1, .Camera = 2};
  app::StartRoom at = gallery;
  at.HasPosition = true;
  at.X = -9000;
  at.Y = -1800;
  at.Z = -12000;
  // Each start is copied from the one before, so this one has both a position and an angle.
  app::StartRoom turned = at;
  turned.HasAngle = true;
  turned.Angle = 90;
  // A room the engine knows no start position for starts at the origin.
  app::StartRoom unknown{.Stage = 1, .Room = 3};
  const Case cases[] = {
      {"room's start position", gallery, {-15047, 0, -11799}, 180},
      {"--at without an angle", at, {-9000, -1800, -12000}, 180},
      {"--at with an angle", turned, {-9000, -1800, -12000}, 90},
      {"room without a start position", unknown, {0, 0, 0}, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameSession s = NewGameSession();
    // A new session already waits for a room load; without this change the check below would pass
    // even if StartInRoom never asked for one.
    s.Game.StateStatus = game::RoomLoadStep::RunGameLoop;
    StartInRoom(s, c.start);
    EXPECT_EQ(s.Game.StageId, c.start.Stage);
    EXPECT_EQ(s.Game.RoomId, c.start.Room);
    EXPECT_EQ(s.Game.CameraId, c.start.Camera);
    EXPECT_EQ(s.Game.StateStatus, game::RoomLoadStep::LoadRoom);
    EXPECT_EQ(s.Game.Player->Position, c.position);
    EXPECT_EQ(s.Game.Player->RotationAngle, c.angle);
    EXPECT_EQ(s.Inventory, game::NewInventory());
  }
}

}  // namespace
}  // namespace dh::program

#include <gtest/gtest.h>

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

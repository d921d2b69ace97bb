#include "program/gamesession.hpp"

#include <memory>

#include "app/options.hpp"
#include "game/player.hpp"

namespace dh::program {

GameSession NewGameSession() {
  GameSession session;
  session.Game = game::NewGame();
  session.Game.Player =
      std::make_shared<game::Player>(game::NewPlayer(game::GetStartPosition({session.Game.StageId, session.Game.RoomId})));
  session.Inventory = game::NewInventory();
  return session;
}

void StartInRoom(GameSession& session, const app::StartRoom& start) {
  game::GameDef& g = session.Game;
  g.StageId = start.Stage;
  g.RoomId = start.Room;
  g.CameraId = start.Camera;
  g.StateStatus = game::RoomLoadStep::LoadRoom;
  const glm::vec3 at = start.HasPosition ? glm::vec3(start.X, start.Y, start.Z)
                                         : game::GetStartPosition({start.Stage, start.Room});
  *g.Player = game::NewPlayer(at);
  if (start.HasAngle) g.Player->RotationAngle = start.Angle;
}

}  // namespace dh::program

/*
 * Copies sessions deeply and builds the session a run starts with. The world and the player hang
 * on shared pointers, so copy assignment first copies the members and then replaces those pointers
 * with fresh objects; the copy constructor goes through the same path. NewGameSession makes the
 * player that StartInRoom later overwrites.
 */
#include "program/gamesession.hpp"

#include <memory>

#include "app/options.hpp"
#include "game/player.hpp"

namespace dh::program {

namespace {

// A copy of the world that shares nothing with the original.
std::shared_ptr<world::GameWorld> copyOfWorld(const std::shared_ptr<world::GameWorld>& world) {
  if (!world) return nullptr;
  // This copies the pointers inside the world too, so the new world still shares its parts until
  // the lines below replace them. A further shared pointer to changeable data would need the same
  // step.
  auto copy = std::make_shared<world::GameWorld>(*world);
  if (world->AotManager) copy->AotManager = std::make_shared<world::AotManager>(*world->AotManager);
  if (world->GameRoom) {
    copy->GameRoom = std::make_shared<world::Room>(*world->GameRoom);
    if (world->GameRoom->CameraSwitchHandler) {
      copy->GameRoom->CameraSwitchHandler =
          std::make_shared<world::CameraSwitchHandler>(*world->GameRoom->CameraSwitchHandler);
    }
  }
  return copy;
}

}  // namespace

GameSession::GameSession(const GameSession& other) { *this = other; }

GameSession& GameSession::operator=(const GameSession& other) {
  if (this == &other) return *this;
  Game = other.Game;
  Game.GameWorld = copyOfWorld(other.Game.GameWorld);
  Game.Player = other.Game.Player ? std::make_shared<game::Player>(*other.Game.Player) : nullptr;
  ScriptValues = other.ScriptValues;
  Inventory = other.Inventory;
  PlayTimeSeconds = other.PlayTimeSeconds;
  NewGame = other.NewGame;
  PlaceAfterRoomLoad = other.PlaceAfterRoomLoad;
  return *this;
}

GameSession NewGameSession() {
  GameSession session;
  session.Game = game::NewGame();
  // Reads the stage and room that NewGame has just set, so the order matters.
  session.Game.Player =
      std::make_shared<game::Player>(game::NewPlayer(game::GetStartPosition({session.Game.StageId, session.Game.RoomId})));
  session.Inventory = game::NewInventory();
  return session;
}

// The session must already have a player: it is overwritten in place and not created here.
void StartInRoom(GameSession& session, const app::StartRoom& start) {
  game::GameDef& g = session.Game;
  g.StageId = start.Stage;
  g.RoomId = start.Room;
  g.CameraId = start.Camera;
  g.StateStatus = game::RoomLoadStep::LoadRoom;
  const glm::vec3 at = start.HasPosition ? glm::vec3(start.X, start.Y, start.Z)
                                         : game::GetStartPosition({start.Stage, start.Room});
  *g.Player = game::NewPlayer(at);
  // Comes after the player is replaced, which would otherwise discard the angle.
  if (start.HasAngle) g.Player->RotationAngle = start.Angle;
}

}  // namespace dh::program

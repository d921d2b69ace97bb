/*
 * Gives script instructions checked access to parts of the game definition. The need helpers build
 * on each other, from the definition to its world or player, and stop the program at the first
 * missing link, with the caller's text in the message. The accessors return references to the live
 * objects, so what a handler writes through them changes the game directly.
 */
#include "script/gameaccess.hpp"

#include "base/log.hpp"
#include "game/gamemain.hpp"

namespace dh::script::gameaccess {

namespace {

game::GameDef& need(game::GameDef* gameDef, const char* what) {
  if (gameDef == nullptr) base::Fatalf("{} needs the game definition", what);
  return *gameDef;
}

// The definition is checked before its world, so the message names the outermost part that is
// missing.
world::GameWorld& needWorld(game::GameDef* gameDef, const char* what) {
  game::GameDef& g = need(gameDef, what);
  if (!g.GameWorld) base::Fatalf("{} needs the game world", what);
  return *g.GameWorld;
}

game::Player& needPlayer(game::GameDef* gameDef, const char* what) {
  game::GameDef& g = need(gameDef, what);
  if (!g.Player) base::Fatalf("{} needs the player", what);
  return *g.Player;
}

}  // namespace

world::AotManager& AotManager(game::GameDef* gameDef, const char* what) {
  world::GameWorld& w = needWorld(gameDef, what);
  if (!w.AotManager) base::Fatalf("{} needs the trigger-zone manager", what);
  return *w.AotManager;
}

// The list belongs to the loaded room, so the reference must not be used after that room is gone.
std::vector<fileio::CollisionEntity>& CollisionEntities(game::GameDef* gameDef, const char* what) {
  world::GameWorld& w = needWorld(gameDef, what);
  if (!w.GameRoom) base::Fatalf("{} needs a loaded room", what);
  return w.GameRoom->CollisionEntities;
}

void ChangeCamera(game::GameDef* gameDef, int64_t cameraId, const char* what) {
  need(gameDef, what).ChangeCamera(cameraId);
}

glm::vec3& PlayerPosition(game::GameDef* gameDef, const char* what) { return needPlayer(gameDef, what).Position; }

float& PlayerRotationAngle(game::GameDef* gameDef, const char* what) {
  return needPlayer(gameDef, what).RotationAngle;
}

game::Player& Player(game::GameDef* gameDef, const char* what) { return needPlayer(gameDef, what); }

game::RoomCharacters& Characters(game::GameDef* gameDef, const char* what) { return need(gameDef, what).Characters; }

}  // namespace dh::script::gameaccess

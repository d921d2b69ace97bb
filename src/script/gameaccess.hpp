#pragma once
// The few pieces of the game definition the world-facing script instructions touch. Kept in one
// place so the handlers read as game rules and only this file knows how GameDef is laid out.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "fileio/rdt_sca.hpp"
#include "world/aot.hpp"

namespace dh::game {
struct GameDef;
struct Player;
struct RoomCharacters;
}  // namespace dh::game

namespace dh::script::gameaccess {

// Each ends the program through the fatal logger when gameDef (or the part asked for) is missing.
world::AotManager& AotManager(game::GameDef* gameDef, const char* what);
std::vector<fileio::CollisionEntity>& CollisionEntities(game::GameDef* gameDef, const char* what);
void ChangeCamera(game::GameDef* gameDef, int64_t cameraId, const char* what);
glm::vec3& PlayerPosition(game::GameDef* gameDef, const char* what);
float& PlayerRotationAngle(game::GameDef* gameDef, const char* what);
game::Player& Player(game::GameDef* gameDef, const char* what);
game::RoomCharacters& Characters(game::GameDef* gameDef, const char* what);

}  // namespace dh::script::gameaccess

#pragma once
// The game in progress: everything a saved game holds, as one value. Copying a session copies the
// world and the player with it (nothing is shared between two sessions); the program keeps one
// for a run, the interpreter works on its flags and variables, the main game on the rest, and
// loading a saved game replaces it whole.
#include <optional>

#include <glm/vec3.hpp>

#include "game/gamemain.hpp"
#include "game/inventory.hpp"
#include "script/script.hpp"

namespace dh::app {
struct StartRoom;
}  // namespace dh::app

namespace dh::program {

// Where a loaded game puts the player once its room has loaded and the room's initialisation
// script has run (which may move the player or change the camera as the room starts).
struct PlayerPlacement {
  glm::vec3 Position{0.0f};
  float Angle = 0.0f;
  int64_t CameraId = 0;
  bool operator==(const PlayerPlacement&) const = default;
};

struct GameSession {
  // Stage, room, camera, where the room load stands, the room's scripts, the world and the
  // player.
  game::GameDef Game;
  // The scripts' flags and variables, kept across rooms.
  script::ScriptValues ScriptValues;
  game::Inventory Inventory{};
  // Seconds the main game has run (every main-game frame, menus and the inventory not counted).
  double PlayTimeSeconds = 0;
  // The next room load is the first of a new game, which starts with two script values cleared.
  bool NewGame = true;
  // Set when a saved game is loaded; taken by the room load that follows.
  std::optional<PlayerPlacement> PlaceAfterRoomLoad;

  GameSession() = default;
  GameSession(const GameSession& other);
  GameSession& operator=(const GameSession& other);
  GameSession(GameSession&&) = default;
  GameSession& operator=(GameSession&&) = default;
};

// A new game: stage 1, room 0, camera 0, the player at that room's start position, the starting
// inventory, no flag or variable set, no time played.
GameSession NewGameSession();

// The session put into another room before it starts (--start-room): that stage, room and
// camera, the player at the given position and angle, or else where the room's start position
// is, as a new game puts them.
void StartInRoom(GameSession& session, const app::StartRoom& start);

}  // namespace dh::program

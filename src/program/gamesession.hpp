#pragma once
// The game in progress: everything a saved game holds, as one value. The program keeps one for a
// run; the interpreter works on its flags and variables, the main game on the rest.
#include "game/gamemain.hpp"
#include "game/inventory.hpp"
#include "script/script.hpp"

namespace dh::app {
struct StartRoom;
}  // namespace dh::app

namespace dh::program {

struct GameSession {
  // Stage, room, camera, where the room load stands, the room's scripts, the world and the
  // player.
  game::GameDef Game;
  // The scripts' flags and variables, kept across rooms.
  script::ScriptValues ScriptValues;
  game::Inventory Inventory{};
  // Seconds the main game has run (every main-game frame, menus and the inventory not counted).
  double PlayTimeSeconds = 0;
};

// A new game: stage 1, room 0, camera 0, the player at that room's start position, the starting
// inventory, no flag or variable set, no time played.
GameSession NewGameSession();

// The session put into another room before it starts (--start-room): that stage, room and
// camera, the player at the given position and angle, or else where the room's start position
// is, as a new game puts them.
void StartInRoom(GameSession& session, const app::StartRoom& start);

}  // namespace dh::program

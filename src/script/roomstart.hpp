#pragma once
// Starting a room's scripts: the one sequence the game runs on every room load and dhtool runs
// on a room file or script chunk.
#include "game/roomscript.hpp"
#include "script/renderhooks.hpp"
#include "script/script.hpp"

namespace dh::game {
struct GameDef;
}

namespace dh::script {

struct RoomScriptStart {
  // The first room of a new game: bit 25 of bit array 0 and variable 26 start cleared.
  bool NewGame = false;
  // One pass of the initialisation script before the room script starts (dhtool may leave it
  // out to look at the room script alone).
  bool InitPass = true;
};

// Seconds given to the initialisation script's one pass: far above the scheduler's 1/30 s
// threshold, so every running thread of it gets its turn however short the frames are.
inline constexpr double kInitScriptPassSeconds = 10.0;

// Resets every thread (flags and variables stay), makes the new-game writes when asked, runs the
// initialisation script's pass on thread 0 from its function 0, then starts the room script's
// function 0 on thread 0 and, when the room script has one, its function 1 on thread 1.
void StartRoomScripts(ScriptDef& scriptDef, const game::RoomScript& scripts, game::GameDef* gameDef,
                      RenderHooks* hooks, RoomScriptStart how = {});

}  // namespace dh::script

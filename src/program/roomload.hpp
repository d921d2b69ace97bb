#pragma once
// Entering a room and pointing the renderer at a camera, for the main game; and F5, which reads
// what the forge may have rewritten and reloads the room only when all of it can be used.
#include <string>

#include "base/result.hpp"
#include "program/maingame.hpp"

namespace dh::program {

// Reads the current room file (fatal "Error loading RDT file. ..." when it cannot be read, unless
// a prepared room is waiting), prints "Loaded <path>", and replaces the room's scripts, world
// model and render data, then starts the room's scripts.
void loadRoomState(MainGameStateInput& input);
// Starts the room's scripts (script::StartRoomScripts); the first room of a new game also clears
// the two values a new game starts with.
void initScriptOnRoomLoad(script::ScriptDef& scriptDef, game::GameDef& gameDef, script::RenderHooks* hooks,
                          bool newGame = false);
// Points the renderer at the current camera: view, ambient light, background and masks, and the
// outline of the camera's switch zones.
void loadCameraState(MainGameStateInput& input);
// A loaded game's player goes where it was saved, after the room's scripts set the room up.
void placeLoadedPlayer(MainGameStateInput& input);

// F5: reads the current room's file, the background archive and its index again, and decodes the
// room's camera pictures from them. When everything can be used the room is reloaded from those
// (the next frame loads it, the player and camera stay where they are); otherwise nothing
// changes and the error says what could not be used.
base::Status ReloadCurrentRoom(MainGameStateInput& input);

}  // namespace dh::program

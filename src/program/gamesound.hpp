#pragma once
// The main game's sound: the room's bank and its floor areas, the listener at the camera, and the
// player's footsteps. Nothing happens without a sound output.
#include <string>

#include "client/inputsource.hpp"
#include "fileio/rdt.hpp"
#include "game/gamemain.hpp"
#include "program/maingame.hpp"

namespace dh::program {

// The room's sounds: its floor areas, and its bank for the output (the steps' problems said once).
void loadRoomSounds(MainGameSound& sound, const fileio::RDTOutput& rdt, const std::string& fileName);
// Steps are heard from the current camera; set once per camera load (its id is checked by then).
void updateListener(MainGameSound& sound, const game::GameDef& gameDef);
// Plays a footstep when the walking player puts a foot down, from the floor area under the
// player's feet, heard from the current camera; a press of the mute action mutes or unmutes.
// The ambience's fade goes on. No step starts while the world waits.
void handleFootsteps(MainGameSound& sound, const game::GameDef& gameDef, const client::InputSource& keys,
                     bool worldWaits);

}  // namespace dh::program

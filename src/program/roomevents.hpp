#pragma once
// What the player and the room scripts do to the game beyond moving: Enter on an item's zone
// takes it, Enter on a thing to look at shows its text, the event zone under the player starts a
// script event, and the scripts' text, sound and inventory instructions take effect.
#include "program/maingame.hpp"

namespace dh::program {

// Gives the room scripts' text, sound and inventory instructions their effect in this game (and
// makes picked-up items stay gone). The input must stay where it is from then on.
void AttachGameEvents(MainGameStateInput& input);

// Enter in the game, on a fresh press: takes the item whose zone the player stands in, else shows
// the message of the thing to look at (generic zone of kind 4) the player stands in.
void interactWithZone(MainGameStateInput& input);

// Starts the event named by the generic trigger zone (kind 5) the player stands in, if any.
void handleEventTrigger(script::ScriptDef& scriptDef, game::GameDef& gameDef);

}  // namespace dh::program

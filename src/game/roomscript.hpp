#pragma once
// The current room's two decoded scripts.
#include "fileio/rdt.hpp"
#include "fileio/rdt_scd.hpp"

namespace dh::game {

struct RoomScript {
  fileio::ScriptFunction InitScriptData;  // run once when the room loads
  fileio::ScriptFunction RoomScriptData;  // advanced every frame
};

RoomScript NewRoomScript(const fileio::RDTOutput& rdt);
// Takes the scripts over without copying them.
RoomScript NewRoomScript(fileio::RDTOutput&& rdt);

}  // namespace dh::game

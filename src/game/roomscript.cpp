/*
 * Builds a RoomScript from a decoded room: a named room is copied and stays intact, while a
 * temporary or moved one gives up its two scripts.
 */
#include "game/roomscript.hpp"

#include <utility>

namespace dh::game {

RoomScript NewRoomScript(const fileio::RDTOutput& rdt) {
  return RoomScript{rdt.InitScriptData.ScriptData, rdt.RoomScriptData.ScriptData};
}

RoomScript NewRoomScript(fileio::RDTOutput&& rdt) {
  return RoomScript{std::move(rdt.InitScriptData.ScriptData), std::move(rdt.RoomScriptData.ScriptData)};
}

}  // namespace dh::game

#pragma once
// A room's two script chunks from the files its description names: assembler files (.s), or one
// script language file (.dhs) that holds both, compiled with the names of the room (messages,
// cameras, shapes, item models, sounds, effects), of the item table and of the game's shared
// flags and variables (scripts/game.dhs).
#include <string>
#include <vector>

#include "base/result.hpp"
#include "content/room.hpp"
#include "formats/dhs.hpp"
#include "formats/scd_asm.hpp"

namespace dh::forge {

// The flags and variables every room's .dhs file may use, in the content folder.
inline constexpr const char* kGameNamesFile = "scripts/game.dhs";

struct RoomScripts {
  SCDListing init, main;
  std::string initFile, mainFile;  // where each chunk's lines are, as errors name them
};

bool IsLanguageScript(const std::string& fileName);

// What the room's scripts may call by name.
ScriptNames RoomScriptNames(const RoomDesc& room, const std::string& contentDir);

// The game's shared names file (empty text when there is none).
ScriptText GameNames(const std::string& contentDir);

// Both chunks; errors read "FILE:LINE: message" (the language's "FILE:LINE:COL: message" and
// its source lines).
base::Result<RoomScripts> CompileRoomScripts(const RoomDesc& room, const std::string& contentDir);

}  // namespace dh::forge

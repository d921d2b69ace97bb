#pragma once
// The room script language (.dhs): one file holds a room's two script chunks, written with
// names instead of numbers, and compiles to the same bytecode the assembler writes.
//
//   flag gate_open = 1:0            # bit array 1, bit 0
//   var seconds = 6
//
//   init {                          # the init chunk: runs once when the room loads
//     door to_hall { area: -18700, 19000, 700, 1600; to: 1:0; arrive: 16800, 0, -8200 }
//     examine bookshelf { area: -29200, 16500, 800, 4000; shows: bookshelf }
//     if gate_open and not told { show ending }
//   }
//   function tick {                 # the main chunk: functions in the order written
//     repeat 10 { wait 1; seconds += 1 }
//   }
//
// docs/authoring.md teaches it; the grammar is in dhs.cpp. Everything the language does not
// say can be written as assembly inline (`asm Instruction Field=value`, `asm { ... }`), or a
// whole function or chunk (`function f asm { ... }`, `init asm { ... }`).
//
// Errors read "FILE:LINE:COL: message", then the source line and a caret under the column.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "formats/scd_asm.hpp"

namespace dh::forge {

// What a room and the game name: each list's entry k is what number k stands for. Names are
// matched loosely: case, spaces and '-' aside ("brass key" is brass_key, "table close-up" is
// table_close_up). An empty entry has no name.
struct ScriptNames {
  std::vector<std::string> messages;     // the room's messages
  std::map<int, std::string> items;      // item type -> name (items.json)
  std::vector<std::string> itemModels;   // the room's item model slots
  std::vector<std::string> cameras;      // the room's cameras
  std::vector<std::string> shapes;       // the room's collision shapes
  std::vector<std::string> sounds;       // the room's sound bank programs
  std::vector<std::string> effects;      // the room's sprite effects (sprite id 7 + k)
};

struct ScriptText {
  std::string text;
  std::string file;  // as errors name it
};

struct CompiledRoomScript {
  SCDListing init, main;
};

// Compiles a room's script file. `globals` holds the declarations the whole game shares
// (flags and variables); its text may be empty.
base::Result<CompiledRoomScript> CompileRoomScript(const ScriptText& room, const ScriptText& globals,
                                                   const ScriptNames& names);

// A room's two chunks written back in the language, with the names of `names` and of the
// flags and variables `globals` declares; what the language cannot say comes out as assembly.
// CompileRoomScript of the text gives the same two chunks.
base::Result<std::string> DecompileRoomScript(std::span<const uint8_t> init, std::span<const uint8_t> main,
                                              const ScriptNames& names, const ScriptText& globals);

// The two chunks of a room file (the bytes of the file), for the tools that print them.
base::Result<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> RoomFileScriptChunks(std::span<const uint8_t> rdt);

}  // namespace dh::forge

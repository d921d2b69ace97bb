#pragma once
// `dhtool script`: a room's scripts run by the engine's own interpreter against a small headless
// game (no window, no GL), then the script state printed. The fuzz target of the interpreter runs
// the same code on its inputs.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "script/script.hpp"

namespace dh::tools {

struct ScriptRunOptions {
  int64_t Ticks = 0;           // passes of the room script after the start, 0.05 s each
  bool Trace = false;          // print the interpreter's trace whatever the build switch says
  bool InitPass = false;       // run the init script's pass first, as a room load does
  bool ProgramStart = false;   // the two writes a new game makes at its first room load
  int64_t Cameras = 4;         // raw chunks: cameras of the headless room
  std::vector<int> Collision{0, 1, 2, 3, 4, 5, 6, 7};  // raw chunks: collision shape ids
  int64_t ItemModels = 32;     // raw chunks: item models the room has
  int64_t InstructionBudget = script::kScriptInstructionBudget;
};

// "FILE --ticks K [--trace] [--init-pass] [--program-start] [--cameras N] [--collision LIST]
// [--item-models N]" into the file name and options, or an error text.
base::Result<std::string> ParseScriptArgs(const std::vector<std::string>& args, ScriptRunOptions& options);

// Loads `bytes` as a room file (room true) or a raw script chunk, runs the start-up sequence and
// the ticks, and prints everything on standard output. Bad data ends through the fatal logger,
// as it does in the game.
void RunScriptBytes(std::span<const uint8_t> bytes, bool room, const ScriptRunOptions& options);

// The same for a file: a room file when its extension is .rdt (any case), a raw chunk otherwise.
void RunScriptFile(const std::string& path, const ScriptRunOptions& options);

// "=== state ===", then "var ID VALUE" per variable and "bitarray A" / "bit A B VALUE" per bit
// array, all ascending.
void PrintScriptState(const script::ScriptDef& def);

}  // namespace dh::tools

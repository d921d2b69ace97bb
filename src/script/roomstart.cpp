/*
 * Prepares the script threads for a room; the room script is only set up here, and its first
 * instruction runs on a later RunScript call.
 */
#include "script/roomstart.hpp"

namespace dh::script {

void StartRoomScripts(ScriptDef& scriptDef, const game::RoomScript& scripts, game::GameDef* gameDef,
                      RenderHooks* hooks, RoomScriptStart how) {
  scriptDef.Reset();
  if (how.NewGame) {
    scriptDef.SetBitArray(0, 25, 0);
    scriptDef.SetScriptVariable(26, 0);
  }
  if (how.InitPass) {
    const fileio::ScriptFunction& init = scripts.InitScriptData;
    scriptDef.InitScript(init.Instructions, init.StartProgramCounter, 0, 0);
    scriptDef.RunScript(init, gameDef, hooks, kInitScriptPassSeconds);
  }
  const fileio::ScriptFunction& main = scripts.RoomScriptData;
  // Must follow the initialisation pass: both scripts use thread 0, and this points it at the room
  // script's own start.
  scriptDef.InitScript(main.Instructions, main.StartProgramCounter, 0, 0);
  // A room script of a single function has nothing for thread 1 to run.
  if (main.StartProgramCounter.size() > 1) scriptDef.InitScript(main.Instructions, main.StartProgramCounter, 1, 1);
}

}  // namespace dh::script

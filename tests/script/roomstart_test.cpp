// Starting a room's scripts, as every room load does, and the flags and variables the
// interpreter keeps in a value of the game in progress.
#include <gtest/gtest.h>

#include "game/gamemain.hpp"
#include "script/roomstart.hpp"
#include "script_builder.hpp"

namespace dh::script {
namespace {

using namespace testbuild;

game::RoomScript Scripts(const std::vector<Bytes>& init, const std::vector<Bytes>& main) {
  return {Build(init), Build(main)};
}

// The init script marks var 10; the room script's function 0 marks var 11 and function 1 var 12,
// each once per pass while it runs.
const Bytes kInit = Cat({Add(10, 1), EvtEnd()});
const Bytes kMark11 = For(1000, Cat({Add(11, 1), Sleep(1)}));
const Bytes kMark12 = For(1000, Cat({Add(12, 1), Sleep(1)}));

TEST(script_RoomStart, InitPassThenTheRoomScriptsFunctionsZeroAndOneOnThreadsZeroAndOne) {
  const auto scripts = Scripts({kInit}, {Cat({kMark11, EvtEnd()}), Cat({kMark12, EvtEnd()})});
  ScriptDef def;
  def.ScriptThreads[7].RunStatus = true;  // left running by the previous room
  StartRoomScripts(def, scripts, nullptr, nullptr);
  EXPECT_EQ(def.GetScriptVariable(10), 1) << "the init pass ran once, at once";
  EXPECT_FALSE(def.ScriptThreads[7].RunStatus) << "every thread was reset";
  EXPECT_EQ(def.ScriptThreads[0].FunctionIds, std::vector<int64_t>{0});
  EXPECT_EQ(def.ScriptThreads[1].FunctionIds, std::vector<int64_t>{1});
  def.RunScript(scripts.RoomScriptData, nullptr, nullptr, 1.0);
  EXPECT_EQ(def.GetScriptVariable(11), 1);
  EXPECT_EQ(def.GetScriptVariable(12), 1);
}

TEST(script_RoomStart, ARoomScriptOfOneFunctionLeavesThreadOneIdle) {
  const auto scripts = Scripts({kInit}, {Cat({kMark11, EvtEnd()})});
  ScriptDef def;
  StartRoomScripts(def, scripts, nullptr, nullptr);
  EXPECT_TRUE(def.ScriptThreads[0].RunStatus);
  EXPECT_FALSE(def.ScriptThreads[1].RunStatus);
  def.RunScript(scripts.RoomScriptData, nullptr, nullptr, 1.0);
  EXPECT_EQ(def.GetScriptVariable(11), 1);
}

TEST(script_RoomStart, NewGameWritesComeOnlyWhenAskedAndFlagsOutliveTheRoom) {
  const auto scripts = Scripts({kInit}, {Cat({kMark11, EvtEnd()})});
  ScriptDef def;
  def.SetBitArray(0, 25, 1);
  def.SetScriptVariable(26, 5);
  StartRoomScripts(def, scripts, nullptr, nullptr, {.NewGame = false, .InitPass = false});
  EXPECT_EQ(def.Values().BitArrays.at(0).at(25), 1);
  EXPECT_EQ(def.GetScriptVariable(26), 5);
  EXPECT_FALSE(def.HasScriptVariable(10)) << "no init pass was asked for";

  StartRoomScripts(def, scripts, nullptr, nullptr, {.NewGame = true, .InitPass = true});
  EXPECT_EQ(def.Values().BitArrays.at(0).at(25), 0);
  EXPECT_EQ(def.GetScriptVariable(26), 0);
  EXPECT_EQ(def.GetScriptVariable(10), 1);
}

// The game owns the flags and variables: an interpreter made on them writes there, and a copy
// of them (what a save keeps) gives a later interpreter the same values.
TEST(script_RoomStart, FlagsAndVariablesLiveInTheValueTheInterpreterIsGiven) {
  const auto scripts = Scripts({Cat({SetBit(3, 4, 1), Add(200, 7), EvtEnd()})}, {EvtEnd()});
  ScriptValues game;
  {
    ScriptDef def(game);
    StartRoomScripts(def, scripts, nullptr, nullptr);
  }
  EXPECT_EQ(game.BitArrays.at(3).at(4), 1);
  EXPECT_EQ(game.Variable(200), 7);

  ScriptValues saved = game;
  ScriptDef later(saved);
  EXPECT_EQ(later.GetScriptVariable(200), 7);
  EXPECT_EQ(later.ScriptVariable(), game.Variables());
  EXPECT_EQ(saved, game);
  later.SetScriptVariable(1000, 1);
  EXPECT_NE(saved, game) << "the copy is a value of its own";
}

// The host starts a trigger zone's event as the event instruction would: a thread number past
// the last thread takes the first idle one.
TEST(script_RoomStart, HostEventTakesTheNamedThreadOrTheFirstIdleOne) {
  Rig r({Cat({Sleep(100), EvtEnd()}), Cat({Add(4, 1), Sleep(100), EvtEnd()})});
  r.Start(0, 0);
  r.def->StartEvent(255, 1, r.script.StartProgramCounter);
  EXPECT_EQ(r.T(1).FunctionIds, std::vector<int64_t>{1});
  EXPECT_TRUE(r.T(1).RunStatus);
  r.def->StartEvent(5, 1, r.script.StartProgramCounter);
  EXPECT_EQ(r.T(5).ProgramCounter, r.script.StartProgramCounter[1]);
  r.Tick();
  EXPECT_EQ(r.Var(4), 2);
}

}  // namespace
}  // namespace dh::script

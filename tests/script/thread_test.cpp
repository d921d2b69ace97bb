#include <gtest/gtest.h>

#include "base/log.hpp"
#include "script_builder.hpp"

namespace dh::script {
namespace {

using namespace testbuild;

// Adds 1 to variable `var` every tick, for ever (a for loop of 60000 passes around a one-tick sleep).
Bytes countTicks(uint8_t var) { return Cat({For(60000, Cat({Add(var, 1), Sleep(1)})), EvtEnd()}); }

TEST(script_Threads, NewAndResetState) {
  auto def = NewScriptDef();
  ScriptThread& t = def->ScriptThreads[3];
  EXPECT_FALSE(t.RunStatus);
  EXPECT_EQ(t.LevelState[0].IfElseCounter, -1);
  EXPECT_EQ(t.LevelState[0].LoopLevel, -1);
  EXPECT_EQ(t.LevelState[1].IfElseCounter, 0);
  EXPECT_EQ(t.LevelState[3].LoopLevel, 0);
  EXPECT_EQ(t.FunctionIds, (std::vector<int64_t>{-1}));

  t.RunStatus = true;
  t.ProgramCounter = 40;
  t.StackIndex = 2;
  t.SubLevel = 1;
  t.WorkSetComponent = 4;
  t.WorkSetIndex = 2;
  t.LevelState[2].Stack[5] = 9;
  t.LevelState[1].LoopState[3].Break = 7;
  t.FunctionIds = {1, 2};
  def->SetBitArray(1, 1, 1);
  def->SetScriptVariable(1, 5);
  def->Reset();
  EXPECT_FALSE(t.RunStatus);
  EXPECT_EQ(t.ProgramCounter, 0);
  EXPECT_EQ(t.StackIndex, 0);
  EXPECT_EQ(t.SubLevel, 0);
  EXPECT_EQ(t.LevelState[2].Stack[5], 0);
  EXPECT_EQ(t.LevelState[1].LoopState[3].Break, 0);
  EXPECT_EQ(t.LevelState[0].IfElseCounter, -1);
  EXPECT_EQ(t.FunctionIds, (std::vector<int64_t>{-1}));
  // The work object of the previous room, flags and variables survive.
  EXPECT_EQ(t.WorkSetComponent, 4);
  EXPECT_EQ(t.WorkSetIndex, 2);
  EXPECT_EQ(def->GetScriptVariable(1), 5);
  EXPECT_EQ(def->Values().BitArrays.at(1).at(1), 1);
}

TEST(script_Threads, TickSchedulingAtTenSecondsAndAtSixtyFramesPerSecond) {
  Rig r({countTicks(0), countTicks(1), countTicks(2)});
  r.Start(0, 0);
  r.Start(2, 2);  // thread 1 stays idle between two running threads
  r.Tick();
  EXPECT_EQ(r.Var(0), 1);
  EXPECT_EQ(r.Var(1), 0);
  EXPECT_EQ(r.Var(2), 1);
  // 1/60 s per frame: two frames make exactly 1/30, which is not more, so every third frame runs.
  for (int frame = 1; frame <= 9; ++frame) {
    r.def->RunScript(r.script, nullptr, nullptr, 1.0 / 60.0);
    EXPECT_EQ(r.Var(0), 1 + frame / 3) << frame;
  }
  EXPECT_EQ(r.Var(2), 4);
  EXPECT_EQ(r.def->ScriptTimeAccumulator(), 0.0);
  r.def->RunScript(r.script, nullptr, nullptr, 0.02);
  EXPECT_DOUBLE_EQ(r.def->ScriptTimeAccumulator(), 0.02);
}

TEST(script_Threads, EndedThreadIsIdleAndInitScriptRestartsItWithoutTouchingItsLevels) {
  Rig r({Cat({Add(0, 1), EvtEnd()}), Cat({Add(1, 1), EvtEnd()})});
  r.Start(0, 0);
  r.Tick();
  EXPECT_FALSE(r.T(0).RunStatus);
  r.Tick();
  EXPECT_EQ(r.Var(0), 1);
  r.T(0).LevelState[0].IfElseCounter = 3;  // InitScript leaves levels as they are
  r.T(0).StackIndex = 4;
  r.Start(0, 1);
  EXPECT_TRUE(r.T(0).RunStatus);
  EXPECT_EQ(r.T(0).ProgramCounter, r.script.StartProgramCounter[1]);
  EXPECT_EQ(r.T(0).FunctionIds, (std::vector<int64_t>{1}));
  EXPECT_EQ(r.T(0).LevelState[0].IfElseCounter, 3);
  EXPECT_EQ(r.T(0).StackIndex, 4);

  base::ScopedFatalThrow guard;
  EXPECT_THROW(r.Start(0, 2), base::FatalError);
  EXPECT_THROW(r.Start(20, 0), base::FatalError);
}

TEST(script_Threads, EvtEndAtTopLevelYieldsAtOnce) {
  // Function 0 starts thread 5 on function 1 and ends; function 1 ends straight away. Nothing
  // after an EvtEnd runs in the tick.
  Rig r({Cat({EvtExec(5, 1), EvtEnd(), Add(0, 1)}), Cat({EvtEnd()})});
  r.Start(0, 0);
  r.Tick();
  EXPECT_FALSE(r.T(0).RunStatus);
  EXPECT_FALSE(r.T(5).RunStatus);  // above thread 0: ran in the same pass
  EXPECT_EQ(r.Var(0), 0);
}

TEST(script_Threads, EvtExecChoosesItsThread) {
  // f0: start f1 on thread 255 (any idle one); f1 counts ticks into variable 1.
  {
    Rig r({Cat({EvtExec(255, 1), Sleep(100), EvtEnd()}), countTicks(1), countTicks(2)});
    for (int i : {0, 1, 2, 4}) r.Start(i, 2);
    r.Start(0, 0);
    r.Tick();
    EXPECT_TRUE(r.T(3).RunStatus);  // the lowest idle thread
    EXPECT_EQ(r.T(3).FunctionIds, (std::vector<int64_t>{1}));
    EXPECT_EQ(r.Var(1), 1);  // thread 3 is above thread 0, so it ran in this pass
  }
  {
    // With all 20 busy, thread 0 itself is taken over. Thread 19 runs f0 here.
    Rig r({Cat({EvtExec(255, 1), Sleep(100), EvtEnd()}), countTicks(1), countTicks(2)});
    for (int i = 0; i < 19; ++i) r.Start(i, 2);
    r.Start(19, 0);
    r.Tick();
    EXPECT_EQ(r.T(0).FunctionIds, (std::vector<int64_t>{1}));
    EXPECT_EQ(r.T(0).ProgramCounter, r.script.StartProgramCounter[1]);
    EXPECT_EQ(r.Var(1), 0);  // below the thread that started it: waits for the next pass
    r.Tick();
    EXPECT_EQ(r.Var(1), 1);
  }
  {
    // An explicit thread number is used as is, even when that thread is running.
    Rig r({Cat({EvtExec(7, 1), Sleep(100), EvtEnd()}), countTicks(1), countTicks(2)});
    r.Start(7, 2);
    r.T(7).LevelState[0].IfElseCounter = 2;
    r.T(7).LevelState[0].LoopLevel = 1;
    r.Start(0, 0);
    r.Tick();
    EXPECT_EQ(r.T(7).FunctionIds, (std::vector<int64_t>{1}));
    EXPECT_EQ(r.Var(1), 1);
    EXPECT_EQ(r.Var(2), 0);
  }
}

TEST(script_Threads, EvtExecRestartingItsOwnThreadStartsAtTheFunctionsFirstInstruction) {
  // f0 restarts its own thread on f1, whose first instruction must not be skipped.
  // The restart ends the thread's tick: the new function begins in the next pass.
  Rig r({Cat({EvtExec(0, 1), Add(9, 1), EvtEnd()}), Cat({Add(1, 1), Add(2, 1), Sleep(5), EvtEnd()})});
  r.Start(0, 0);
  r.Tick();
  EXPECT_EQ(r.Var(9), 0);
  EXPECT_EQ(r.Var(1), 0);
  EXPECT_EQ(r.T(0).ProgramCounter, r.script.StartProgramCounter[1]);
  r.Tick();
  EXPECT_EQ(r.Var(9), 0);
  EXPECT_EQ(r.Var(1), 1);
  EXPECT_EQ(r.Var(2), 1);
}

TEST(script_Threads, FunctionThatRestartsItselfRunsOncePerPass) {
  // Raw chunk 02 00 | 04 00 00 00 | 01: function 0 restarts its own thread on function 0. Each
  // pass runs it once instead of looping within the pass for ever.
  Rig r({Cat({Add(3, 1), EvtExec(0, 0), EvtEnd()})});
  r.Start(0, 0);
  for (int i = 0; i < 5; ++i) r.Tick();
  EXPECT_EQ(r.Var(3), 5);
  EXPECT_TRUE(r.T(0).RunStatus);
}

TEST(script_Threads, HostEventOnTheThreadRunLastRunsItsFirstInstructionOnce) {
  // The game loop fires events between passes. The thread the interpreter ran last (19 after a
  // full pass) is no different from any other: its new function starts at its first
  // instruction, which runs once in the next pass.
  Rig r({Cat({Sleep(100), EvtEnd()}), Cat({Add(4, 1), Add(5, 1), Sleep(100), EvtEnd()})});
  r.Start(19, 0);
  r.Tick();
  ASSERT_EQ(r.def->CurrentScriptThread(), &r.T(19));
  r.def->StartEvent(19, 1, r.script.StartProgramCounter);
  EXPECT_EQ(r.T(19).ProgramCounter, r.script.StartProgramCounter[1]);
  r.Tick();
  EXPECT_EQ(r.Var(4), 1);
  EXPECT_EQ(r.Var(5), 1);
  r.Tick();
  EXPECT_EQ(r.Var(4), 1);
}

TEST(script_Threads, ThreadThatNeverYieldsEndsTheProgramNamingThreadAndCounter) {
  // Three nested loops of 65535 passes around a Calc: about 2.8e14 instructions without a yield.
  Rig r({EvtEnd(), Cat({For(65535, For(65535, For(65535, Add(0, 1)))), EvtEnd()})});
  r.Start(3, 1);
  r.def->SetInstructionBudget(10'000);
  base::ScopedFatalThrow guard;
  try {
    r.Tick();
    ADD_FAILURE() << "no fatal";
  } catch (const base::FatalError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("Script thread 3 ran 10000 instructions in one pass without yielding"), std::string::npos) << m;
    EXPECT_NE(m.find("program counter "), std::string::npos) << m;
  }
  // The budget counts per thread and pass: a thread that yields in time starts afresh each pass.
  Rig ok({Cat({For(40, Add(1, 1)), Sleep(1), For(40, Add(1, 1)), EvtEnd()})});
  ok.def->SetInstructionBudget(100);
  ok.Start(0, 0);
  ok.Tick();
  ok.Tick();
  EXPECT_EQ(ok.Var(1), 80);
}

TEST(script_Threads, MissingInstructionStopsOnlyThatThread) {
  // Thread 0 falls off the end of its function (no EvtEnd); thread 1 goes on.
  Rig r({Cat({Add(0, 1), test::Hex("1b")}), countTicks(1)});
  r.Start(0, 0);
  r.Start(1, 1);
  const std::string err = CaptureErr([&] { r.Tick(); });
  EXPECT_NE(err.find("Warning: terminate script thread at program counter 6\n"), std::string::npos) << err;
  EXPECT_FALSE(r.T(0).RunStatus);
  r.Tick();
  EXPECT_EQ(r.Var(0), 1);
  EXPECT_EQ(r.Var(1), 2);
}

TEST(script_Threads, FailedConditionWithAnEmptyStackEndsTheProgram) {
  // An if-counter that says a block is open while the stack is empty (as an EvtExec restart can
  // leave it): the failed condition has nowhere to jump.
  Rig r({Cat({CheckBit(0, 0, 1), EvtEnd()})});
  r.def->SetBitArray(0, 0, 0);
  r.Start(0, 0);
  r.T(0).LevelState[0].IfElseCounter = 0;
  base::ScopedFatalThrow guard;
  try {
    r.Tick();
    ADD_FAILURE();
  } catch (const base::FatalError& e) {
    EXPECT_STREQ(e.what(), "Script stack is empty");
  }
}

}  // namespace
}  // namespace dh::script

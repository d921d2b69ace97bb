/*
 * Keeps the control-flow bookkeeping of one script thread: saved locations of open if-blocks and
 * the nesting of loops. The stack array belongs to the level that Level() returns, while
 * StackIndex is a single counter for the thread. Jumping to a saved location also lowers that
 * level's IfElseCounter, and once it falls below zero ShouldTerminate answers true.
 */
#include "base/log.hpp"
#include "script/script.hpp"

namespace dh::script {

namespace {

void ResetLoopState(LoopState& loop) { loop = LoopState{}; }

}  // namespace

void ScriptThread::Reset() {
  RunStatus = false;
  ProgramCounter = 0;
  StackIndex = 0;
  SubLevel = 0;
  for (auto& level : LevelState) {
    level.IfElseCounter = 0;
    level.LoopLevel = 0;
    level.ReturnAddress = 0;
    level.Stack.fill(0);
    for (auto& loop : level.LoopState) ResetLoopState(loop);
  }
  // -1 means nothing is open, so the first OpenLoop lands on slot 0. The loop above zeroes both
  // counters, so this has to come after it.
  LevelState[0].IfElseCounter = -1;
  LevelState[0].LoopLevel = -1;
  OverrideProgramCounter = false;
  FunctionIds.assign(1, -1);
}

bool ScriptThread::ShouldTerminate(int result) const {
  return result == ScriptReturnBreakControlFlow || Level().IfElseCounter < 0;
}

void ScriptThread::PushStack(int64_t value) {
  if (StackIndex < 0 || StackIndex >= kScriptStackSize) {
    base::Fatalf("Script stack overflow: more than {} open if-blocks on one level", kScriptStackSize);
  }
  Level().Stack[static_cast<size_t>(StackIndex)] = value;
  ++StackIndex;
}

int64_t ScriptThread::PopStackTop() {
  if (StackIndex <= 0) base::Fatal("Script stack is empty");
  // Break leaves StackIndex one above its block, so it can only exceed the stack by following
  // pushes, which PushStack bounds.
  --StackIndex;
  // StackIndex names the next free slot: after pushing 5 and 9 it is 2, drops to 1, and 9 is
  // returned.
  return Level().Stack[static_cast<size_t>(StackIndex)];
}

void ScriptThread::JumpToNextLocationOnStack() {
  ProgramCounter = PopStackTop();
  --Level().IfElseCounter;
}

void ScriptThread::noOpenLoop(const char* what) const {
  base::Fatalf("{} at program counter {} has no open loop block", what, ProgramCounter);
}

LoopState& ScriptThread::OpenLoop(const char* what) {
  auto& level = Level();
  if (level.LoopLevel + 1 >= kScriptLoopCount || level.LoopLevel + 1 < 0) {
    base::Fatalf("{} at program counter {} opens more than {} nested loop blocks", what, ProgramCounter,
                 kScriptLoopCount);
  }
  ++level.LoopLevel;
  return level.LoopState[static_cast<size_t>(level.LoopLevel)];
}

void ScriptThread::CloseLoop(const char* what) {
  CurrentLoop(what);
  --Level().LoopLevel;
}

}  // namespace dh::script

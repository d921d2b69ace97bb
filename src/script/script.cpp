/*
 * Starts script threads and runs them in timed passes. InitScript points a thread at a function's
 * start and marks it running. RunScript collects frame time and, once enough has passed, gives the
 * threads their turns in number order. Within a turn RunScriptThread keeps running instructions
 * until the thread stops or ShouldTerminate accepts the result.
 */
#include "script/script.hpp"

#include "base/log.hpp"

namespace dh::script {

std::unique_ptr<ScriptDef> NewScriptDef() { return std::make_unique<ScriptDef>(); }

// The collected frame time is not cleared, so a reset does not delay the next pass.
void ScriptDef::Reset() {
  for (auto& thread : ScriptThreads) thread.Reset();
}

void ScriptDef::SetCurrentScriptThread(int64_t threadNum) {
  if (threadNum < 0 || threadNum >= kScriptThreadCount) base::Fatalf("Script thread {} does not exist", threadNum);
  currentScriptThread_ = &ScriptThreads[static_cast<size_t>(threadNum)];
}

int64_t ScriptDef::functionStart(const StartProgramCounters& startPCs, int64_t functionNum, const char* what) {
  if (functionNum < 0 || functionNum >= static_cast<int64_t>(startPCs.size())) {
    base::Fatalf("{}: script function {} is outside the function table of {} functions", what, functionNum,
                 startPCs.size());
  }
  return startPCs[static_cast<size_t>(functionNum)];
}

void ScriptDef::InitScript(const Instructions& /*instructions*/, const StartProgramCounters& startPCs,
                           int64_t threadNum, int64_t functionNum) {
  if (TraceEnabled()) {
    ScriptDebugLine(fmt::format("Initialize script thread {}, start function {}", threadNum, functionNum));
  }
  if (threadNum < 0 || threadNum >= kScriptThreadCount) base::Fatalf("Script thread {} does not exist", threadNum);
  ScriptThread& thread = ScriptThreads[static_cast<size_t>(threadNum)];
  // The table lookup comes before the other writes, and a function number outside the table ends
  // the program there.
  thread.ProgramCounter = functionStart(startPCs, functionNum, "InitScript");
  thread.RunStatus = true;
  // Leaves the starting function as the sole entry, dropping ids from whatever the thread ran
  // before.
  thread.FunctionIds.assign(1, functionNum);
}

void ScriptDef::RunScript(const Instructions& instructions, const StartProgramCounters& startPCs,
                          game::GameDef* gameDef, RenderHooks* renderDef, double elapsedSeconds) {
  // Time carries over between calls: at 144 frames per second four frames give about 0.028 s, and
  // the fifth, at about 0.035 s, starts a pass.
  scriptTimeAccumulator_ += elapsedSeconds;
  // "Not greater than": at a steady 60 frames per second two frames add up to exactly 1/30 and
  // the pass waits for the third.
  if (!(scriptTimeAccumulator_ > 1.0 / 30.0)) return;
  // Drops the excess instead of carrying it on, so a call with 10 seconds still runs one pass, not
  // 300.
  scriptTimeAccumulator_ = 0;
  for (int64_t i = 0; i < kScriptThreadCount; ++i) {
    RunScriptThread(i, ScriptThreads[static_cast<size_t>(i)], instructions, startPCs, gameDef, renderDef);
  }
}

void ScriptDef::RunScriptThread(int64_t threadNum, ScriptThread& thread, const Instructions& instructions,
                                const StartProgramCounters& startPCs, game::GameDef* gameDef,
                                RenderHooks* renderDef) {
  // Set before the running check, so the current thread follows the loop in RunScript even past
  // stopped threads.
  currentScriptThread_ = &thread;
  if (!thread.RunStatus) return;
  // Counted afresh for each thread's turn, so one thread's instructions do not add to another's
  // count.
  instructionsThisTick_ = 0;
  for (;;) {
    const int r = RunScriptUntilBreakControlFlow(threadNum, thread, instructions, startPCs, gameDef, renderDef);
    if (!thread.RunStatus || thread.ShouldTerminate(r)) return;
    // A condition failed inside an open if-block: go on at the else part or past the block.
    thread.JumpToNextLocationOnStack();
  }
}

}  // namespace dh::script

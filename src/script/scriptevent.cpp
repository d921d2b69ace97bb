// Function ends and thread starts.
#include "base/log.hpp"
#include "script/script.hpp"

namespace dh::script {

using namespace fileio;

int ScriptDef::ScriptEvtEnd(std::span<const uint8_t> /*instr*/, int64_t threadNum) {
  ScriptThread& t = *currentScriptThread_;
  if (t.SubLevel > 0) {
    --t.SubLevel;
    auto& level = t.Level();
    t.ProgramCounter = level.ReturnAddress;
    t.OverrideProgramCounter = true;
    t.StackIndex = level.IfElseCounter + 1;
    const int64_t left = t.FunctionIds.back();
    // The call chain always holds the top-level function below every Gosub entry.
    if (t.FunctionIds.size() > 1) t.FunctionIds.pop_back();
    if (TraceEnabled()) {
      ScriptDebugLine(
          fmt::format("[ScriptThread {}][Function {}] Exit current function, continue running", threadNum, left));
    }
    (void)left;
    return ScriptReturnContinue;
  }
  t.RunStatus = false;
  if (TraceEnabled()) ScriptDebugLine(fmt::format("[ScriptThread {}] End script thread", threadNum));
  return ScriptReturnBreakControlFlow;
}

void ScriptDef::StartEvent(int64_t threadNum, int64_t event, const StartProgramCounters& startPCs) {
  startThread(threadNum, event, startPCs);
}

int ScriptDef::evtExecFrom(ScriptThread& executing, std::span<const uint8_t> instr,
                           const StartProgramCounters& startPCs) {
  const auto rec = DecodeScriptInstruction<ScriptInstrEventExec>(instr);
  ScriptThread& t = startThread(rec.ThreadNum, rec.Event, startPCs);
  if (&t != &executing) return ScriptReturnContinue;
  // The thread restarted itself. Stepping past the EvtExec would skip the new function's first
  // instruction, and going on at once would run a function that restarts itself forever within
  // one pass: it begins the new function at its first instruction in the next pass.
  t.OverrideProgramCounter = true;
  return ScriptReturnBreakControlFlow;
}

ScriptThread& ScriptDef::startThread(int64_t threadNum, int64_t event, const StartProgramCounters& startPCs) {
  int64_t target = threadNum;
  if (target < 0 || target >= kScriptThreadCount) {
    // Any idle thread will do; with all of them busy, thread 0 is taken over.
    target = 0;
    for (int64_t i = 0; i < kScriptThreadCount; ++i) {
      if (!ScriptThreads[static_cast<size_t>(i)].RunStatus) {
        target = i;
        break;
      }
    }
  }
  if (TraceEnabled()) {
    ScriptDebugLine(fmt::format("(EvtExec) Start new script thread {} for function {}", target, event));
  }
  const int64_t start = functionStart(startPCs, event, "EvtExec");
  ScriptThread& t = ScriptThreads[static_cast<size_t>(target)];
  t.RunStatus = true;
  t.ProgramCounter = start;
  t.LevelState[0].IfElseCounter = -1;
  t.LevelState[0].LoopLevel = -1;
  t.FunctionIds.assign(1, event);
  return t;
}

}  // namespace dh::script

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
    if constexpr (scriptDebugEnabled) {
      ScriptDebugLine(
          fmt::format("[ScriptThread {}][Function {}] Exit current function, continue running", threadNum, left));
    }
    (void)left;
    return ScriptReturnContinue;
  }
  t.RunStatus = false;
  if constexpr (scriptDebugEnabled) ScriptDebugLine(fmt::format("[ScriptThread {}] End script thread", threadNum));
  return ScriptReturnBreakControlFlow;
}

int ScriptDef::ScriptEvtExec(std::span<const uint8_t> instr, const Instructions& /*instructions*/,
                             const StartProgramCounters& startPCs) {
  const auto rec = DecodeScriptInstruction<ScriptInstrEventExec>(instr);
  int64_t target = rec.ThreadNum;
  if (target >= kScriptThreadCount) {
    // Any idle thread will do; with all of them busy, thread 0 is taken over.
    target = 0;
    for (int64_t i = 0; i < kScriptThreadCount; ++i) {
      if (!ScriptThreads[static_cast<size_t>(i)].RunStatus) {
        target = i;
        break;
      }
    }
  }
  if constexpr (scriptDebugEnabled) {
    ScriptDebugLine(fmt::format("(EvtExec) Start new script thread {} for function {}", target, rec.Event));
  }
  const int64_t start = functionStart(startPCs, rec.Event, "EvtExec");
  ScriptThread& t = ScriptThreads[static_cast<size_t>(target)];
  t.RunStatus = true;
  t.ProgramCounter = start;
  t.LevelState[0].IfElseCounter = -1;
  t.LevelState[0].LoopLevel = -1;
  t.FunctionIds.assign(1, rec.Event);
  // A thread that restarts itself begins the new function at its first instruction rather than
  // stepping past it by the EvtExec's length.
  if (&t == currentScriptThread_) t.OverrideProgramCounter = true;
  return ScriptReturnContinue;
}

}  // namespace dh::script

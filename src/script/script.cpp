#include "script/script.hpp"

#include "base/log.hpp"

namespace dh::script {


std::unique_ptr<ScriptDef> NewScriptDef() { return std::make_unique<ScriptDef>(); }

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
  thread.ProgramCounter = functionStart(startPCs, functionNum, "InitScript");
  thread.RunStatus = true;
  thread.FunctionIds.assign(1, functionNum);
}

void ScriptDef::RunScript(const Instructions& instructions, const StartProgramCounters& startPCs,
                          game::GameDef* gameDef, RenderHooks* renderDef, double elapsedSeconds) {
  scriptTimeAccumulator_ += elapsedSeconds;
  // "Not greater than": at a steady 60 frames per second two frames add up to exactly 1/30 and
  // the pass waits for the third.
  if (!(scriptTimeAccumulator_ > 1.0 / 30.0)) return;
  scriptTimeAccumulator_ = 0;
  for (int64_t i = 0; i < kScriptThreadCount; ++i) {
    RunScriptThread(i, ScriptThreads[static_cast<size_t>(i)], instructions, startPCs, gameDef, renderDef);
  }
}

void ScriptDef::RunScriptThread(int64_t threadNum, ScriptThread& thread, const Instructions& instructions,
                                const StartProgramCounters& startPCs, game::GameDef* gameDef,
                                RenderHooks* renderDef) {
  currentScriptThread_ = &thread;
  if (!thread.RunStatus) return;
  instructionsThisTick_ = 0;
  for (;;) {
    const int r = RunScriptUntilBreakControlFlow(threadNum, thread, instructions, startPCs, gameDef, renderDef);
    if (!thread.RunStatus || thread.ShouldTerminate(r)) return;
    // A condition failed inside an open if-block: go on at the else part or past the block.
    thread.JumpToNextLocationOnStack();
  }
}

int ScriptDef::ExecuteSingleInstruction(int64_t threadNum, ScriptThread& thread, std::span<const uint8_t> instr,
                                        game::GameDef* gameDef, RenderHooks* renderDef,
                                        const Instructions& instructions, const StartProgramCounters& startPCs) {
  if (TraceEnabled()) ScriptDebugFunction(threadNum, thread.FunctionIds, instr);
  switch (instr[0]) {
    case fileio::OP_EVT_END: return ScriptEvtEnd(instr, threadNum);
    case fileio::OP_EVT_EXEC: return evtExecFrom(thread, instr, startPCs);
    case fileio::OP_IF_START: return ScriptIfBlockStart(thread, instr);
    case fileio::OP_ELSE_START: return ScriptElseCheck(thread, instr);
    case fileio::OP_END_IF: return ScriptEndIf();
    case fileio::OP_SLEEP: return ScriptSleep(instr);
    case fileio::OP_SLEEPING: return ScriptSleeping();
    case fileio::OP_FOR_START: return ScriptForLoopBegin(instr);
    case fileio::OP_FOR_END: return ScriptForLoopEnd();
    case fileio::OP_SWITCH: return ScriptSwitchBegin(instr, instructions);
    case fileio::OP_CASE:
    case fileio::OP_DEFAULT: return ScriptReturnContinue;  // reached in sequence: fall through
    case fileio::OP_END_SWITCH: return ScriptSwitchEnd();
    case fileio::OP_GOTO: return ScriptGoto(instr);
    case fileio::OP_GOSUB: return ScriptGoSub(instr, instructions, startPCs);
    case fileio::OP_BREAK: return ScriptBreak();
    case fileio::OP_CHECK_BIT: return ScriptCheckBit(instr);
    case fileio::OP_SET_BIT: return ScriptSetBit(instr);
    case fileio::OP_COMPARE: return ScriptCompare(instr);
    case fileio::OP_SAVE: return ScriptSave(instr);
    case fileio::OP_COPY: return ScriptCopy(instr);
    case fileio::OP_CALC:
    case fileio::OP_CALC2: return ScriptCalc(instr);
    case fileio::OP_CUT_CHG: return ScriptCameraChange(instr, gameDef);
    case fileio::OP_AOT_SET: return ScriptAotSet(instr, gameDef);
    case fileio::OP_OBJ_MODEL_SET: return ScriptObjectModelSet(instr, renderDef);
    case fileio::OP_WORK_SET: return ScriptWorkSet(instr);
    case fileio::OP_POS_SET: return ScriptPositionSet(instr, gameDef);
    case fileio::OP_MEMBER_SET: return ScriptMemberSet(instr, gameDef, renderDef);
    case fileio::OP_SCA_ID_SET: return ScriptScaIdSet(instr, gameDef);
    case fileio::OP_SCE_ESPR_ON: return ScriptSceEsprOn(instr, gameDef, renderDef);
    case fileio::OP_DOOR_AOT_SET: return ScriptDoorAotSet(instr, gameDef);
    case fileio::OP_MEMBER_CMP: return ScriptMemberCompare(instr);
    case fileio::OP_PLC_MOTION: return ScriptPlcMotion(instr);
    case fileio::OP_PLC_DEST: return ScriptPlcDest(instr);
    case fileio::OP_PLC_NECK: return ScriptPlcNeck(instr);
    case fileio::OP_SCE_EM_SET: return ScriptSceEmSet(instr);
    case fileio::OP_AOT_RESET: return ScriptAotReset(instr, gameDef);
    case fileio::OP_SCE_ESPR_KILL: return ScriptSceEsprKill(instr);
    case fileio::OP_ITEM_AOT_SET: return ScriptItemAotSet(instr, gameDef);
    case fileio::OP_SCE_BGM_CONTROL: return ScriptSceBgmControl(instr);
    case fileio::OP_AOT_SET4P: return ScriptAotSet4p(instr, gameDef);
    case fileio::OP_DOOR_AOT_SET4P: return ScriptDoorAotSet4p(instr, gameDef);
    case fileio::OP_ITEM_AOT_SET4P: return ScriptItemAotSet4p(instr, gameDef);
    default: return ScriptReturnContinue;
  }
}

}  // namespace dh::script

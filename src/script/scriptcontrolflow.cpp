// If/else blocks, sleeps, for loops, switches, subroutine calls and Break.
//
// Addresses below: a is the address of the instruction being run (the thread's ProgramCounter
// when its handler starts). A handler that jumps sets ProgramCounter and OverrideProgramCounter,
// so the interpreter does not also step over the instruction.
#include "base/log.hpp"
#include "script/script.hpp"

namespace dh::script {

using namespace fileio;

namespace {

void jumpTo(ScriptThread& t, int64_t address) {
  t.ProgramCounter = address;
  t.OverrideProgramCounter = true;
}

// Closes the innermost if-block of the level (ElseStart and EndIf on the true path).
void closeIfBlock(ScriptThread& t, const char* what) {
  auto& level = t.Level();
  if (level.IfElseCounter < 0 || t.StackIndex <= 0) {
    base::Fatalf("{} at program counter {} has no open if-block", what, t.ProgramCounter);
  }
  --t.StackIndex;
  --level.IfElseCounter;
}

}  // namespace

int ScriptDef::ScriptIfBlockStart(ScriptThread& thread, std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrIfElseStart>(instr);
  const int64_t a = thread.ProgramCounter;
  // Push first: it fails on a full stack before the counter says the block is open.
  thread.PushStack(ScriptBlockEnd(a, rec));
  ++thread.Level().IfElseCounter;
  return ScriptReturnContinue;
}

int ScriptDef::ScriptElseCheck(ScriptThread& thread, std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrElseStart>(instr);
  const int64_t a = thread.ProgramCounter;
  closeIfBlock(thread, "ElseStart");
  jumpTo(thread, ScriptBlockEnd(a, rec));
  return ScriptReturnContinue;
}

int ScriptDef::ScriptEndIf() {
  closeIfBlock(*currentScriptThread_, "EndIf");
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSleep(std::span<const uint8_t> instr) {
  ScriptThread& t = *currentScriptThread_;
  const auto rec = DecodeScriptInstruction<ScriptInstrSleep>(instr);
  // The thread sleeps on the copy of this instruction's last three bytes; when the second byte
  // is not the Sleeping opcode, whatever it names would run with a loop record no block set up
  // (a Break there jumps to address 0 and restarts the function forever).
  if (rec.Dummy != OP_SLEEPING) {
    base::Fatalf("Sleep at program counter {} is damaged: its second byte is {}, not the Sleeping opcode {}",
                 t.ProgramCounter, rec.Dummy, OP_SLEEPING);
  }
  LoopState& loop = t.OpenLoop("Sleep");
  loop.Counter = rec.Count;
  // The Sleeping entry stored at the Sleep's second byte runs next, in this same tick.
  jumpTo(t, t.ProgramCounter + 1);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSleeping() {
  ScriptThread& t = *currentScriptThread_;
  LoopState& loop = t.CurrentLoop("Sleeping");
  const int64_t c = loop.Counter;
  loop.Counter = c - 1;
  if (c == 1) {
    // Sleeping sits at the Sleep's address + 1; its 3 bytes end where the Sleep's 4 do.
    t.ProgramCounter += scriptInstructionLength[OP_SLEEPING];
    --t.Level().LoopLevel;
  }
  t.OverrideProgramCounter = true;
  return ScriptReturnBreakControlFlow;
}

int ScriptDef::ScriptForLoopBegin(std::span<const uint8_t> instr) {
  ScriptThread& t = *currentScriptThread_;
  const auto rec = DecodeScriptInstruction<ScriptInstrForStart>(instr);
  const int64_t a = t.ProgramCounter;
  const int64_t end = ScriptBlockEnd(a, rec);
  if (rec.Count == 0) {
    jumpTo(t, end);
    return ScriptReturnContinue;
  }
  const int64_t ifCounter = t.Level().IfElseCounter;
  LoopState& loop = t.OpenLoop("ForStart");
  loop.Counter = rec.Count;
  loop.StackValue = a + 6;
  loop.Break = end;
  loop.LevelIfCounter = ifCounter;
  jumpTo(t, a + 6);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptForLoopEnd() {
  ScriptThread& t = *currentScriptThread_;
  t.EndForLoopPass();
  t.OverrideProgramCounter = true;
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSwitchBegin(std::span<const uint8_t> instr, const Instructions& instructions) {
  ScriptThread& t = *currentScriptThread_;
  const auto rec = DecodeScriptInstruction<ScriptInstrSwitch>(instr);
  const int64_t a = t.ProgramCounter;
  const int64_t ifCounter = t.Level().IfElseCounter;
  LoopState& loop = t.OpenLoop("Switch");
  loop.Break = ScriptBlockEnd(a, rec);
  loop.LevelIfCounter = ifCounter;

  const int64_t value = GetScriptVariable(rec.VarId);
  int64_t p = a + 4;
  // Every step moves p forward by at least 6 bytes, so the scan ends at the end of the map.
  for (;;) {
    const std::span<const uint8_t> at = instructions.Find(p);
    if (at.empty()) {
      base::Fatalf("Switch statement at program counter {} reaches address {} with no instruction", a, p);
    }
    switch (at[0]) {
      case OP_CASE: {
        const auto c = DecodeScriptInstruction<ScriptInstrSwitchCase>(at);
        if (static_cast<int64_t>(c.Value) == value) {
          jumpTo(t, p + 6);
          return ScriptReturnContinue;
        }
        p = ScriptBlockEnd(p, c);
        break;
      }
      case OP_DEFAULT:
        jumpTo(t, p + 2);
        return ScriptReturnContinue;
      case OP_END_SWITCH:
        --t.Level().LoopLevel;
        jumpTo(t, p + 2);
        return ScriptReturnContinue;
      default:
        base::Fatalf("Switch statement has unknown opcode: {}", at[0]);
    }
  }
}

int ScriptDef::ScriptSwitchEnd() {
  currentScriptThread_->CloseLoop("EndSwitch");
  return ScriptReturnContinue;
}

int ScriptDef::ScriptGoto(std::span<const uint8_t> instr) {
  // The record describes a jump whose rules the scripts we run never needed; it is decoded and
  // stepped over.
  (void)DecodeScriptInstruction<ScriptInstrGoto>(instr);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptGoSub(std::span<const uint8_t> instr, const Instructions& /*instructions*/,
                           const StartProgramCounters& startPCs) {
  ScriptThread& t = *currentScriptThread_;
  const auto rec = DecodeScriptInstruction<ScriptInstrGoSub>(instr);
  if (TraceEnabled()) ScriptDebugLine(fmt::format("(Gosub) Go to sub function {}", rec.Event));
  if (t.SubLevel + 1 >= kScriptLevelCount) {
    base::Fatalf("Gosub at program counter {} goes deeper than {} subroutine levels", t.ProgramCounter,
                 kScriptLevelCount);
  }
  const int64_t target = functionStart(startPCs, rec.Event, "Gosub");
  t.Level().ReturnAddress = t.ProgramCounter + 2;
  auto& next = t.LevelState[static_cast<size_t>(t.SubLevel + 1)];
  next.IfElseCounter = -1;
  next.LoopLevel = -1;
  t.StackIndex = 0;
  ++t.SubLevel;
  jumpTo(t, target);
  t.FunctionIds.push_back(rec.Event);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptBreak() {
  ScriptThread& t = *currentScriptThread_;
  LoopState& loop = t.CurrentLoop("Break");
  jumpTo(t, loop.Break);
  t.Level().IfElseCounter = loop.LevelIfCounter;
  --t.Level().LoopLevel;
  return ScriptReturnContinue;
}

}  // namespace dh::script

// The interpreter's main loop. A script chunk is decoded once into one step per program address,
// with the instruction's handler chosen and its operands taken out of the bytes, so that running
// an instruction is one table load and one call. The instructions scripts spend their time in
// (counting loops, variable arithmetic and tests) have handlers of their own here; every other
// instruction goes through ExecuteSingleInstruction as it is.
#include "base/log.hpp"
#include "script/script.hpp"

namespace dh::script {

using fileio::scriptInstructionLength;

struct StepContext {
  int64_t ThreadNum;
  game::GameDef* Game;
  RenderHooks* Render;
  const Instructions* Code;
  const StartProgramCounters* StartPCs;
};

struct DecodedStep;
using StepHandler = int (*)(ScriptDef&, ScriptThread&, const DecodedStep&, const StepContext&);

// No instruction at the program counter: the thread ends.
static int missing(ScriptDef&, ScriptThread& t, const DecodedStep&, const StepContext&) {
  t.RunStatus = false;
  base::Logf("Warning: terminate script thread at program counter {}", t.ProgramCounter);
  return ScriptReturnFalse;
}

struct DecodedStep {
  StepHandler Run = missing;
  int32_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
  int32_t Length = 0;
};

struct DecodedProgram {
  explicit DecodedProgram(const Instructions& code) : Generation(code.Generation()) {
    Steps.resize(static_cast<size_t>(code.AddressLimit()));
    code.ForEach([&](int64_t addr, std::span<const uint8_t> instr) { Steps[static_cast<size_t>(addr)] = decode(instr); });
  }

  // The step at addr; addresses outside the chunk hold none either.
  const DecodedStep& At(int64_t addr) const {
    static constexpr DecodedStep kNone{};
    if (static_cast<uint64_t>(addr) >= Steps.size()) return kNone;
    return Steps[static_cast<size_t>(addr)];
  }

  uint64_t Generation;
  std::vector<DecodedStep> Steps;

  // Any instruction, as the interpreter has always run it: the handler may jump (it then sets
  // OverrideProgramCounter), otherwise the program counter steps over the instruction.
  static int generic(ScriptDef& def, ScriptThread& t, const DecodedStep&, const StepContext& c) {
    const std::span<const uint8_t> instr = c.Code->Find(t.ProgramCounter);
    t.OverrideProgramCounter = false;
    const int r = def.ExecuteSingleInstruction(c.ThreadNum, t, instr, c.Game, c.Render, *c.Code, *c.StartPCs);
    if (!t.OverrideProgramCounter) {
      // Only the entry a Sleep stores at its second byte can start with an opcode that has no
      // length (when that byte is damaged); stepping by 0 would run it forever.
      if (scriptInstructionLength[instr[0]] == 0) {
        base::Fatalf("Script instruction at program counter {} has unknown opcode {}", t.ProgramCounter, instr[0]);
      }
      t.IncrementProgramCounter(instr[0]);
    }
    t.OverrideProgramCounter = false;
    return r;
  }

  // Calc and Calc2 (A operation, B variable, C operand); a Calc2 decodes as variable 0 plus 0.
  // Additions, by far the most common, skip the calculator's switch.
  static int calc(ScriptDef& def, ScriptThread& t, const DecodedStep& s, const StepContext&) {
    int64_t& v = def.smallVariables_[static_cast<size_t>(s.B)];
    v = ScriptDef::ScriptVariableCalculator(s.A, v, s.C);
    def.smallVariableSet_[static_cast<size_t>(s.B)] = true;
    t.ProgramCounter += s.Length;
    return ScriptReturnContinue;
  }
  static int calcAdd(ScriptDef& def, ScriptThread& t, const DecodedStep& s, const StepContext&) {
    int64_t& v = def.smallVariables_[static_cast<size_t>(s.B)];
    v = static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(s.C));
    def.smallVariableSet_[static_cast<size_t>(s.B)] = true;
    t.ProgramCounter += s.Length;
    return ScriptReturnContinue;
  }

  static int forEnd(ScriptDef&, ScriptThread& t, const DecodedStep&, const StepContext&) {
    t.EndForLoopPass();
    return ScriptReturnContinue;
  }

  // Compare (A operation, B variable, C value).
  static int compare(ScriptDef& def, ScriptThread& t, const DecodedStep& s, const StepContext&) {
    const bool ok = ScriptDef::CompareScriptValue(s.A, def.smallVariables_[static_cast<size_t>(s.B)], s.C);
    t.ProgramCounter += s.Length;
    return ok ? ScriptReturnContinue : ScriptReturnFalse;
  }

  // Save (B variable, C value) and Copy (B destination, A source).
  static int save(ScriptDef& def, ScriptThread& t, const DecodedStep& s, const StepContext&) {
    def.SetScriptVariable(s.B, s.C);
    t.ProgramCounter += s.Length;
    return ScriptReturnContinue;
  }
  static int copy(ScriptDef& def, ScriptThread& t, const DecodedStep& s, const StepContext&) {
    def.SetScriptVariable(s.B, def.GetScriptVariable(s.A));
    t.ProgramCounter += s.Length;
    return ScriptReturnContinue;
  }

  // The operands are read with the same records the handlers in ExecuteSingleInstruction use,
  // so a step does exactly what that handler does, short instructions (all-zero records)
  // included.
  static DecodedStep decode(std::span<const uint8_t> instr) {
    using namespace fileio;
    DecodedStep s;
    s.Run = generic;
    const uint8_t op = instr[0];
    s.Length = scriptInstructionLength[op];
    if (s.Length == 0) return s;
    switch (op) {
      case OP_CALC:
      case OP_CALC2: {
        const auto rec = DecodeScriptInstruction<ScriptInstrCalc>(instr);
        s = {rec.Operation == 0 ? calcAdd : calc, rec.Operation, rec.VarId, rec.Value, s.Length};
        break;
      }
      case OP_FOR_END: s.Run = forEnd; break;
      case OP_COMPARE: {
        const auto rec = DecodeScriptInstruction<ScriptInstrCompare>(instr);
        s = {compare, rec.Operation, rec.VarId, rec.Value, s.Length};
        break;
      }
      case OP_SAVE: {
        const auto rec = DecodeScriptInstruction<ScriptInstrSave>(instr);
        s = {save, 0, rec.VarId, rec.Value, s.Length};
        break;
      }
      case OP_COPY: {
        const auto rec = DecodeScriptInstruction<ScriptInstrCopy>(instr);
        s = {copy, rec.SourceVarId, rec.DestVarId, 0, s.Length};
        break;
      }
      default: break;
    }
    return s;
  }
};

std::shared_ptr<const DecodedProgram> ScriptDef::decodedProgram(const Instructions& instructions) {
  for (const auto& p : decoded_) {
    if (p && p->Generation == instructions.Generation()) return p;
  }
  // A room runs two chunks (the init script, then the room script): two are kept.
  decoded_[1] = std::move(decoded_[0]);
  decoded_[0] = std::make_shared<const DecodedProgram>(instructions);
  return decoded_[0];
}

int ScriptDef::RunScriptUntilBreakControlFlow(int64_t threadNum, ScriptThread& thread,
                                              const Instructions& instructions, const StartProgramCounters& startPCs,
                                              game::GameDef* gameDef, RenderHooks* renderDef) {
  // Held for the whole run, whatever the cache does meanwhile.
  const std::shared_ptr<const DecodedProgram> held = decodedProgram(instructions);
  const DecodedProgram& program = *held;
  const StepContext context{threadNum, gameDef, renderDef, &instructions, &startPCs};
  // The trace prints every instruction from ExecuteSingleInstruction.
  const bool trace = TraceEnabled();
  for (;;) {
    const DecodedStep& step = program.At(thread.ProgramCounter);
    if (step.Run == missing) return missing(*this, thread, step, context);
    if (++instructionsThisTick_ > instructionBudget_) [[unlikely]] {
      base::Fatalf("Script thread {} ran {} instructions in one pass without yielding; stopped at program counter {}",
                   threadNum, instructionBudget_, thread.ProgramCounter);
    }
    const int r = (trace ? DecodedProgram::generic : step.Run)(*this, thread, step, context);
    if (r != ScriptReturnContinue) return r;
  }
}

}  // namespace dh::script

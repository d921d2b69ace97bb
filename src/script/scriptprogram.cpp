// The interpreter's instruction table and main loop.
//
// Every instruction the interpreter acts on has one row in the table below: its handler, how the
// trace shows its operands and, for the instructions scripts spend their time in (counting loops,
// variable arithmetic and tests), a step of its own. The bytecode's own table (opcode, name,
// length, operand record) lives with the decoder in fileio; this one adds what only the
// interpreter knows, indexed by the same opcodes.
//
// A script chunk is decoded once into one step per program address, with the instruction's
// handler chosen and its operands taken out of the bytes, so that running an instruction is one
// table load and one call.
#include <type_traits>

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
  base::Warnf(base::Channel::Script, "terminate script thread at program counter {}", t.ProgramCounter);
  return ScriptReturnFalse;
}

struct DecodedStep {
  StepHandler Run = missing;
  int32_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
  int32_t Length = 0;
};

// Runs an instruction from its bytes; the program counter is the caller's business.
using InstructionHandler = int (*)(ScriptDef&, ScriptThread&, std::span<const uint8_t>, const StepContext&);
// Takes the operands out of an instruction's bytes once, into a step with its own handler.
using StepDecoder = DecodedStep (*)(std::span<const uint8_t> instr, int32_t length);

enum class TraceForm : uint8_t {
  Bytes,   // every operand byte in decimal
  Fields,  // the operand record's fields by name
};

struct InstructionBehaviour {
  uint8_t Opcode = 0;
  InstructionHandler Run = nullptr;
  TraceForm Trace = TraceForm::Bytes;
  StepDecoder Step = nullptr;
};

// No effect: the program counter steps over the instruction.
static int stepOver(ScriptDef&, ScriptThread&, std::span<const uint8_t>, const StepContext&) {
  return ScriptReturnContinue;
}

// Checks and the by-opcode form of the interpreter's rows (DecodedProgram::Table).
namespace {
template <size_t N>
constexpr bool rowsAreInstructions(const InstructionBehaviour (&rows)[N]) {
  for (const auto& r : rows) {
    // Every row's handler is a call<> instance, never null; comparing function addresses is not a
    // constant expression in sanitizer builds, so only the opcode is checked here.
    if (!fileio::IsScriptOpcode(r.Opcode)) return false;
  }
  return true;
}
template <size_t N>
constexpr bool rowsAreUnique(const InstructionBehaviour (&rows)[N]) {
  std::array<bool, 256> seen{};
  for (const auto& r : rows) {
    if (seen[r.Opcode]) return false;
    seen[r.Opcode] = true;
  }
  return true;
}
template <size_t N>
constexpr bool everyRecordHasARow(const InstructionBehaviour (&rows)[N]) {
  std::array<bool, 256> hasRow{};
  for (const auto& r : rows) hasRow[r.Opcode] = true;
  for (const auto& e : fileio::kScriptOpcodeList) {
    if (e.RecordSize != 0 && !hasRow[e.Opcode]) return false;
  }
  return true;
}
template <size_t N>
constexpr bool fieldTracesHaveRecords(const InstructionBehaviour (&rows)[N]) {
  for (const auto& r : rows) {
    if (r.Trace == TraceForm::Fields && fileio::scriptInstructionInfo[r.Opcode].RecordSize == 0) return false;
  }
  return true;
}
template <size_t N>
constexpr std::array<InstructionBehaviour, 256> byOpcode(const InstructionBehaviour (&rows)[N]) {
  std::array<InstructionBehaviour, 256> table{};
  for (size_t op = 0; op < table.size(); ++op) table[op] = {static_cast<uint8_t>(op), stepOver};
  for (const auto& r : rows) table[r.Opcode] = r;
  return table;
}
}  // namespace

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

  // Any instruction, through its handler in the table: the handler may jump (it then sets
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
    ScriptValues& values = *def.values_;
    int64_t& v = values.SmallVariables[static_cast<size_t>(s.B)];
    v = ScriptDef::ScriptVariableCalculator(s.A, v, s.C);
    values.SmallVariableSet[static_cast<size_t>(s.B)] = true;
    t.ProgramCounter += s.Length;
    return ScriptReturnContinue;
  }
  static int calcAdd(ScriptDef& def, ScriptThread& t, const DecodedStep& s, const StepContext&) {
    ScriptValues& values = *def.values_;
    int64_t& v = values.SmallVariables[static_cast<size_t>(s.B)];
    v = static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(s.C));
    values.SmallVariableSet[static_cast<size_t>(s.B)] = true;
    t.ProgramCounter += s.Length;
    return ScriptReturnContinue;
  }

  static int forEnd(ScriptDef&, ScriptThread& t, const DecodedStep&, const StepContext&) {
    t.EndForLoopPass();
    return ScriptReturnContinue;
  }

  // Compare (A operation, B variable, C value).
  static int compare(ScriptDef& def, ScriptThread& t, const DecodedStep& s, const StepContext&) {
    const bool ok = ScriptDef::CompareScriptValue(s.A, def.values_->SmallVariables[static_cast<size_t>(s.B)], s.C);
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

  // The operands are read with the same records the handlers use, so a step does exactly what
  // its handler does, short instructions (all-zero records) included.
  static DecodedStep calcStep(std::span<const uint8_t> instr, int32_t length) {
    const auto rec = fileio::DecodeScriptInstruction<fileio::ScriptInstrCalc>(instr);
    return {rec.Operation == 0 ? calcAdd : calc, rec.Operation, rec.VarId, rec.Value, length};
  }
  static DecodedStep forEndStep(std::span<const uint8_t>, int32_t length) { return {forEnd, 0, 0, 0, length}; }
  static DecodedStep compareStep(std::span<const uint8_t> instr, int32_t length) {
    const auto rec = fileio::DecodeScriptInstruction<fileio::ScriptInstrCompare>(instr);
    return {compare, rec.Operation, rec.VarId, rec.Value, length};
  }
  static DecodedStep saveStep(std::span<const uint8_t> instr, int32_t length) {
    const auto rec = fileio::DecodeScriptInstruction<fileio::ScriptInstrSave>(instr);
    return {save, 0, rec.VarId, rec.Value, length};
  }
  static DecodedStep copyStep(std::span<const uint8_t> instr, int32_t length) {
    const auto rec = fileio::DecodeScriptInstruction<fileio::ScriptInstrCopy>(instr);
    return {copy, rec.SourceVarId, rec.DestVarId, 0, length};
  }

  static DecodedStep decode(std::span<const uint8_t> instr) {
    DecodedStep s;
    s.Run = generic;
    s.Length = scriptInstructionLength[instr[0]];
    if (s.Length == 0) return s;
    if (const StepDecoder d = Table()[instr[0]].Step) return d(instr, s.Length);
    return s;
  }

  // A handler's parameters, by type, from what the interpreter has at hand.
  template <class P>
  static decltype(auto) argument(ScriptThread& thread, std::span<const uint8_t> instr, const StepContext& c) {
    if constexpr (std::is_same_v<P, std::span<const uint8_t>>) return instr;
    else if constexpr (std::is_same_v<P, int64_t>) return c.ThreadNum;
    else if constexpr (std::is_same_v<P, ScriptThread&>) return (thread);
    else if constexpr (std::is_same_v<P, game::GameDef*>) return c.Game;
    else if constexpr (std::is_same_v<P, RenderHooks*>) return c.Render;
    else if constexpr (std::is_same_v<P, const Instructions&>) return (*c.Code);
    else if constexpr (std::is_same_v<P, const StartProgramCounters&>) return (*c.StartPCs);
    else static_assert(sizeof(P) == 0, "an instruction handler takes a parameter the interpreter cannot give");
  }
  template <class... P>
  static int invoke(int (ScriptDef::*handler)(P...), ScriptDef& def, [[maybe_unused]] ScriptThread& thread,
                    [[maybe_unused]] std::span<const uint8_t> instr, [[maybe_unused]] const StepContext& c) {
    return (def.*handler)(argument<P>(thread, instr, c)...);
  }
  // The table's form of a ScriptDef handler, whatever it takes.
  template <auto Handler>
  static int call(ScriptDef& def, ScriptThread& thread, std::span<const uint8_t> instr, const StepContext& c) {
    return invoke(Handler, def, thread, instr, c);
  }

  // The interpreter's part of each instruction, by opcode. An instruction without a row has no
  // effect; an instruction with an operand record must have one, since the record is there for it.
  static const std::array<InstructionBehaviour, 256>& Table() {
    using namespace fileio;
    constexpr TraceForm Bytes = TraceForm::Bytes;
    constexpr TraceForm Fields = TraceForm::Fields;
    static constexpr InstructionBehaviour kRows[] = {
        {OP_EVT_END, call<&ScriptDef::ScriptEvtEnd>},
        {OP_EVT_EXEC, call<&ScriptDef::evtExecFrom>},
        {OP_IF_START, call<&ScriptDef::ScriptIfBlockStart>},
        {OP_ELSE_START, call<&ScriptDef::ScriptElseCheck>},
        {OP_END_IF, call<&ScriptDef::ScriptEndIf>},
        {OP_SLEEP, call<&ScriptDef::ScriptSleep>},
        {OP_SLEEPING, call<&ScriptDef::ScriptSleeping>},
        {OP_FOR_START, call<&ScriptDef::ScriptForLoopBegin>},
        {OP_FOR_END, call<&ScriptDef::ScriptForLoopEnd>, Bytes, forEndStep},
        {OP_SWITCH, call<&ScriptDef::ScriptSwitchBegin>},
        {OP_CASE, stepOver},  // reached in sequence: fall through
        {OP_DEFAULT, stepOver},
        {OP_END_SWITCH, call<&ScriptDef::ScriptSwitchEnd>},
        {OP_GOTO, call<&ScriptDef::ScriptGoto>},
        {OP_GOSUB, call<&ScriptDef::ScriptGoSub>, Fields},
        {OP_BREAK, call<&ScriptDef::ScriptBreak>},
        {OP_CHECK_BIT, call<&ScriptDef::ScriptCheckBit>, Fields},
        {OP_SET_BIT, call<&ScriptDef::ScriptSetBit>, Fields},
        {OP_COMPARE, call<&ScriptDef::ScriptCompare>, Bytes, compareStep},
        {OP_SAVE, call<&ScriptDef::ScriptSave>, Bytes, saveStep},
        {OP_COPY, call<&ScriptDef::ScriptCopy>, Bytes, copyStep},
        {OP_CALC, call<&ScriptDef::ScriptCalc>, Bytes, calcStep},
        {OP_CALC2, call<&ScriptDef::ScriptCalc>, Bytes, calcStep},
        {OP_CUT_CHG, call<&ScriptDef::ScriptCameraChange>, Fields},
        {OP_AOT_SET, call<&ScriptDef::ScriptAotSet>, Fields},
        {OP_OBJ_MODEL_SET, call<&ScriptDef::ScriptObjectModelSet>, Fields},
        {OP_WORK_SET, call<&ScriptDef::ScriptWorkSet>},
        {OP_POS_SET, call<&ScriptDef::ScriptPositionSet>, Fields},
        {OP_DIR_SET, call<&ScriptDef::ScriptDirSet>},
        {OP_MEMBER_SET, call<&ScriptDef::ScriptMemberSet>},
        {OP_SCA_ID_SET, call<&ScriptDef::ScriptScaIdSet>},
        {OP_SCE_ESPR_ON, call<&ScriptDef::ScriptSceEsprOn>, Fields},
        {OP_DOOR_AOT_SET, call<&ScriptDef::ScriptDoorAotSet>, Fields},
        {OP_MEMBER_CMP, call<&ScriptDef::ScriptMemberCompare>},
        {OP_PLC_MOTION, call<&ScriptDef::ScriptPlcMotion>},
        {OP_PLC_DEST, call<&ScriptDef::ScriptPlcDest>},
        {OP_PLC_NECK, call<&ScriptDef::ScriptPlcNeck>, Fields},
        {OP_SCE_EM_SET, call<&ScriptDef::ScriptSceEmSet>, Fields},
        {OP_AOT_RESET, call<&ScriptDef::ScriptAotReset>, Fields},
        {OP_SCE_ESPR_KILL, call<&ScriptDef::ScriptSceEsprKill>},
        {OP_ITEM_AOT_SET, call<&ScriptDef::ScriptItemAotSet>, Fields},
        {OP_SCE_BGM_CONTROL, call<&ScriptDef::ScriptSceBgmControl>, Fields},
        {OP_AOT_SET4P, call<&ScriptDef::ScriptAotSet4p>, Fields},
        {OP_DOOR_AOT_SET4P, call<&ScriptDef::ScriptDoorAotSet4p>},
        {OP_ITEM_AOT_SET4P, call<&ScriptDef::ScriptItemAotSet4p>},
        {OP_MESSAGE_ON, call<&ScriptDef::ScriptMessageOn>},
        {OP_SE_ON, call<&ScriptDef::ScriptSeOn>},
        {OP_SCE_ITEM_LOST, call<&ScriptDef::ScriptSceItemLost>},
    };
    static_assert(rowsAreInstructions(kRows), "an interpreter row names an opcode the bytecode does not define");
    static_assert(rowsAreUnique(kRows), "two interpreter rows for one opcode");
    static_assert(everyRecordHasARow(kRows), "an instruction with an operand record has no interpreter row");
    static_assert(fieldTracesHaveRecords(kRows), "an instruction traced by field names has no operand record");
    static constexpr std::array<InstructionBehaviour, 256> kTable = byOpcode(kRows);
    return kTable;
  }
};

int ScriptDef::ExecuteSingleInstruction(int64_t threadNum, ScriptThread& thread, std::span<const uint8_t> instr,
                                        game::GameDef* gameDef, RenderHooks* renderDef,
                                        const Instructions& instructions, const StartProgramCounters& startPCs) {
  if (TraceEnabled()) ScriptDebugFunction(threadNum, thread.FunctionIds, instr);
  const StepContext context{threadNum, gameDef, renderDef, &instructions, &startPCs};
  return DecodedProgram::Table()[instr[0]].Run(*this, thread, instr, context);
}

bool traceShowsFieldNames(uint8_t opcode) { return DecodedProgram::Table()[opcode].Trace == TraceForm::Fields; }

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

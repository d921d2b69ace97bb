#pragma once
// The room script interpreter: 20 cooperative script threads running decoded script bytecode.
//
// A thread runs instructions from its program counter until one yields (Sleep, the end of its
// function), its function ends, or a condition fails outside any if-block. The host calls
// RunScript once per frame; a pass runs only once more than 1/30 s has accumulated, and then
// gives every running thread one tick, in thread order.
//
// Each thread has four subroutine levels. A level keeps its own stack of if-block jump addresses
// (8 entries), its own four records for open for/switch/sleep blocks and the address to return
// to when the next level ends. These sizes are hard limits: scripts that would go past one end
// the program through the fatal logger with a message saying which limit, rather than write past
// the end of an array.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "fileio/rdt_scd.hpp"
#include "fileio/scd_instructions.hpp"
#include "script/gameevents.hpp"
#include "script/renderhooks.hpp"

namespace dh::game {
struct GameDef;
struct Character;
}  // namespace dh::game
namespace dh::world {
class AotManager;
}

namespace dh::script {

#ifdef DUSKHAVEN_SCRIPT_TRACE
inline constexpr bool scriptDebugEnabled = true;
#else
inline constexpr bool scriptDebugEnabled = false;
#endif

inline constexpr int kScriptThreadCount = 20;
inline constexpr int kScriptLevelCount = 4;
inline constexpr int kScriptStackSize = 8;
inline constexpr int kScriptLoopCount = 4;
// Instructions one thread may run in one pass before the script is taken to loop without ever
// yielding. Real scripts yield within a few hundred; a damaged or hostile room file must not
// freeze the program.
inline constexpr int64_t kScriptInstructionBudget = 1'000'000;

// WorkSet's components: what PosSet, DirSet, MemberSet and MemberCmp act on.
inline constexpr int64_t kWorkSetPlayer = 1;
inline constexpr int64_t kWorkSetCharacter = 3;  // the room's character whose Id is the Index
inline constexpr int64_t kWorkSetItemModel = 4;  // item model instance Index (MemberSet only)

// The members MemberSet sets and MemberCmp compares. Positions are world units, the direction
// 1/4096 turns; the player has the position, direction and animation (its pose).
inline constexpr int kMemberX = 0;
inline constexpr int kMemberY = 1;
inline constexpr int kMemberZ = 2;
inline constexpr int kMemberDirection = 15;
inline constexpr int kMemberAnimation = 16;
inline constexpr int kMemberStatus = 17;
inline constexpr int kMemberHealth = 18;

// What every instruction handler returns.
inline constexpr int ScriptReturnFalse = 0;             // condition false / thread stopped
inline constexpr int ScriptReturnContinue = 1;          // go on with the next instruction
inline constexpr int ScriptReturnBreakControlFlow = 2;  // the thread yields for this tick

using Instructions = fileio::ScriptInstructionMap;
using StartProgramCounters = std::vector<int64_t>;

// One open for/switch/sleep block.
struct LoopState {
  int64_t Counter = 0;         // passes left in a for loop, ticks left in a sleep
  int64_t Break = 0;           // address where the block ends
  int64_t LevelIfCounter = 0;  // the level's IfElseCounter when the block was entered
  int64_t StackValue = 0;      // first instruction of a for loop's body
};

// One subroutine level of a thread.
struct LevelState {
  int64_t IfElseCounter = 0;  // open if-blocks minus one; -1 when none is open
  int64_t LoopLevel = 0;      // innermost open loop record; -1 when none
  int64_t ReturnAddress = 0;  // where this level resumes when the next one ends
  std::array<int64_t, kScriptStackSize> Stack{};
  std::array<dh::script::LoopState, kScriptLoopCount> LoopState{};
};

struct ScriptThread {
  ScriptThread() { Reset(); }

  bool RunStatus = false;
  int64_t WorkSetComponent = 0;  // kWorkSetPlayer, kWorkSetCharacter, kWorkSetItemModel; survives Reset
  int64_t WorkSetIndex = 0;      // survives Reset
  int64_t ProgramCounter = 0;
  int64_t StackIndex = 0;  // next free entry of the current level's Stack
  int64_t SubLevel = 0;
  std::array<dh::script::LevelState, kScriptLevelCount> LevelState{};
  bool OverrideProgramCounter = false;
  std::vector<int64_t> FunctionIds{-1};  // call chain, innermost last (for the trace)

  // Back to idle at the start of nothing; keeps WorkSetComponent and WorkSetIndex.
  void Reset();
  // The thread stops for this tick: it yielded, or a condition failed with no open if-block.
  bool ShouldTerminate(int result) const;
  // Pops the current level's stack into ProgramCounter and closes that if-block.
  void JumpToNextLocationOnStack();
  void IncrementProgramCounter(uint8_t opcode) { ProgramCounter += fileio::scriptInstructionLength[opcode]; }
  void PushStack(int64_t value);
  int64_t PopStackTop();

  dh::script::LevelState& Level() { return LevelState[static_cast<size_t>(SubLevel)]; }
  const dh::script::LevelState& Level() const { return LevelState[static_cast<size_t>(SubLevel)]; }
  // The current level's innermost open loop record; fatal when none is open. `what` names the
  // instruction for the message.
  dh::script::LoopState& CurrentLoop(const char* what) {
    const int64_t l = Level().LoopLevel;
    if (l < 0 || l >= kScriptLoopCount) [[unlikely]] noOpenLoop(what);
    return Level().LoopState[static_cast<size_t>(l)];
  }
  // Opens a new loop record on the current level; fatal past the fourth.
  dh::script::LoopState& OpenLoop(const char* what);
  // Closes the innermost loop record.
  void CloseLoop(const char* what);
  // ForEnd: one pass of the innermost for loop is over. The counter goes on to the loop body, or
  // after the last pass closes the loop and past the ForEnd.
  void EndForLoopPass() {
    dh::script::LoopState& loop = CurrentLoop("ForEnd");
    const int64_t c = loop.Counter;
    loop.Counter = c - 1;
    if (c == 1) {
      --Level().LoopLevel;
      ProgramCounter += fileio::scriptInstructionLength[fileio::OP_FOR_END];
    } else {
      ProgramCounter = loop.StackValue;
    }
  }

 private:
  [[noreturn]] void noOpenLoop(const char* what) const;
};

// The scripts' flags and variables: never cleared while a game goes on, kept across rooms, and
// what a saved game holds of the scripts. The game in progress owns them; the interpreter works
// on them through a reference, so that a save writes them out and a load puts them back whole.
struct ScriptValues {
  // Flags: bit-array index -> bit number -> value.
  std::map<int64_t, std::map<int64_t, int64_t>> BitArrays;
  // Variables 0-255 (all the bytecode can name) live in a flat table; other ids in the map.
  std::array<int64_t, 256> SmallVariables{};
  std::array<bool, 256> SmallVariableSet{};
  std::map<int64_t, int64_t> OtherVariables;

  int64_t Variable(int64_t id) const;
  void SetVariable(int64_t id, int64_t value);
  bool HasVariable(int64_t id) const;
  // Every variable ever written, by id.
  std::map<int64_t, int64_t> Variables() const;

  bool operator==(const ScriptValues&) const = default;
};

struct DecodedProgram;

class ScriptDef {
 public:
  // With flags and variables of its own (tools and tests).
  ScriptDef() : values_(&ownValues_) {}
  // Working on the game's flags and variables, which must outlive it.
  explicit ScriptDef(ScriptValues& values) : values_(&values) {}
  // Handlers keep a pointer to the thread being run, so a ScriptDef stays where it was made.
  ScriptDef(const ScriptDef&) = delete;
  ScriptDef& operator=(const ScriptDef&) = delete;

  std::array<ScriptThread, kScriptThreadCount> ScriptThreads{};
  ScriptValues& Values() { return *values_; }
  const ScriptValues& Values() const { return *values_; }

  // --- scheduling (one ScriptDef per program run) ---
  void Reset();
  void InitScript(const Instructions& instructions, const StartProgramCounters& startPCs, int64_t threadNum,
                  int64_t functionNum);
  void RunScript(const Instructions& instructions, const StartProgramCounters& startPCs, game::GameDef* gameDef,
                 RenderHooks* renderDef, double elapsedSeconds);
  void RunScript(const fileio::ScriptFunction& script, game::GameDef* gameDef, RenderHooks* renderDef,
                 double elapsedSeconds) {
    RunScript(script.Instructions, script.StartProgramCounter, gameDef, renderDef, elapsedSeconds);
  }
  void RunScriptThread(int64_t threadNum, ScriptThread& thread, const Instructions& instructions,
                       const StartProgramCounters& startPCs, game::GameDef* gameDef, RenderHooks* renderDef);
  int RunScriptUntilBreakControlFlow(int64_t threadNum, ScriptThread& thread, const Instructions& instructions,
                                     const StartProgramCounters& startPCs, game::GameDef* gameDef,
                                     RenderHooks* renderDef);
  // Traces the instruction and runs its handler from the instruction table (scriptprogram.cpp).
  int ExecuteSingleInstruction(int64_t threadNum, ScriptThread& thread, std::span<const uint8_t> instr,
                               game::GameDef* gameDef, RenderHooks* renderDef, const Instructions& instructions,
                               const StartProgramCounters& startPCs);

  // The thread being run (null before the first tick).
  ScriptThread* CurrentScriptThread() const { return currentScriptThread_; }
  // Makes thread threadNum the one the handlers work on (RunScriptThread does this itself).
  void SetCurrentScriptThread(int64_t threadNum);
  // Seconds gathered towards the next pass.
  double ScriptTimeAccumulator() const { return scriptTimeAccumulator_; }

  // Instructions a thread may run in one pass; past it the program ends through the fatal
  // logger naming the thread and program counter. Tools that run many hostile inputs lower it.
  void SetInstructionBudget(int64_t budget) { instructionBudget_ = budget; }
  int64_t InstructionBudget() const { return instructionBudget_; }

  // The game's side of the text, sound and inventory instructions; null (the default) leaves
  // them without effect. Not owned.
  void SetGameEvents(GameEvents* events) { events_ = events; }
  GameEvents* Events() const { return events_; }

  // Prints the trace even when the build's trace switch is off (dhtool script --trace).
  void SetTraceEnabled(bool on) { traceEnabled_ = on; }
  // Also on while the script channel shows trace lines (--log script=trace).
  bool TraceEnabled() const {
    return scriptDebugEnabled || traceEnabled_ || base::Shows(base::Channel::Script, base::Level::Trace);
  }

  // --- flags and variables ---
  int64_t GetBitArray(int64_t bitArray, int64_t bitNumber);
  void SetBitArray(int64_t bitArray, int64_t bitNumber, int64_t value);
  int64_t GetScriptVariable(int64_t id) const;
  void SetScriptVariable(int64_t id, int64_t value);
  bool HasScriptVariable(int64_t id) const;
  // Every variable ever written, by id.
  std::map<int64_t, int64_t> ScriptVariable() const;
  static int64_t ScriptVariableCalculator(int64_t operation, int64_t left, int64_t right);
  // Compare's test of variable value v against x; operations past 6 always hold.
  static bool CompareScriptValue(int64_t operation, int64_t v, int64_t x) {
    switch (operation) {
      case 0: return v == x;
      case 1: return v > x;
      case 2: return v >= x;
      case 3: return v < x;
      case 4: return v <= x;
      case 5: return v != x;
      case 6: return (v & x) != 0;
      default: return true;
    }
  }

  // --- events the host starts ---
  // Starts function `event` on thread `threadNum` as the event instruction does: a thread number
  // past the last thread takes any idle one (thread 0 when all are busy). The thread begins at
  // the function's first instruction in the next pass.
  void StartEvent(int64_t threadNum, int64_t event, const StartProgramCounters& startPCs);

 private:
  // The instruction handlers; only the instruction table (DecodedProgram) calls them.
  // --- control flow and events (work on the current thread) ---
  int ScriptEvtEnd(std::span<const uint8_t> instr, int64_t threadNum);
  int ScriptIfBlockStart(ScriptThread& thread, std::span<const uint8_t> instr);
  int ScriptElseCheck(ScriptThread& thread, std::span<const uint8_t> instr);
  int ScriptEndIf();
  int ScriptSleep(std::span<const uint8_t> instr);
  int ScriptSleeping();
  int ScriptForLoopBegin(std::span<const uint8_t> instr);
  int ScriptForLoopEnd();
  int ScriptSwitchBegin(std::span<const uint8_t> instr, const Instructions& instructions);
  int ScriptSwitchEnd();
  int ScriptGoto(std::span<const uint8_t> instr);
  int ScriptGoSub(std::span<const uint8_t> instr, const Instructions& instructions,
                  const StartProgramCounters& startPCs);
  int ScriptBreak();

  // --- conditions and variables ---
  int ScriptCheckBit(std::span<const uint8_t> instr);
  int ScriptSetBit(std::span<const uint8_t> instr);
  int ScriptCompare(std::span<const uint8_t> instr);
  int ScriptSave(std::span<const uint8_t> instr);
  int ScriptCopy(std::span<const uint8_t> instr);
  int ScriptCalc(std::span<const uint8_t> instr);

  // --- the game world ---
  int ScriptCameraChange(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptObjectModelSet(std::span<const uint8_t> instr, RenderHooks* renderDef);
  int ScriptWorkSet(std::span<const uint8_t> instr);
  int ScriptPositionSet(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptMemberSet(std::span<const uint8_t> instr, game::GameDef* gameDef, RenderHooks* renderDef);
  int ScriptScaIdSet(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptSceEsprOn(std::span<const uint8_t> instr, game::GameDef* gameDef, RenderHooks* renderDef);
  int ScriptDoorAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptMemberCompare(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptDirSet(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptPlcMotion(std::span<const uint8_t> instr);
  int ScriptPlcDest(std::span<const uint8_t> instr);
  int ScriptPlcNeck(std::span<const uint8_t> instr);
  int ScriptSceEmSet(std::span<const uint8_t> instr, game::GameDef* gameDef);
  // The character WorkSet chose, or null when the room has none with that Id.
  game::Character* workCharacter(game::GameDef* gameDef, const char* what) const;
  // A bit's value without recording it (unlike GetBitArray, which reports bits it has not seen).
  bool bitIsSet(int64_t bitArray, int64_t bitNumber) const;
  int ScriptAotReset(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptSceEsprKill(std::span<const uint8_t> instr);
  int ScriptItemAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptSceBgmControl(std::span<const uint8_t> instr);
  int ScriptAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptDoorAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef);
  int ScriptItemAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef);
  // The six zone instructions: the zone registered under the instruction's name.
  int setZone(std::span<const uint8_t> instr, game::GameDef* gameDef, const char* instruction);
  void dropPickedItemZone(world::AotManager& zones, int64_t itemPickedIndex, int64_t modelIndex);
  int ScriptMessageOn(std::span<const uint8_t> instr);
  int ScriptSeOn(std::span<const uint8_t> instr);
  int ScriptSceItemLost(std::span<const uint8_t> instr);

  // --- trace ---
  // Prints text as a line on standard output when the script trace is built in.
  void ScriptDebugLine(const std::string& text) const;
  // Prints the instruction line for instr when the script trace is built in.
  void ScriptDebugFunction(int64_t threadNum, const std::vector<int64_t>& functionIds,
                           std::span<const uint8_t> instr) const;

  // The function's start address; fatal when the number is outside the table.
  static int64_t functionStart(const StartProgramCounters& startPCs, int64_t functionNum, const char* what);

  // EvtExec as the running thread executes it: the host's event trigger and this share the
  // thread start; a thread that restarts itself yields, see the definition.
  int evtExecFrom(ScriptThread& executing, std::span<const uint8_t> instr, const StartProgramCounters& startPCs);
  ScriptThread& startThread(int64_t threadNum, int64_t event, const StartProgramCounters& startPCs);

  // The instructions decoded once into steps with their handlers chosen (scriptprogram.cpp),
  // for the last two chunks run. It also holds the instruction table, whose rows call the
  // handlers above (evtExecFrom among them).
  friend struct DecodedProgram;
  std::shared_ptr<const DecodedProgram> decodedProgram(const Instructions& instructions);
  std::array<std::shared_ptr<const DecodedProgram>, 2> decoded_{};

  ScriptThread* currentScriptThread_ = nullptr;
  GameEvents* events_ = nullptr;
  double scriptTimeAccumulator_ = 0;
  int64_t instructionBudget_ = kScriptInstructionBudget;
  int64_t instructionsThisTick_ = 0;
  bool traceEnabled_ = false;
  ScriptValues ownValues_;
  ScriptValues* values_;
};

std::unique_ptr<ScriptDef> NewScriptDef();

// --- trace text, built whether or not the trace is printed ---
// The instruction's name, or "" for an opcode the bytecode does not define.
std::string getFunctionNameFromOpcode(uint8_t opcode);
// Whether the trace writes the instruction's operands by field name rather than as bytes.
bool traceShowsFieldNames(uint8_t opcode);
// The operand text "(...);" of an instruction.
std::string showParameters(std::span<const uint8_t> instr);
// "[ScriptThread T][Function F] Name(operands);"
std::string ScriptInstructionLine(int64_t threadNum, const std::vector<int64_t>& functionIds,
                                  std::span<const uint8_t> instr);

}  // namespace dh::script

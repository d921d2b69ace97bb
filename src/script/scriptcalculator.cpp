// Flag bit arrays, variables, the condition instructions and the variable calculator.
#include <fmt/format.h>

#include "base/log.hpp"
#include "script/script.hpp"

namespace dh::script {

using namespace fileio;

// Keeps the script's variables and flag bits, and runs the instructions that test, set, copy and
// calculate them. Variables with ids 0 to 255 sit in a flat array beside an array of set flags,
// and all other ids go to a map. ScriptDef reaches both stores through values_. Each instruction
// handler decodes its record from the raw bytes, works through the get and set methods, and
// returns ScriptReturnContinue, or ScriptReturnFalse when a test does not hold.
int64_t ScriptValues::Variable(int64_t id) const {
  if (id >= 0 && id < 256) return SmallVariables[static_cast<size_t>(id)];
  auto it = OtherVariables.find(id);
  return it == OtherVariables.end() ? 0 : it->second;
}

void ScriptValues::SetVariable(int64_t id, int64_t value) {
  if (id >= 0 && id < 256) {
    SmallVariables[static_cast<size_t>(id)] = value;
    // HasVariable and Variables go by this flag, since a stored 0 looks the same as a variable
    // never written.
    SmallVariableSet[static_cast<size_t>(id)] = true;
    return;
  }
  OtherVariables[id] = value;
}

bool ScriptValues::HasVariable(int64_t id) const {
  if (id >= 0 && id < 256) return SmallVariableSet[static_cast<size_t>(id)];
  return OtherVariables.count(id) != 0;
}

// Builds a merged copy, so changing the result does not reach the script's variables. Small ids
// appear only once they have been set.
std::map<int64_t, int64_t> ScriptValues::Variables() const {
  std::map<int64_t, int64_t> all = OtherVariables;
  for (size_t i = 0; i < 256; ++i) {
    if (SmallVariableSet[i]) all[static_cast<int64_t>(i)] = SmallVariables[i];
  }
  return all;
}

// Reading is not free of side effects: a missing array or bit is created with value 0, so even a
// test leaves an entry in BitArrays.
int64_t ScriptDef::GetBitArray(int64_t bitArray, int64_t bitNumber) {
  auto& arrays = values_->BitArrays;
  auto arr = arrays.find(bitArray);
  if (arr == arrays.end()) {
    arr = arrays.emplace(bitArray, std::map<int64_t, int64_t>{}).first;
    base::Printf(base::Channel::Script, base::Level::Debug, "Initialize bit array index {}", bitArray);
  }
  auto bit = arr->second.find(bitNumber);
  if (bit == arr->second.end()) {
    arr->second.emplace(bitNumber, 0);
    base::Printf(base::Channel::Script, base::Level::Debug, "Initialize bit array {} with bit number  {}", bitArray,
                 bitNumber);
    return 0;
  }
  return bit->second;
}

void ScriptDef::SetBitArray(int64_t bitArray, int64_t bitNumber, int64_t value) {
  values_->BitArrays[bitArray][bitNumber] = value;
}

int64_t ScriptDef::GetScriptVariable(int64_t id) const { return values_->Variable(id); }

void ScriptDef::SetScriptVariable(int64_t id, int64_t value) { values_->SetVariable(id, value); }

bool ScriptDef::HasScriptVariable(int64_t id) const { return values_->HasVariable(id); }

std::map<int64_t, int64_t> ScriptDef::ScriptVariable() const { return values_->Variables(); }

int64_t ScriptDef::ScriptVariableCalculator(int64_t operation, int64_t left, int64_t right) {
  // Arithmetic wraps in 64-bit two's complement; unsigned operations make that defined.
  const auto ul = static_cast<uint64_t>(left);
  const auto ur = static_cast<uint64_t>(right);
  switch (operation) {
    case 0: return static_cast<int64_t>(ul + ur);
    case 1: return static_cast<int64_t>(ul - ur);
    case 2: return static_cast<int64_t>(ul * ur);
    case 3:
      if (right == 0) base::Fatalf("Script variable calculator: division of {} by zero", left);
      if (right == -1) return static_cast<int64_t>(0 - ul);  // INT64_MIN / -1 wraps
      // Rounds toward zero: -7 / 2 gives -3.
      return left / right;
    case 4:
      if (right == 0) base::Fatalf("Script variable calculator: remainder of {} by zero", left);
      // INT64_MIN % -1 is undefined in C++, and the remainder by -1 is 0 for every left value.
      if (right == -1) return 0;
      return left % right;
    case 5: return left | right;
    case 6: return left & right;
    case 7: return left ^ right;
    case 8: return ~left;
    // The count is cut to 0 to 31 although the values have 64 bits: 33 shifts by 1, and -1 shifts
    // by 31.
    case 9: return static_cast<int64_t>(ul << (right & 31));
    case 10:
    // Both operations keep the sign: -8 shifted by 1 gives -4.
    case 11: return left >> (right & 31);
    default: base::Fatalf("Script variable calculator operation {} is invalid.", operation);
  }
}

int ScriptDef::ScriptCheckBit(std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrCheckBitTest>(instr);
  return GetBitArray(rec.BitArray, rec.BitNumber) == rec.Value ? ScriptReturnContinue : ScriptReturnFalse;
}

int ScriptDef::ScriptSetBit(std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrSetBit>(instr);
  switch (rec.Operation) {
    case 0: SetBitArray(rec.BitArray, rec.BitNumber, 0); break;
    case 1: SetBitArray(rec.BitArray, rec.BitNumber, 1); break;
    // Flips only the lowest bit, so 0 and 1 swap. A bit not yet present reads as 0 and becomes 1.
    case 7: SetBitArray(rec.BitArray, rec.BitNumber, GetBitArray(rec.BitArray, rec.BitNumber) ^ 1); break;
    default: base::Fatalf("Set bit operation {} is invalid.", rec.Operation);
  }
  return ScriptReturnContinue;
}

int ScriptDef::ScriptCompare(std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrCompare>(instr);
  const bool ok = CompareScriptValue(rec.Operation, GetScriptVariable(rec.VarId), rec.Value);
  return ok ? ScriptReturnContinue : ScriptReturnFalse;
}

int ScriptDef::ScriptSave(std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrSave>(instr);
  SetScriptVariable(rec.VarId, rec.Value);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptCopy(std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrCopy>(instr);
  // The destination counts as set afterwards, even if the source never was.
  SetScriptVariable(rec.DestVarId, GetScriptVariable(rec.SourceVarId));
  return ScriptReturnContinue;
}

int ScriptDef::ScriptCalc(std::span<const uint8_t> instr) {
  // A Calc2 is shorter than the record and decodes as all zero: variable 0 plus 0.
  const auto rec = DecodeScriptInstruction<ScriptInstrCalc>(instr);
  // The variable is both left operand and destination: holding 10, operation 1 with value 3 leaves
  // 7. With the trace off, the decoded calc and calcAdd steps do this work instead, so both paths
  // must agree.
  SetScriptVariable(rec.VarId, ScriptVariableCalculator(rec.Operation, GetScriptVariable(rec.VarId), rec.Value));
  return ScriptReturnContinue;
}

}  // namespace dh::script

// The script trace: one line per executed instruction, and lines for thread starts, calls and
// function ends. The text is built here whether or not the trace is compiled in (so it is tested
// either way); only the printing depends on the build switch.
#include <string>

#include <fmt/format.h>

#include "script/script.hpp"

namespace dh::script {

using namespace fileio;

namespace {

// Operands written by field name, "Name=value, Name=value" in record order; false for the
// instructions the trace writes as bytes.
bool namedFields(std::span<const uint8_t> instr, std::string& out) {
  if (!traceShowsFieldNames(instr[0])) return false;
  const ScriptOpcodeInfo& info = scriptInstructionInfo[instr[0]];
  // An instruction shorter than its record cannot fill it: every field reads as zero.
  const bool whole = instr.size() >= info.RecordSize;
  auto append = [&](const RecordField& f, size_t element) {
    fmt::format_to(std::back_inserter(out), "{}", whole ? RecordFieldValue(instr, f, element) : 0);
  };
  for (const RecordField& f : info.Operands) {
    if (!out.empty()) out += ", ";
    fmt::format_to(std::back_inserter(out), "{}=", f.Name);
    if (f.Count == 1) {
      append(f, 0);
      continue;
    }
    // Arrays print in brackets; Data separates its values with a bare comma.
    const char* between = f.Name == "Data" ? "," : ", ";
    out += '[';
    for (size_t k = 0; k < f.Count; ++k) {
      if (k) out += between;
      append(f, k);
    }
    out += ']';
  }
  return true;
}

}  // namespace

std::string getFunctionNameFromOpcode(uint8_t opcode) {
  const char* name = scriptFunctionName[opcode];
  return name ? name : "";
}

std::string showParameters(std::span<const uint8_t> instr) {
  std::string text = "(";
  std::string fields;
  if (!instr.empty() && namedFields(instr, fields)) {
    text += fields;
  } else {
    for (size_t i = 1; i < instr.size(); ++i) fmt::format_to(std::back_inserter(text), "{}, ", instr[i]);
  }
  text += ");";
  return text;
}

std::string ScriptInstructionLine(int64_t threadNum, const std::vector<int64_t>& functionIds,
                                  std::span<const uint8_t> instr) {
  const int64_t function = functionIds.empty() ? -1 : functionIds.back();
  return fmt::format("[ScriptThread {}][Function {}] {}{}", threadNum, function,
                     instr.empty() ? std::string() : getFunctionNameFromOpcode(instr[0]), showParameters(instr));
}

void ScriptDef::ScriptDebugLine(const std::string& text) const {
  if (TraceEnabled()) fmt::print("{}\n", text);
}

void ScriptDef::ScriptDebugFunction(int64_t threadNum, const std::vector<int64_t>& functionIds,
                                    std::span<const uint8_t> instr) const {
  if (TraceEnabled()) fmt::print("{}\n", ScriptInstructionLine(threadNum, functionIds, instr));
}

}  // namespace dh::script

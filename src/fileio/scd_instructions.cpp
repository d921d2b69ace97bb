/*
 * Finds an instruction's opcode by a linear scan of the instruction table.
 */
#include "fileio/scd_instructions.hpp"

namespace dh::fileio {

std::optional<uint8_t> ScriptOpcodeByName(std::string_view name) {
  for (const auto& e : kScriptOpcodeList) {
    // Compares characters, case included, not pointers.
    if (name == e.Name) return e.Opcode;
  }
  return std::nullopt;
}

}  // namespace dh::fileio
